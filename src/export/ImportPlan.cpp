/*
 * Brings the rows of a spreadsheet into one of the database's tables in separate steps. References
 * and the header are read first, a Mapping ties file columns to table fields, and check() makes
 * one pass over the rows that converts and tests them without writing to the database. What it
 * finds lies in a Checked: sound rows by column, rejected rows with their reasons, problems, a
 * preview and the list names still missing. store() then writes the sound rows from that Checked,
 * while writeRejected and describeProblems report on the others. Tables are told apart by the
 * address of their schema.
 */
#include "ImportPlan.h"

#include "Connection.h"
#include "ExportCells.h"
#include "ExportTable.h"
#include "FieldText.h"
#include "ImportError.h"
#include "RecordTable.h"
#include "SpreadsheetExport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace Import {

namespace {
const QLocale indonesian(QLocale::Indonesian);

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString fieldName(const TableSchema& table, int field) {
    return QString::fromLatin1(table.fields[std::size_t(field)].name);
}

// The captions of the entry dialogs, which a unit's own list may use as its headers.
QStringList captionsOf(const TableSchema& table, int field) {
    // Only the schema objects that Schema hands out are recognised; a copy of one would fall
    // through to the last line, the captions of Tunit. Each list is indexed by field number, so
    // its order must follow the fields of the table.
    if (&table == &Schema::tdnp()) {
        static const QStringList captions[] = {{"NIP"},
                                               {"NPP"},
                                               {"NAMA", "Nama Peserta", "Nama"},
                                               {"TEMPAT LAHIR"},
                                               {"TANGGAL LAHIR"},
                                               {"TANGGAL PELATIHAN"},
                                               {"ALAMAT"},
                                               {"TELP", "Telepon", "No Telepon"},
                                               {"PENDIDIKAN"},
                                               {"UNIT", "Nama Unit"},
                                               {"MATERI", "Nama Materi"}};
        return captions[field];
    }
    if (&table == &Schema::tspp()) {
        static const QStringList captions[] = {{"NIP"},
                                               {"NAMA"},
                                               {"UNIT"},
                                               {"MATERI"},
                                               {"TANGGAL PELATIHAN"},
                                               {"SELESAI PELATIHAN", "Tanggal Selesai"},
                                               {"KETERANGAN", "Hasil"}};
        return captions[field];
    }
    if (&table == &Schema::tmateri())
        return field == 0 ? QStringList{"KODE MATERI", "Kode"} : QStringList{"MATERI", "Nama Materi"};
    return field == 0 ? QStringList{"KODE UNIT", "Kode"} : QStringList{"NAMA UNIT", "Unit"};
}

// A header as compared: letters in one case, blanks and underscores gone.
QString comparable(const QString& header) {
    // Makes "Nama_Peserta" and "nama peserta" the same text, "namapeserta". U+FEFF is dropped too,
    // since it can stick to the first header and cannot be seen there.
    QString plain;
    for (const QChar c : header) {
        if (!c.isSpace() && c != QLatin1Char('_') && c != QChar(0xFEFF))
            plain += c.toCaseFolded();
    }
    return plain;
}

int keyField(const TableSchema& table) {
    Q_UNUSED(table);
    return 0; // NIP, Kode_Materi, Kode_Unit: the first field of every table
}

// The limits of the entry dialogs' boxes: NIP and NPP take at most five characters.
int boxLimit(const TableSchema& table, int field) {
    if (&table == &Schema::tdnp())
        return field == Tdnp::NIP || field == Tdnp::NPP ? 5 : 0;
    if (&table == &Schema::tspp())
        return field == Tspp::NIP ? 5 : 0;
    return 0;
}

int visibleCharacters(const QString& text) {
    // Counts what a reader sees as characters, so a letter followed by a combining accent is one,
    // though it is two code units and more bytes.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// A number as a text field holds it: whole numbers without a fraction ("10234"), others in their
// shortest exact form.
void appendNumberText(std::string& out, double number) {
    char digits[32];
    // Under 1e15 a whole double converts to long long exactly; a far larger one would not fit the
    // type at all, so it takes the other way. 10234.0 gives "10234", 0.5 gives "0.5".
    if (std::floor(number) == number && std::fabs(number) < 1e15) {
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(number)).ptr;
        out.append(digits, end);
        return;
    }
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, and back.
qint64 daysFromCivil(int year, int month, int day) {
    // Counts the year from March, so that a leap day falls at its very end and the months before
    // it keep fixed offsets. January and February belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years too, where plain division would round towards zero; yearOfEra
    // then stays within 0 to 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    // March to July have 153 days, and the pattern repeats every five months: 1 April gives (153 +
    // 2) / 5 = 31, the length of March.
    const unsigned dayOfYear = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days; 719468 moves the zero to 1970-01-01. That day is year 1969 here,
    // so era 4, year 369, day 306: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

// A day and time of day, without QDateTime: its local-time machinery asks the system for the time
// zone at every call, which costs more than the rest of an import together.
using Moment = ExportCells::DateTime;

// The civil date of a count of days from 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 days, Moment& moment) {
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    // Takes out the leap days counted so far before dividing by 365. For 1970-01-01 dayOfEra is
    // 135080, and (135080 - 92 + 3 - 0) / 365 = 369; without the correction it would be 370.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    moment.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    moment.month = int(mp < 10 ? mp + 3 : mp - 9);
    moment.year = int(qint64(yearOfEra) + era * 400 + (moment.month <= 2 ? 1 : 0));
}

// An Excel serial day (1900 date system, fraction the time of day); none for the 29 February 1900
// Excel counts but that never was, and for what lies outside 1900..9999.
std::optional<Moment> fromSerial(double serial) {
    // NaN answers false to both comparisons, so it must be refused separately. The last day
    // allowed, 2958465, is 9999-12-31.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466)
        return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    // Rounded to whole seconds, since a fraction such as that of 8:00 is not exact in binary.
    // Rounding can reach 86400, as for .999999, and the day then moves on so that the hour stays
    // below 24.
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    if (days == 60)
        return std::nullopt;
    // Serial 1 is 1900-01-01; from serial 61 (1 March 1900) on Excel counts one day too many.
    Moment moment;
    // Serial 59 is 28 February 1900 and 61 is 1 March, one day apart in truth, hence the one taken
    // off. 45292.5 gives 2024-01-01 12:00:00.
    civilFromDays(daysFromCivil(1899, 12, 31) + days - (days > 60 ? 1 : 0), moment);
    moment.hour = int(seconds / 3600);
    moment.minute = int(seconds / 60 % 60);
    moment.second = int(seconds % 60);
    return moment;
}

// Years below 100 are refused, such as the 24 of 01/02/0024.
bool validMoment(const Moment& m) {
    return m.year >= 100 && m.year <= 9999 && QDate::isValid(m.year, m.month, m.day) && m.hour >= 0 && m.hour < 24 &&
           m.minute >= 0 && m.minute < 60 && m.second >= 0 && m.second < 60;
}

// Digits at `at`, at least `least` and at most `most` of them; advances past them.
bool number(std::string_view text, std::size_t& at, int least, int most, int& value) {
    // On failure `at` has already moved and value holds what was read, so a caller must give up on
    // the text then.
    value = 0;
    int count = 0;
    while (at < text.size() && count < most && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        ++count;
    }
    return count >= least;
}

// A date typed as people write it: d/m/yyyy, d-m-yyyy or d.m.yyyy, or yyyy-mm-dd, each with a time
// of day (HH:MM or HH:MM:SS) after a blank or a T, as this program's export writes it.
std::optional<Moment> parseDateText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    Moment m;
    std::size_t at = 0;
    int first = 0;
    if (!number(text, at, 1, 4, first) || at >= text.size())
        return std::nullopt;
    const char separator = text[at];
    // Since `at` began at 0, it is also the count of digits read: four digits and a hyphen mean
    // that the year comes first, one or two digits that the day does, so 3/4/2024 is 3 April.
    if (at == 4 && separator == '-') {
        m.year = first;
        ++at;
        if (!number(text, at, 1, 2, m.month) || at >= text.size() || text[at++] != '-' ||
            !number(text, at, 1, 2, m.day))
            return std::nullopt;
    } else if (at <= 2 && (separator == '/' || separator == '-' || separator == '.')) {
        m.day = first;
        ++at;
        // The second separator must equal the first, so 3/4-2024 is refused, and the year needs
        // four digits, so 3/4/24 is too. text[at++] steps over the separator inside the condition,
        // so the order of the tests matters.
        if (!number(text, at, 1, 2, m.month) || at >= text.size() || text[at++] != separator ||
            !number(text, at, 4, 4, m.year))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The time is optional and so are its seconds, but a part once begun must be complete and
    // nothing may follow it: "3/4/2024 8:05" passes, "3/4/2024 8:5" does not.
    if (at < text.size()) {
        if (text[at] != ' ' && text[at] != 'T')
            return std::nullopt;
        ++at;
        if (!number(text, at, 1, 2, m.hour) || at >= text.size() || text[at++] != ':' ||
            !number(text, at, 2, 2, m.minute))
            return std::nullopt;
        if (at < text.size() && (text[at++] != ':' || !number(text, at, 2, 2, m.second)))
            return std::nullopt;
        if (at != text.size())
            return std::nullopt;
    }
    if (!validMoment(m))
        return std::nullopt;
    return m;
}

void appendTwo(std::string& out, int value) {
    out += char('0' + value / 10);
    out += char('0' + value % 10);
}

// The stored form: YYYY-MM-DD, with " HH:MM:SS" only when a time of day is held.
std::string storedText(const Moment& m) {
    std::string out = std::to_string(m.year);
    // Four digits keep the stored texts at the fixed width of the form, so the year 812 is written
    // 0812.
    while (out.size() < 4)
        out.insert(out.begin(), '0');
    out += '-';
    appendTwo(out, m.month);
    out += '-';
    appendTwo(out, m.day);
    if (m.hasTime()) {
        out += ' ';
        appendTwo(out, m.hour);
        out += ':';
        appendTwo(out, m.minute);
        out += ':';
        appendTwo(out, m.second);
    }
    return out;
}

// A cell as its text reads in a text field.
void appendCellText(std::string& out, const SheetCell& cell) {
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return;
    case SheetCell::Kind::Text:
    case SheetCell::Kind::Error:
        out.append(cell.text);
        return;
    case SheetCell::Kind::Number:
        appendNumberText(out, cell.number);
        return;
    case SheetCell::Kind::Boolean:
        out += cell.number != 0 ? "TRUE" : "FALSE";
        return;
    case SheetCell::Kind::Date:
        // A serial that is no date, such as 60, appears as the plain number rather than getting
        // lost.
        if (const auto when = fromSerial(cell.number))
            ExportCells::appendDisplayDate(out, *when);
        else
            appendNumberText(out, cell.number);
        return;
    }
}

std::string cellText(const SheetCell& cell) {
    std::string text;
    appendCellText(text, cell);
    return text;
}

// cellOf() returns a reference to it for columns a row does not have, so it must outlive the
// checker.
const SheetCell emptyCell{};

QString quotedValue(const std::string& text) {
    const QString shown = fromView(text);
    return QStringLiteral("\"%1\"").arg(shown.size() > 40 ? shown.left(40) + QStringLiteral("...") : shown);
}

// Proposes codes for new entries of a list in the form its codes already have (U01, U02 ... gives
// U05), else the list's letter and a number after the count.
class CodeProposer {
public:
    // Finds the prefix that the most codes share, then the highest number and the greatest width
    // used with it. U01, U02 and U04 give U05: gaps are not filled. With no code of this form the
    // given letter is used and counting begins at 1 with two digits.
    CodeProposer(const std::vector<std::string>& codes, const QString& letter) {
        // Only digits may follow the first digit, so U01 fits and A1B2 does not.
        static const QRegularExpression pattern(QStringLiteral("^(\\D*)(\\d+)$"));
        std::unordered_map<std::string, int> prefixes;
        for (const std::string& code : codes) {
            used_.push_back(QString::fromStdString(code));
            const auto m = pattern.match(QString::fromStdString(code));
            if (!m.hasMatch())
                continue;
            ++prefixes[m.captured(1).toStdString()];
        }
        int best = 0;
        for (const auto& [prefix, count] : prefixes) {
            if (count > best) {
                best = count;
                prefix_ = QString::fromStdString(prefix);
            }
        }
        if (best == 0)
            prefix_ = letter;
        width_ = 2;
        for (const QString& code : used_) {
            const auto m = pattern.match(code);
            if (m.hasMatch() && m.captured(1) == prefix_) {
                next_ = std::max(next_, m.captured(2).toLongLong() + 1);
                width_ = std::max(width_, int(m.captured(2).size()));
            }
        }
        next_ = std::max<qint64>(next_, 1);
    }
    QString next() {
        for (;;) {
            QString code = prefix_ + QStringLiteral("%1").arg(next_++, width_, 10, QLatin1Char('0'));
            if (!used_.contains(code)) {
                // Remembered at once, so that the same proposer cannot give a code twice.
                used_.push_back(code);
                return code;
            }
        }
    }

private:
    QString prefix_;
    int width_ = 2;
    qint64 next_ = 1;
    QStringList used_;
};
} // namespace

// Some fields of a table as read from the database, with an index on the first: the first record
// in table order holding a key, as a find from the first record finds it.
struct References::Index {
    // One store per requested field, in the order of the request: callers address them by that
    // position, and column 0 is the key for find().
    std::vector<ColumnStore> columns;
    std::vector<std::uint32_t> order; // rows sorted by the first field, table order among equals

    static std::unique_ptr<Index> read(Connection& connection, const TableSchema& table, std::vector<int> fields) {
        auto index = std::make_unique<Index>();
        index->columns.resize(fields.size());
        connection.read(TableRead{table, fields}, [&](RecordId, const StoredRow& row) {
            // Every field gets an entry for every row, NULL included, so one row number fits all
            // columns.
            for (std::size_t i = 0; i < fields.size(); ++i) {
                ColumnStore& column = index->columns[i];
                if (row.isNull(int(i))) {
                    column.prepare({}, true);
                    column.appendNull();
                } else {
                    column.prepare(row.text(int(i)), true);
                    column.append(row.text(int(i)));
                }
            }
        });
        const ColumnStore& keys = index->columns[0];
        index->order.resize(keys.size());
        // Starting from table order, the stable sort leaves equal keys in that order; find()
        // relies on it to return the first record.
        for (std::uint32_t i = 0; i < index->order.size(); ++i)
            index->order[i] = i;
        std::stable_sort(index->order.begin(), index->order.end(),
                         [&keys](std::uint32_t a, std::uint32_t b) { return keys.value(a) < keys.value(b); });
        return index;
    }

    // The first row holding `key` (a NULL never matches), or -1.
    qint64 find(std::string_view key) const {
        // lower_bound needs the same order as the sort in read(). Keys are compared byte for byte,
        // so upper and lower case differ.
        const ColumnStore& keys = columns[0];
        auto at =
            std::lower_bound(order.begin(), order.end(), key,
                             [&keys](std::uint32_t row, std::string_view wanted) { return keys.value(row) < wanted; });
        for (; at != order.end() && keys.value(*at) == key; ++at) {
            if (!keys.isNull(*at))
                return *at;
        }
        return -1;
    }
    bool contains(std::string_view key) const { return find(key) >= 0; }

    std::vector<std::string> values(int column) const {
        std::vector<std::string> all;
        for (std::size_t row = 0; row < columns[std::size_t(column)].size(); ++row)
            all.emplace_back(columns[std::size_t(column)].value(row));
        return all;
    }
};

// Defined here, where Index is a complete type, which the destructor and the moves of the pointers
// to it need.
References::References() = default;
References::~References() = default;
References::References(References&&) noexcept = default;
References& References::operator=(References&&) noexcept = default;

References References::read(Connection& connection, const TableSchema& target) {
    References references;
    // Each table gets the index of its own keys, to find records already there. The others are
    // loaded just for the table that needs them and stay null otherwise, so the checker may follow
    // units_ and materials_ only for Tdnp and participants_ only for Tspp.
    references.keys_ = Index::read(connection, target, {keyField(target)});
    if (&target == &Schema::tdnp()) {
        // The name comes first because rows are looked up by it; the code is column 1, from which
        // the proposers learn their form.
        references.units_ = Index::read(connection, Schema::tunit(), {Tunit::Nama_Unit, Tunit::Kode_Unit});
        references.materials_ =
            Index::read(connection, Schema::tmateri(), {Tmateri::Nama_Materi, Tmateri::Kode_Materi});
    } else if (&target == &Schema::tspp()) {
        // copyParticipant() addresses these fields by position, 1 to 4, so the two places must
        // change together.
        references.participants_ =
            Index::read(connection, Schema::tdnp(),
                        {Tdnp::NIP, Tdnp::Nama_Peserta, Tdnp::unit, Tdnp::Materi, Tdnp::Tanggal_Pelatihan});
    }
    return references;
}

Header readHeader(const SpreadsheetFile& file, int sheet) {
    Header header;
    // The first row with content is the header; returning false ends the reading there, so no
    // later row is delivered.
    file.readRows(sheet, [&header](const SheetRow& row) {
        const bool empty = std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& cell) {
            return cell.kind == SheetCell::Kind::Empty || (cell.kind == SheetCell::Kind::Text && cell.text.empty());
        });
        if (empty)
            return true;
        header.row = row.number;
        // An empty header cell keeps its place as an empty name, because the position in names is
        // the column number used by Mapping.
        for (const SheetCell& cell : row.cells)
            header.names << fromView(cellText(cell)).trimmed();
        return false;
    });
    if (header.row == 0)
        throw ImportError(QStringLiteral("Lembar %1 kosong: tidak ada baris judul kolom maupun data.")
                              .arg(file.sheetNames().value(sheet)));
    return header;
}

bool comesFromFile(const TableSchema& table, int field) {
    // The other Tspp fields are copied from the participant's record in copyParticipant();
    // convert() leaves them NULL until then.
    if (&table == &Schema::tspp())
        return field == Tspp::NIP || field == Tspp::Selesai_Pelatihan || field == Tspp::Keterangan;
    return true;
}

Mapping Mapping::byHeader(const TableSchema& table, const QStringList& headers) {
    Mapping mapping;
    mapping.columns.assign(std::size_t(table.fieldCount()), -1);
    std::vector<bool> taken(std::size_t(headers.size()), false);
    // The exact field names first (this program's own export), then the dialogs' captions.
    for (int pass = 0; pass < 2; ++pass) {
        // The whole table goes through the exact names before any caption is tried, so a looser
        // caption cannot take a column that another field names exactly.
        for (int field = 0; field < table.fieldCount(); ++field) {
            if (mapping.columns[std::size_t(field)] >= 0)
                continue;
            QStringList wanted{comparable(fieldName(table, field))};
            if (pass == 1) {
                wanted.clear();
                for (const QString& caption : captionsOf(table, field))
                    wanted << comparable(caption);
            }
            for (int column = 0; column < headers.size(); ++column) {
                // The leftmost free column wins, and taken keeps one column from filling two
                // fields.
                if (!taken[std::size_t(column)] && wanted.contains(comparable(headers[column]))) {
                    mapping.columns[std::size_t(field)] = column;
                    taken[std::size_t(column)] = true;
                    break;
                }
            }
        }
    }
    return mapping;
}

QString Mapping::saved(const QStringList& headers) const {
    // By header text, so that the same columns in another order still find their fields.
    QStringList parts;
    for (const int column : columns)
        parts << (column >= 0 && column < headers.size() ? headers[column] : QString());
    // One part for each field, empty when it has no column; restored() splits at the same
    // character and counts the parts.
    return parts.join(QLatin1Char('\x1F'));
}

std::optional<Mapping> Mapping::restored(const TableSchema& table, const QStringList& headers, const QString& saved) {
    if (saved.isEmpty())
        return std::nullopt;
    const QStringList parts = saved.split(QLatin1Char('\x1F'));
    if (parts.size() != table.fieldCount())
        return std::nullopt;
    Mapping mapping;
    mapping.columns.assign(std::size_t(table.fieldCount()), -1);
    for (int field = 0; field < table.fieldCount(); ++field) {
        // indexOf gives -1 for a header that is gone, which leaves just that field unmapped. The
        // comparison is exact here, unlike in byHeader().
        if (!parts[field].isEmpty())
            mapping.columns[std::size_t(field)] = int(headers.indexOf(parts[field]));
    }
    return mapping;
}

QString Mapping::signature(const TableSchema& table, const QStringList& headers) {
    QStringList sorted;
    // Headers enter in their compared form and sorted, so neither the order of the columns nor
    // case, blanks or underscores change the signature.
    for (const QString& header : headers)
        sorted << comparable(header);
    sorted.sort();
    const QByteArray hash =
        QCryptographicHash::hash(sorted.join(QLatin1Char('\x1F')).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QLatin1String(table.name) + QLatin1Char('-') + QString::fromLatin1(hash);
}

std::optional<std::string_view> Checked::value(qint64 index, int field) const {
    // index counts the kept rows, not the rows of the file; rowNumbers_ holds the number each had
    // there.
    const ColumnStore& column = values_[std::size_t(field)];
    if (column.isNull(std::size_t(index)))
        return std::nullopt;
    return column.value(std::size_t(index));
}

// One pass over the rows: each converted into the table's stored values and checked.
class Checker {
public:
    // Keeps references to the mapping, the references and the options, so they must live until
    // finish(). A missing column for the key is refused here, before a row is read, since
    // otherwise every single row would fail.
    Checker(const TableSchema& table, const Header& header, const Mapping& mapping, const References& references,
            const Options& options)
        : table_(table), mapping_(mapping), references_(references), options_(options) {
        checked_.table_ = &table;
        checked_.headers_ = header.names;
        checked_.values_.resize(std::size_t(table.fieldCount()));
        checked_.addsMissing_ = options.addMissingToLists;
        values_.resize(std::size_t(table.fieldCount()));
        nulls_.resize(std::size_t(table.fieldCount()));
        requireMapped(keyField(table));
        if (&table == &Schema::tspp())
            requireMapped(Tspp::Keterangan);
        if (&table == &Schema::tdnp()) {
            units_ = std::make_unique<CodeProposer>(references.units_->values(1), QStringLiteral("U"));
            materials_ = std::make_unique<CodeProposer>(references.materials_->values(1), QStringLiteral("M"));
        }
    }

    bool take(const SheetRow& row) {
        // Blank rows do not count as read and leave no trace in the result.
        if (isEmpty(row))
            return true;
        ++checked_.rowsRead_;
        row_ = &row;
        reasons_.clear();
        listReasons_ = 0;
        // All fields are converted before the record is checked, because the checks use several of
        // them together.
        for (int field = 0; field < table_.fieldCount(); ++field)
            convert(field);
        checkRecord();
        // Warnings never enter reasons_, so a row with warnings alone is kept.
        const bool sound = reasons_.isEmpty();
        if (sound)
            keep();
        else
            reject();
        if (int(checked_.preview_.size()) < options_.previewRows)
            addPreview(sound);
        return true;
    }

    Checked finish() {
        // Codes are given out after the pass, in the order the names first appeared, one for each
        // name however many rows use it.
        for (MissingName& name : missing_) {
            if (options_.addMissingToLists)
                name.code = (name.table == &Schema::tunit() ? units_ : materials_)->next();
            checked_.missing_.push_back(name);
        }
        // Stable, so that the problems of one row stay in the order they were found.
        std::stable_sort(checked_.problems_.begin(), checked_.problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.row < b.row; });
        // Empties the checker: finish() can be called once only.
        return std::move(checked_);
    }

private:
    void requireMapped(int field) {
        if (mapping_.columns[std::size_t(field)] < 0) {
            throw ImportError(QStringLiteral("Kolom untuk %1 belum dipilih: setiap baris memerlukannya. Pilih kolom "
                                             "berkas yang berisi %1.")
                                  .arg(fieldName(table_, field)));
        }
    }

    static bool isEmpty(const SheetRow& row) {
        return std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& cell) {
            return cell.kind == SheetCell::Kind::Empty || (cell.kind == SheetCell::Kind::Text && cell.text.empty());
        });
    }

    const SheetCell& cellOf(int field) const {
        const int column = mapping_.columns[std::size_t(field)];
        // A row may have fewer cells than the header; it reads as empty there.
        if (column < 0 || std::size_t(column) >= row_->cells.size())
            return emptyCell;
        return row_->cells[std::size_t(column)];
    }

    // An error goes both to the list for the whole file and to the reasons that reject this row; a
    // warning goes to the list only.
    void problem(const QString& text, bool warning = false) {
        checked_.problems_.push_back({row_->number, text, warning});
        if (!warning)
            reasons_ << text;
    }

    void setText(int field, std::string text) {
        values_[std::size_t(field)] = std::move(text);
        nulls_[std::size_t(field)] = false;
    }
    void setNull(int field) {
        // Clears the text as well, as the key check tests only for an empty value.
        values_[std::size_t(field)].clear();
        nulls_[std::size_t(field)] = true;
    }

    void convert(int field) {
        if (!comesFromFile(table_, field)) {
            setNull(field);
            return;
        }
        const SheetCell& cell = cellOf(field);
        const QString name = fieldName(table_, field);
        // Refused before the kind of field is looked at, or a text field would store the error's
        // own text.
        if (cell.kind == SheetCell::Kind::Error) {
            problem(QStringLiteral("%1 berisi galat rumus %2").arg(name, fromView(cell.text)));
            setNull(field);
            return;
        }
        switch (table_.fields[std::size_t(field)].kind) {
        case FieldKind::Text: {
            std::string text = cellText(cell);
            // No more bytes than the limit: no more characters either, without counting them.
            if (const int limit = boxLimit(table_, field); limit > 0 && text.size() > std::size_t(limit)) {
                // A five-letter NIP with an accent has six bytes or more, so it comes to this real
                // count and passes it.
                if (visibleCharacters(fromView(text)) > limit)
                    problem(QStringLiteral("%1 %2 lebih dari %3 karakter").arg(name, quotedValue(text)).arg(limit));
            }
            // An empty box stores the empty text, as the entry dialogs store it.
            setText(field, std::move(text));
            return;
        }
        case FieldKind::Date: {
            // An empty date is allowed and stored as NULL, whereas an empty verdict below is a
            // problem.
            if (cell.kind == SheetCell::Kind::Empty || (cell.kind == SheetCell::Kind::Text && cell.text.empty())) {
                setNull(field);
                return;
            }
            // Only date cells and texts are tried. A plain number stays without a value and is
            // refused, even if it could be read as a serial.
            std::optional<Moment> when;
            if (cell.kind == SheetCell::Kind::Date)
                when = fromSerial(cell.number);
            else if (cell.kind == SheetCell::Kind::Text)
                when = parseDateText(cell.text);
            if (!when) {
                problem(QStringLiteral("%1 %2 bukan tanggal yang terbaca (tulis dd/mm/yyyy, d-m-yyyy atau "
                                       "yyyy-mm-dd, atau pakai sel tanggal)")
                            .arg(name, quotedValue(cellText(cell))));
                setNull(field);
                return;
            }
            setText(field, storedText(*when));
            return;
        }
        case FieldKind::Boolean: {
            const std::string text = cellText(cell);
            int verdict = -1;
            // Any number but exactly 1 or 0 is refused. Texts must match letter for letter, so
            // "Lulus" is refused as well.
            if (cell.kind == SheetCell::Kind::Boolean || cell.kind == SheetCell::Kind::Number)
                verdict = cell.number == 1 ? 1 : cell.number == 0 ? 0 : -1;
            else if (text == "LULUS" || text == "Ya" || text == "1")
                verdict = 1;
            else if (text == "TIDAK LULUS" || text == "Tidak" || text == "0")
                verdict = 0;
            if (verdict < 0) {
                problem(text.empty() ? QStringLiteral("%1 kosong (isi LULUS atau TIDAK LULUS)").arg(name)
                                     : QStringLiteral("%1 %2 bukan LULUS, TIDAK LULUS, Ya, Tidak, 1 atau 0")
                                           .arg(name, quotedValue(text)));
                setNull(field);
                return;
            }
            setText(field, verdict ? "1" : "0");
            return;
        }
        }
    }

    void checkKey() {
        const int key = keyField(table_);
        const std::string& value = values_[std::size_t(key)];
        const QString name = fieldName(table_, key);
        if (value.empty()) {
            problem(QStringLiteral("%1 kosong").arg(name));
            return;
        }
        // emplace leaves an existing entry alone, so seen_ keeps the first row with the key,
        // whether or not that row proves sound, and the message can name it.
        const auto [earlier, fresh] = seen_.emplace(value, row_->number);
        const bool results = &table_ == &Schema::tspp();
        if (!fresh) {
            problem(results ? QStringLiteral("hasil untuk NIP %1 sudah ada pada baris %2 berkas ini")
                                  .arg(quotedValue(value))
                                  .arg(earlier->second)
                            : QStringLiteral("%1 %2 sudah ada pada baris %3 berkas ini")
                                  .arg(name, quotedValue(value))
                                  .arg(earlier->second));
        } else if (references_.keys_->contains(value)) {
            // Reached only by a key that is new in this file, so a row gets one of the two
            // messages, not both.
            problem(
                results
                    ? QStringLiteral("NIP %1 sudah mempunyai hasil pelatihan dalam tabel Tspp").arg(quotedValue(value))
                    : QStringLiteral("%1 %2 sudah ada dalam tabel %3")
                          .arg(name, quotedValue(value), QLatin1String(table_.name)));
        }
    }

    void checkListed(int field, const References::Index& list, const TableSchema& listTable) {
        const std::string& value = values_[std::size_t(field)];
        if (nulls_[std::size_t(field)] || list.contains(value))
            return;
        const QString name = fromView(value);
        // Missing names are collected once for each list and spelling, with the first row and a
        // count of the rows that use them.
        auto known = std::find_if(missing_.begin(), missing_.end(), [&](const MissingName& missing) {
            return missing.table == &listTable && missing.name == name;
        });
        if (known == missing_.end()) {
            missing_.push_back({&listTable, name, {}, row_->number, 0});
            known = missing_.end() - 1;
        }
        ++known->rows;
        // With the option on, the name will be added along with the records, so the row is not at
        // fault.
        if (options_.addMissingToLists)
            return;
        const bool unit = &listTable == &Schema::tunit();
        problem(QStringLiteral("%1 %2 belum ada dalam daftar %3")
                    .arg(unit ? QStringLiteral("unit") : QStringLiteral("materi"), quotedValue(value),
                         unit ? QStringLiteral("unit (Tunit)") : QStringLiteral("materi (Tmateri)")));
        ++listReasons_;
    }

    void copyParticipant() {
        const std::string& nip = values_[Tspp::NIP];
        if (nip.empty())
            return;
        const References::Index& participants = *references_.participants_;
        const qint64 found = participants.find(nip);
        if (found < 0) {
            problem(QStringLiteral("NIP %1 tidak terdaftar sebagai peserta (tabel Tdnp)").arg(quotedValue(nip)));
            return;
        }
        // As the new result dialog copies them: name, unit, material, and the training date as its text.
        const auto copied = [&](int column) -> std::string {
            const ColumnStore& store = participants.columns[std::size_t(column)];
            return std::string(store.value(std::size_t(found)));
        };
        // The training date in the form the dialog shows it (FieldText::displayDate), or as stored
        // when it is not a date.
        const std::string training = copied(4);
        std::string shownTraining;
        if (const auto when = ExportCells::parseStoredDate(training))
            ExportCells::appendDisplayDate(shownTraining, *when);
        else
            shownTraining = training;
        const std::pair<int, std::string> copies[] = {
            {Tspp::Nama, copied(1)},
            {Tspp::Unit, copied(2)},
            {Tspp::Materi, copied(3)},
            {Tspp::Tanggal_Pelatihan, shownTraining},
        };
        // The participant's data is stored whatever the file says; a column in the file is only
        // compared with it.
        for (const auto& [field, value] : copies) {
            // A file that says otherwise is told: a wrong NIP would give the result to someone else.
            const int column = mapping_.columns[std::size_t(field)];
            if (column >= 0) {
                // Read from the cell, because convert() has set this field to NULL.
                const std::string inFile = cellText(cellOf(field));
                // An empty cell says nothing and draws no warning. Dates are compared by value
                // too, so 3/4/2024 agrees with 03/04/2024.
                if (!inFile.empty() && inFile != value &&
                    !(field == Tspp::Tanggal_Pelatihan && sameDate(inFile, value)))
                    problem(QStringLiteral("%1 dalam berkas %2 berbeda dengan data peserta %3; yang disimpan adalah "
                                           "data peserta")
                                .arg(fieldName(table_, field), quotedValue(inFile), quotedValue(value)),
                            true);
            }
            setText(field, value);
        }
    }

    static bool sameDate(const std::string& a, const std::string& b) {
        // A text that is no date makes the answer false, and the plain comparison in the caller
        // then stands.
        const auto first = parseDateText(a);
        const auto second = parseDateText(b);
        return first && second && storedText(*first) == storedText(*second);
    }

    void checkRecord() {
        checkKey();
        if (&table_ == &Schema::tdnp()) {
            checkListed(Tdnp::unit, *references_.units_, Schema::tunit());
            checkListed(Tdnp::Materi, *references_.materials_, Schema::tmateri());
        } else if (&table_ == &Schema::tspp()) {
            copyParticipant();
        }
    }

    void keep() {
        // Each column gets exactly one entry here, so that one index means the same row in all of
        // them and in rowNumbers_.
        for (std::size_t field = 0; field < values_.size(); ++field) {
            ColumnStore& column = checked_.values_[field];
            column.prepare(values_[field], true);
            if (nulls_[field])
                column.appendNull();
            else
                column.append(values_[field]);
        }
        checked_.rowNumbers_.push_back(row_->number);
    }

    void reject() {
        Checked::Rejected rejected{row_->number, reasons_.join(QStringLiteral("; ")), {}};
        // Keeps the cells as text, also those mapped to no field, so that writeRejected() can give
        // the row back beside its reasons.
        for (const SheetCell& cell : row_->cells)
            rejected.cells.push_back(cellText(cell));
        checked_.rejected_.push_back(std::move(rejected));
    }

    void addPreview(bool sound) {
        PreviewRow preview{row_->number, {}, sound ? QString() : reasons_.join(QStringLiteral("; "))};
        for (int field = 0; field < table_.fieldCount(); ++field) {
            const std::size_t f = std::size_t(field);
            preview.values << (nulls_[f] ? QString() : FieldText::shown(table_.fields[f].kind, fromView(values_[f])));
        }
        checked_.preview_.push_back(std::move(preview));
    }

    const TableSchema& table_;
    const Mapping& mapping_;
    const References& references_;
    const Options& options_;
    Checked checked_;
    // Set by take() and to be used only until it returns, as the reader may reuse the row's cells.
    const SheetRow* row_ = nullptr;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    QStringList reasons_;
    int listReasons_ = 0;
    std::unordered_map<std::string, qint64> seen_;
    std::vector<MissingName> missing_;
    std::unique_ptr<CodeProposer> units_;
    std::unique_ptr<CodeProposer> materials_;
};

Checked check(const TableSchema& table, const SpreadsheetFile& file, int sheet, const Header& header,
              const Mapping& mapping, const References& references, const Options& options, const Progress& progress) {
    Checker checker(table, header, mapping, references, options);
    // Rows up to the header are passed over with true, which means go on; false would end the
    // reading. The reader reports its progress in parts of a thousand, handed on here as done and
    // total.
    file.readRows(
        sheet, [&](const SheetRow& row) { return row.number <= header.row || checker.take(row); },
        [&progress](int permille) { return !progress || progress(permille, 1000); });
    return checker.finish();
}

qint64 store(const Checked& checked, RecordTable& target, Mode mode, const Progress& progress) {
    const TableSchema& table = checked.table();
    // The values lie in the field order of the table they were checked for, so another table would
    // get them in the wrong columns.
    if (&target.schema() != &table)
        throw ImportError(QStringLiteral("Baris ini diperiksa untuk tabel %1, bukan tabel %2.")
                              .arg(QLatin1String(table.name), QLatin1String(target.schema().name)));
    // Tested before anything is written: in this mode one rejected row stops the whole import.
    if (mode == Mode::AllOrNothing && checked.rejectedRows() > 0) {
        throw ImportError(
            QStringLiteral("%1 dari %2 baris bermasalah, jadi tidak ada yang disimpan (semua atau "
                           "tidak sama sekali). Betulkan baris itu di berkasnya lalu impor lagi, atau "
                           "pilih untuk menyimpan baris yang benar saja.")
                .arg(indonesian.toString(checked.rejectedRows()), indonesian.toString(checked.rowsRead())));
    }
    if (checked.soundRows() == 0)
        throw ImportError(
            QStringLiteral("Tidak ada baris yang dapat disimpan ke tabel %1.").arg(QLatin1String(table.name)));
    // The batch holds no rows: appendAll() asks for them through the callbacks, which refer to
    // checked and progress.
    RecordTable::NewBatch batch{
        .count = checked.soundRows(),
        .values =
            [&checked, &table](qint64 index, StoredValues& values) {
                for (int field = 0; field < table.fieldCount(); ++field) {
                    const auto value = checked.value(index, field);
                    StoredValue& stored = values[std::size_t(field)];
                    stored.null = !value;
                    // The bytes stay where the check keeps them: the write only reads them.
                    stored.bytes =
                        value ? QByteArray::fromRawData(value->data(), qsizetype(value->size())) : QByteArray();
                }
            },
        .progress =
            [&progress](qint64 done, qint64 total) {
                // The callback returns nothing, so an exception carries the wish to stop out of
                // appendAll().
                if (progress && !progress(done, total))
                    throw ImportCancelled();
            },
    };
    if (checked.addsMissing()) {
        // The new list entries travel in the same batch as the records that name them. The values
        // are given as code, then name, the field order of both list tables.
        for (const MissingName& name : checked.missing())
            batch.alsoWritten.emplace_back(
                name.table, StoredValues{StoredValue::text(name.code.toUtf8()), StoredValue::text(name.name.toUtf8())});
    }
    return target.appendAll(batch);
}

namespace {
// The rejected rows as a table for the CSV writer: the row number, the reasons, then the file's columns.
class RejectedTable : public ExportTable {
public:
    explicit RejectedTable(const Checked& checked) : checked_(checked) {
        columns_.push_back({QStringLiteral("Baris"), ExportKind::Text});
        columns_.push_back({QStringLiteral("Alasan"), ExportKind::Text});
        for (const QString& header : checked.headers())
            columns_.push_back({header, ExportKind::Text});
    }
    QString name() const override { return QStringLiteral("ditolak"); }
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override { return checked_.rejectedRows(); }
    // The first two columns are built in scratch_, so a call for either overwrites the text
    // returned before; the other cells are views into checked_.
    std::optional<std::string_view> value(qint64 row, int column) const override {
        const Checked::Rejected& rejected = checked_.rejected()[std::size_t(row)];
        if (column == 0) {
            scratch_ = std::to_string(rejected.row);
            return scratch_;
        }
        if (column == 1) {
            scratch_ = rejected.reasons.toStdString();
            return scratch_;
        }
        // The two leading columns shift the file's cells: column 2 is cell 0. A row shorter than
        // the header gives NULL at its end.
        const std::size_t cell = std::size_t(column - 2);
        if (cell >= rejected.cells.size())
            return std::nullopt;
        return rejected.cells[cell];
    }

private:
    const Checked& checked_;
    std::vector<ExportColumn> columns_;
    mutable std::string scratch_;
};
} // namespace

QString writeRejected(const Checked& checked, const QString& source) {
    const QFileInfo info(source);
    const QDir folder = info.absoluteDir();
    QString path = folder.filePath(info.completeBaseName() + QStringLiteral("-ditolak.csv"));
    // Names already in use are passed over: data.xlsx gives data-ditolak.csv, then
    // data-ditolak-2.csv, and so on until one is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(info.completeBaseName() + QStringLiteral("-ditolak-%1.csv").arg(n));
    const RejectedTable table(checked);
    SpreadsheetExport::writeCsv(path, table);
    return path;
}

QString describeProblems(const Checked& checked, int shown) {
    QStringList lines;
    for (const Problem& problem : checked.problems()) {
        // Only the first `shown` problems get a line; with 37 problems and 10 shown, the last line
        // counts the other 27.
        if (lines.size() == shown)
            break;
        lines << QStringLiteral("Baris %1: %2%3")
                     .arg(problem.row)
                     .arg(problem.warning ? QStringLiteral("(peringatan) ") : QString(), problem.text);
    }
    const qsizetype more = qsizetype(checked.problems().size()) - lines.size();
    if (more > 0)
        lines << QStringLiteral("... dan %1 masalah lain.").arg(indonesian.toString(qlonglong(more)));
    return lines.join(QLatin1Char('\n'));
}

} // namespace Import
