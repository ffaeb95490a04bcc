/*
 * Opens an Access file through libmdb and turns its records into plain JetValue fields. JetFile
 * checks the file, lists its user tables and hands out JetTable objects; JetTable::next() has
 * libmdb find a record, splits it into fields and sends each through decode(), which uses
 * Jet::fixedValue() for values held in the record and memoText() for memos. JetFileHandle is the
 * state they share: the libmdb handle with its page buffer, and the text converter for Jet 3. A
 * JetTable refers to that handle, so it must not outlive its JetFile. Unreadable data ends in
 * JetFileHandle::damaged(), which throws a JetError.
 */
#include "JetFile.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <utility>

// libmdb's header pulls in glib; it carries its own extern "C" block.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

namespace {
// The low 13 bits of a row's start as libmdb returns it are the offset in the page; the bits above
// are flags. A start of 0x4F00 gives offset 0x0F00, or 3840.
constexpr int offsetMask = 0x1fff;
// Access holds dates from 100-01-01 to 9999-12-31.
constexpr double firstDay = -657434.0;
// Exclusive, so that every time of day on the last day still passes the range test.
constexpr double afterLastDay = 2958466.0;
// Ends a memo chain that runs in a circle. The length test alone would not: rows holding nothing
// but the link to the next add no text, so the text would never reach its length.
constexpr int maxMemoPages = 1 << 20;

// Built byte by byte, so neither the alignment of `p` nor the byte order of the machine matters.
// The casts come before the shifts because a top byte of 0x80 or more would not fit a signed int.
quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 le64(const unsigned char* p) {
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}
// The bits are copied with memcpy because reading an integer through a double pointer would break
// the aliasing rules.
double leDouble(const unsigned char* p) {
    const quint64 bits = le64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
float leFloat(const unsigned char* p) {
    const quint32 bits = le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Types without a case become Other; JetTable keeps libmdb's raw code beside it, so a message can
// still tell them apart.
JetType typeOf(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL:
        return JetType::Boolean;
    case MDB_BYTE:
        return JetType::Byte;
    case MDB_INT:
        return JetType::Integer;
    case MDB_LONGINT:
        return JetType::LongInteger;
    case MDB_MONEY:
        return JetType::Money;
    case MDB_FLOAT:
        return JetType::Single;
    case MDB_DOUBLE:
        return JetType::Double;
    case MDB_DATETIME:
        return JetType::DateTime;
    case MDB_BINARY:
        return JetType::Binary;
    case MDB_TEXT:
        return JetType::Text;
    case MDB_OLE:
        return JetType::Ole;
    case MDB_MEMO:
        return JetType::Memo;
    default:
        return JetType::Other;
    }
}
// iconv's own value for "no converter".
const iconv_t noDecoder = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
} // namespace

// Owns the libmdb handle. JetFile fills it in step by step in its constructor, and because the
// destructor accepts a null `mdb`, a throw at any step still releases what was opened.
struct JetFileHandle {
    QString path;
    MdbHandle* mdb = nullptr;
    // Jet 3 texts are in the file's code page; Jet 4 texts are Unicode and decoded without iconv.
    std::unique_ptr<Jet::Jet3Text> jet3Text;

    ~JetFileHandle() {
        if (mdb)
            mdb_close(mdb);
    }

    // Needs an open `mdb`, so it may be called only after mdb_open() has succeeded.
    bool jet3() const { return mdb->f->jet_version == MDB_VER_JET3; }

    // Does not return: callers go on after it as if the check had passed, so it must keep
    // throwing.
    [[noreturn]] void damaged(const QString& what) const {
        throw JetError(QStringLiteral("berkas %1 rusak atau terpotong: %2.").arg(shown(path), what));
    }

    // The converter is made only for Jet 3 files, so the version test also guards the null
    // pointer.
    void text(std::string& out, const char* data, int size) const {
        if (jet3())
            (*jet3Text)(out, data, size);
        else
            Jet::appendJet4Text(out, data, size);
    }
};

namespace {
// UTF-16 code units into UTF-8, written into room made in `out` for the most they can take (three
// bytes a unit) and cut to what they took at the end. A high surrogate waits for the unit after it;
// one without its low surrogate, and a low one alone, become '?', as Qt's QString::toUtf8() writes them.
class Utf8Writer {
public:
    // `at_` points into `out`, so nothing else may append to or resize the string while the writer
    // lives. The string has its true length only once the writer is destroyed.
    Utf8Writer(std::string& out, size_t units) : out_(out) {
        const size_t begin = out.size();
        out.resize(begin + units * 3);
        at_ = out.data() + begin;
    }
    // A copy would cut the same string a second time, at its own position.
    Utf8Writer(const Utf8Writer&) = delete;
    Utf8Writer& operator=(const Utf8Writer&) = delete;
    // A high surrogate still waiting here was the last unit, so its partner never came. Its '?'
    // fits in the three bytes reserved for that unit.
    ~Utf8Writer() {
        if (high_ != 0)
            *at_++ = '?';
        out_.resize(size_t(at_ - out_.data()));
    }

    void unit(char16_t unit) {
        // The short way for ASCII is closed while a high surrogate waits, as that one must first
        // be written as '?'.
        if (unit < 0x80 && high_ == 0) {
            *at_++ = char(unit);
            return;
        }
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high_ != 0) {
            const char16_t high = std::exchange(high_, 0);
            if (low) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, written as F0 9F 98 80.
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
                return;
            }
            *at_++ = '?';
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            high_ = unit;
        else if (low)
            *at_++ = '?';
        else
            put(unit);
    }

private:
    // At most as many bytes as the units it stands for take room for: a pair's four for two units.
    void put(char32_t c) {
        // The first byte tells the length and each further byte carries six bits: U+20AC takes the
        // three-byte branch and becomes E2 82 AC.
        if (c < 0x80) {
            *at_++ = char(c);
        } else if (c < 0x800) {
            *at_++ = char(0xC0 | (c >> 6));
            *at_++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *at_++ = char(0xE0 | (c >> 12));
            *at_++ = char(0x80 | ((c >> 6) & 0x3F));
            *at_++ = char(0x80 | (c & 0x3F));
        } else {
            *at_++ = char(0xF0 | (c >> 18));
            *at_++ = char(0x80 | ((c >> 12) & 0x3F));
            *at_++ = char(0x80 | ((c >> 6) & 0x3F));
            *at_++ = char(0x80 | (c & 0x3F));
        }
    }

    std::string& out_;
    char* at_ = nullptr;
    char16_t high_ = 0;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's civil_from_days).
void civilFromDays(qint64 days, int& year, int& month, int& day) {
    // Moves day zero to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. Day 0 becomes 719468.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative days too, which keeps `dayOfEra` within 0 to 146096. For 719468 the era is 4 and
    // the day of the era 135080.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365: (135080 - 92 + 3 - 0) / 365 = 369.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0. Day of year 306 gives (1530 + 2) / 153 = 10, which is January,
    // and the day comes out as 306 - 306 + 1 = 1.
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the March year before, hence the added one: 369 + 1600 + 1 =
    // 1970.
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Jet's day zero, 1899-12-30, counted from 1970-01-01.
constexpr qint64 dayZero = -25569;
} // namespace

QDateTime JetDateTime::toQDateTime() const {
    if (!isValid())
        return {};
    // UTC has no daylight saving gaps, so no stored time of day can turn invalid or shift.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

namespace Jet {
JetDateTime dateTimeFromDays(double days) {
    // The finite test comes first because NaN would pass both comparisons, and converting it to an
    // integer is undefined.
    if (!std::isfinite(days) || days < firstDay || days >= afterLastDay)
        return {};
    // Cuts toward zero and takes the fraction without its sign, since the time of day counts
    // forward on days before day zero as well.
    const double whole = std::trunc(days);
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    // Rounding can reach a full day: 1.999999 gives 86399.91, so 86400 seconds, and becomes day 2
    // at 00:00:00, which is 1900-01-01.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    JetDateTime parts;
    civilFromDays(dayZero + day, parts.year, parts.month, parts.day);
    // The carry above can pass the end of the range after the first test has let the value in:
    // 2958465.999999 rounds to midnight of 10000-01-01.
    if (parts.year > 9999)
        return {};
    parts.hour = int(seconds / 3600);
    parts.minute = int(seconds / 60 % 60);
    parts.second = int(seconds % 60);
    return parts;
}

void appendJet4Text(std::string& out, const char* data, int size) {
    if (size <= 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Never more units than bytes.
    Utf8Writer writer(out, size_t(size));
    // Reads whole units only; an odd byte at the end of a run is dropped.
    auto appendUtf16 = [&](int from, int to) {
        for (int i = from; i + 1 < to; i += 2)
            writer.unit(char16_t(bytes[i] | bytes[i + 1] << 8));
    };
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // Compressed: runs of one byte per character, each zero byte switching between that and UTF-16LE.
        bool compressed = true;
        int start = 2;
        // Runs up to and including `size`, so the end of the data closes the last run as a zero
        // byte would. FF FE 41 00 B1 03 00 42 gives "A" from the first run, U+03B1 from the two
        // bytes of the second, and "B" from the last, which the step at i = 8 writes.
        for (int i = 2; i <= size; ++i) {
            if (i < size && bytes[i] != 0)
                continue;
            if (compressed) {
                for (int j = start; j < i; ++j)
                    writer.unit(char16_t(bytes[j]));
            } else {
                appendUtf16(start, i);
            }
            compressed = !compressed;
            start = i + 1;
        }
        return;
    }
    appendUtf16(0, size);
}

// The value may still hold the field of an earlier record, so text, bytes and date are cleared
// first. The numbers and the boolean are not; `kind` tells which member counts.
bool fixedValue(JetValue& value, JetType type, bool isNull, const unsigned char* p, int size, const TextDecoder& text) {
    value.kind = JetValue::Kind::Null;
    value.text.clear();
    value.bytes.clear();
    value.dateTime = {};
    // A Yes/No value lives in the record's NULL mask: a set bit is Yes.
    if (type == JetType::Boolean) {
        // Comes before the NULL test, so a Yes/No field is never NULL: a clear bit is No.
        value.kind = JetValue::Kind::Boolean;
        value.boolean = !isNull;
        return true;
    }
    if (isNull)
        return true;
    // Only a minimum: surplus bytes are ignored, as each case reads just the bytes its type has.
    const auto need = [size](int bytes) { return size >= bytes; };
    switch (type) {
    case JetType::Byte:
        if (!need(1))
            return false;
        value.kind = JetValue::Kind::Integer;
        value.integer = p[0];
        break;
    case JetType::Integer:
        if (!need(2))
            return false;
        value.kind = JetValue::Kind::Integer;
        // The cast through quint16 brings back the sign: FE FF is 0xFFFE, so -2.
        value.integer = qint16(quint16(p[0] | p[1] << 8));
        break;
    case JetType::LongInteger:
        if (!need(4))
            return false;
        value.kind = JetValue::Kind::Integer;
        value.integer = qint32(le32(p));
        break;
    case JetType::Money:
        if (!need(8))
            return false;
        value.kind = JetValue::Kind::Real;
        // The stored number is a signed 64-bit count of ten-thousandths: 12345 is 1.2345.
        value.real = double(qint64(le64(p))) / 10000.0;
        break;
    case JetType::Single:
        if (!need(4))
            return false;
        value.kind = JetValue::Kind::Real;
        value.real = leFloat(p);
        break;
    case JetType::Double:
        if (!need(8))
            return false;
        value.kind = JetValue::Kind::Real;
        value.real = leDouble(p);
        break;
    case JetType::DateTime:
        if (!need(8))
            return false;
        // The kind stays DateTime even when the days are out of range. The date is then invalid,
        // while `real` keeps the stored number, so a caller can tell this from NULL.
        value.kind = JetValue::Kind::DateTime;
        value.real = leDouble(p);
        value.dateTime = dateTimeFromDays(value.real);
        break;
    case JetType::Text:
        // Has no least size: a text of no bytes is an empty text, which stays distinct from NULL.
        value.kind = JetValue::Kind::Text;
        text(value.text, reinterpret_cast<const char*>(p), size);
        break;
    // Takes Binary, Ole and Other as the raw bytes of the record, without interpreting them.
    default:
        value.kind = JetValue::Kind::Binary;
        value.bytes.assign(reinterpret_cast<const char*>(p), size_t(size));
        break;
    }
    return true;
}

Jet3Text::Jet3Text(int codePage) {
    // A code page of 0 counts as none given and is read as 1252.
    const QByteArray name = "CP" + QByteArray::number(codePage ? codePage : 1252);
    iconv_t decoder = iconv_open("UTF-8", name.constData());
    if (decoder == noDecoder)
        decoder = iconv_open("UTF-8", "CP1252");
    decoder_ = decoder;
}

Jet3Text::~Jet3Text() {
    if (isValid())
        iconv_close(static_cast<iconv_t>(decoder_));
}

// False only when the fallback could not be opened either. JetFile's constructor checks this and
// refuses the file, since converting without a decoder would append nothing.
bool Jet3Text::isValid() const {
    return static_cast<iconv_t>(decoder_) != noDecoder;
}

// Const, yet it changes the state inside the iconv descriptor, so one object must not convert on
// two threads at once.
void Jet3Text::operator()(std::string& out, const char* data, int size) const {
    if (size <= 0 || !isValid())
        return;
    auto* decoder = static_cast<iconv_t>(decoder_);
    const size_t begin = out.size();
    // Room for four bytes of UTF-8 per stored byte, cut to the length used at the end.
    out.resize(begin + size_t(size) * 4 + 4);
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(size);
    char* dest = out.data() + begin;
    size_t destLeft = out.size() - begin;
    // Puts the decoder back in its initial state, so a text that ended badly cannot affect this
    // one.
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        // On success the whole input has been used. On failure iconv leaves `in` and `dest` where
        // it stopped, so what was converted before the bad byte is kept.
        if (iconv(decoder, &in, &inLeft, &dest, &destLeft) != size_t(-1))
            break;
        // A byte the code page does not define: keep going with the replacement character.
        if (errno != EILSEQ && errno != EINVAL)
            break;
        if (destLeft < 3)
            break;
        std::memcpy(dest, "\xEF\xBF\xBD", 3); // NOLINT(bugprone-not-null-terminated-result): bytes, not a string
        dest += 3;
        destLeft -= 3;
        // Steps over one byte only, so reading resumes right after it: where the code page has no
        // character for 81, the bytes 41 81 42 give "A", U+FFFD, "B".
        ++in;
        --inLeft;
    }
    out.resize(size_t(dest - out.data()));
}

QString typeName(JetType type) {
    // Has no default case, so that a compiler can warn when a new JetType lacks a name here.
    switch (type) {
    case JetType::Boolean:
        return QStringLiteral("Yes/No");
    case JetType::Byte:
        return QStringLiteral("Byte");
    case JetType::Integer:
        return QStringLiteral("Integer");
    case JetType::LongInteger:
        return QStringLiteral("Long Integer");
    case JetType::Money:
        return QStringLiteral("Currency");
    case JetType::Single:
        return QStringLiteral("Single");
    case JetType::Double:
        return QStringLiteral("Double");
    case JetType::DateTime:
        return QStringLiteral("Date/Time");
    case JetType::Binary:
        return QStringLiteral("Binary");
    case JetType::Text:
        return QStringLiteral("Text");
    case JetType::Ole:
        return QStringLiteral("OLE Object");
    case JetType::Memo:
        return QStringLiteral("Memo");
    case JetType::Other:
        break;
    }
    return QStringLiteral("tidak dikenal");
}
} // namespace Jet

// The steps build on each other: the page size is known only after opening, and the text converter
// needs the code page read then.
JetFile::JetFile(const QString& path) : path_(path), handle_(std::make_unique<JetFileHandle>()) {
    handle_->path = path;
    const QFileInfo info(path);
    if (!info.exists())
        throw JetError(QStringLiteral("berkas %1 tidak ditemukan.").arg(shown(path)));
    handle_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle_->mdb)
        throw JetError(QStringLiteral("berkas %1 tidak dapat dibuka sebagai basis data Access.").arg(shown(path)));
    MdbHandle* mdb = handle_->mdb;
    // Access writes whole pages only; anything else is a cut copy.
    if (mdb->fmt->pg_size <= 0 || info.size() % mdb->fmt->pg_size != 0)
        handle_->damaged(QStringLiteral("ukurannya bukan kelipatan halaman %1 byte").arg(mdb->fmt->pg_size));
    if (handle_->jet3()) {
        // Checked here once, so that text() can use the converter without a test for each field.
        handle_->jet3Text = std::make_unique<Jet::Jet3Text>(mdb->f->code_page);
        if (!handle_->jet3Text->isValid())
            throw JetError(QStringLiteral("pengubah huruf untuk berkas Access lama tidak tersedia."));
    }
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog)
        handle_->damaged(QStringLiteral("daftar tabelnya tidak terbaca"));
    for (guint i = 0; i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (mdb_is_user_table(entry))
            tableNames_ << QString::fromUtf8(entry->object_name);
    }
}

// Defined here because the header only declares JetFileHandle, and unique_ptr needs the full type
// to delete it.
JetFile::~JetFile() = default;

bool JetFile::isJet3() const {
    return handle_->jet3();
}

// Searches the catalog read by the constructor, skipping system tables even when asked for by
// name. The result is nullptr only when no user table matches; an unreadable one throws.
std::unique_ptr<JetTable> JetFile::table(const QString& name) {
    GPtrArray* catalog = handle_->mdb->catalog;
    for (guint i = 0; catalog && i < catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
        if (!mdb_is_user_table(entry) || QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table)
            handle_->damaged(QStringLiteral("definisi tabel %1 tidak terbaca").arg(name));
        // The counts must agree because JetTable's constructor walks `num_cols` entries of this
        // array.
        if (!mdb_read_columns(table) || table->columns->len != table->num_cols) {
            // No JetTable owns the definition yet, so it is freed by hand before damaged() throws.
            mdb_free_tabledef(table);
            handle_->damaged(QStringLiteral("kolom tabel %1 tidak terbaca").arg(name));
        }
        mdb_rewind_table(table);
        // The constructor is private, open to JetFile as a friend, so make_unique cannot be used.
        // The name passed on is the catalog's spelling, not the caller's.
        return std::unique_ptr<JetTable>(new JetTable(*handle_, table, QString::fromUtf8(entry->object_name)));
    }
    return nullptr;
}

// Takes ownership of `table`, which the destructor frees; `file` is only referred to.
JetTable::JetTable(JetFileHandle& file, void* table, QString name)
    : file_(file), table_(table), name_(std::move(name)) {
    auto* t = static_cast<MdbTableDef*>(table_);
    for (guint i = 0; i < t->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
        columns_.push_back({QString::fromUtf8(col->name), typeOf(col->col_type), col->col_type});
    }
}

JetTable::~JetTable() {
    mdb_free_tabledef(static_cast<MdbTableDef*>(table_));
}

// Comes from the table definition and not from counting, so it can differ from what next()
// delivers in the end.
qint64 JetTable::declaredRowCount() const {
    return static_cast<MdbTableDef*>(table_)->num_rows;
}

// Works on the page in the handle's buffer, which the tables of one file share, so a record is
// decoded completely before the method returns. `rowsRead_` grows only after success, which is why
// messages name the failing record as `rowsRead_ + 1`.
bool JetTable::next(std::vector<JetValue>& row) {
    auto* table = static_cast<MdbTableDef*>(table_);
    MdbHandle* mdb = table->entry->mdb;
    // libmdb finds the next live record and leaves its page in pg_buf; the record is then taken
    // apart again here, because libmdb keeps a field's NULL flag only while it converts bound values.
    if (!mdb_fetch_row(table))
        return false;
    int rowStart = 0;
    size_t rowSize = 0;
    // libmdb has already moved `cur_row` past the record it found, so the record is the one
    // before. A zero would make the index -1.
    if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &rowStart, &rowSize) != 0)
        file_.damaged(QStringLiteral("baris %1 tabel %2 tidak terbaca").arg(rowsRead_ + 1).arg(name_));
    std::vector<MdbField> fields(table->num_cols);
    const int count = mdb_crack_row(table, rowStart & offsetMask, rowSize, fields.data());
    if (count < 0)
        file_.damaged(QStringLiteral("baris %1 tabel %2 tidak terbaca").arg(rowsRead_ + 1).arg(name_));
    row.resize(columns_.size());
    // A column for which the record yields no field then reads as NULL and not as the value of the
    // record before.
    for (JetValue& value : row)
        value.kind = JetValue::Kind::Null;
    for (guint i = 0; i < table->num_cols; ++i) {
        const MdbField& field = fields[i];
        // Fields are placed by their column number, not by their position in the array, so the
        // number is checked before it is used as an index.
        if (field.colnum < 0 || field.colnum >= int(columns_.size()))
            file_.damaged(QStringLiteral("baris %1 tabel %2 tidak terbaca").arg(rowsRead_ + 1).arg(name_));
        decode(row[size_t(field.colnum)], field.colnum, field.is_null, field.start, field.siz);
    }
    ++rowsRead_;
    return true;
}

void JetTable::decode(JetValue& value, int column, bool isNull, int start, int size) {
    const JetColumn& col = columns_[size_t(column)];
    MdbHandle* mdb = static_cast<MdbTableDef*>(table_)->entry->mdb;
    // Checked before any byte is read, as the offsets come from the file. NULL and Yes/No are
    // exempt because they read no bytes. On a 4096-byte page, start 4090 with size 8 ends at 4098
    // and is refused.
    if (!isNull && col.type != JetType::Boolean && (start < 0 || size < 0 || start + size > mdb->fmt->pg_size))
        file_.damaged(QStringLiteral("nilai %1 baris %2 tabel %3 di luar halamannya")
                          .arg(col.name)
                          .arg(rowsRead_ + 1)
                          .arg(name_));
    // A NULL memo does not come this way; it falls through to fixedValue(), which returns NULL
    // without looking at the type.
    if (!isNull && col.type == JetType::Memo) {
        value.kind = JetValue::Kind::Text;
        value.text.clear();
        memoText(value.text, start, size, col);
        return;
    }
    const auto text = [this](std::string& out, const char* data, int length) { file_.text(out, data, length); };
    if (!Jet::fixedValue(value, col.type, isNull, mdb->pg_buf + (isNull ? 0 : start), size, text))
        file_.damaged(
            QStringLiteral("nilai %1 baris %2 tabel %3 terlalu pendek").arg(col.name).arg(rowsRead_ + 1).arg(name_));
}

// Collects the stored bytes in `raw` and decodes them once at the end, because a character may be
// split between two rows of a chain.
void JetTable::memoText(std::string& out, int start, int size, const JetColumn& column) {
    MdbHandle* mdb = static_cast<MdbTableDef*>(table_)->entry->mdb;
    auto broken = [&](const QString& why) {
        file_.damaged(
            QStringLiteral("memo %1 baris %2 tabel %3 %4").arg(column.name).arg(rowsRead_ + 1).arg(name_, why));
    };
    if (size < MDB_MEMO_OVERHEAD)
        broken(QStringLiteral("terlalu pendek"));
    // The 12 bytes in the record: length (3 bytes), where the text lies (1 byte), its first page and row.
    const unsigned char* head = mdb->pg_buf + start;
    // The low 24 bits are the length in bytes, at most 16777215; the two top bits tell where the
    // text lies.
    const quint32 lengthAndKind = le32(head);
    const int length = int(lengthAndKind & 0x00ffffff);
    quint32 pageRow = le32(head + 4);
    QByteArray raw;
    // The text follows the 12 bytes within the record itself: a field of 20 bytes holds at most 8
    // bytes of it.
    if (lengthAndKind & 0x80000000) {
        raw = QByteArray(reinterpret_cast<const char*>(head + MDB_MEMO_OVERHEAD), size - MDB_MEMO_OVERHEAD);
    } else if (lengthAndKind & 0x40000000) {
        void* buf = nullptr;
        int offset = 0;
        size_t rowLength = 0;
        // The number holds the row in its low byte and the page above it: 0x1203 is row 3 of page
        // 18.
        if (mdb_find_pg_row(mdb, int(pageRow), &buf, &offset, &rowLength) != 0)
            broken(QStringLiteral("tidak terbaca"));
        raw = QByteArray(static_cast<const char*>(buf) + offset, qsizetype(rowLength));
    } else {
        // A chain of rows on other pages, each starting with the page and row of the next one.
        raw.reserve(length);
        // Stops at a link of 0 or once enough bytes are there. A memo of length 0 reads no page at
        // all.
        for (int pages = 0; pageRow != 0 && raw.size() < length; ++pages) {
            void* buf = nullptr;
            int offset = 0;
            size_t rowLength = 0;
            // A row shorter than its four-byte link is refused, as `rowLength - 4` is unsigned and
            // would wrap to a huge size.
            if (pages > maxMemoPages || mdb_find_pg_row(mdb, int(pageRow), &buf, &offset, &rowLength) != 0 ||
                rowLength < 4)
                broken(QStringLiteral("tidak terbaca"));
            const auto* data = static_cast<const unsigned char*>(buf) + offset;
            pageRow = le32(data);
            // Copied at once, because the next lookup may load another page into the same buffer.
            raw.append(reinterpret_cast<const char*>(data + 4), qsizetype(rowLength - 4));
        }
    }
    // Applies to all three layouts, so the decoding below never reads past `raw`. Surplus bytes
    // are allowed and left out, since only `length` bytes are decoded.
    if (raw.size() < length)
        broken(QStringLiteral("terpotong"));
    file_.text(out, raw.constData(), length);
}
