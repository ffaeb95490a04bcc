/*
 * Reads a CSV file as rows of cells in two separate passes over the disk. Constructing the reader
 * makes the first pass, which settles the encoding and takes the separator from the header line.
 * readRows makes the second, turning each piece into UTF-8 where needed and feeding it to a
 * byte-by-byte parser that hands finished records to the caller. Both passes go through readAll,
 * whose callback stops the reading by returning false. What the first pass found steers the
 * second, so the file must stay unchanged between them.
 */
#include "CsvReader.h"

#include "ImportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t pieceSize = std::size_t(1) << 20;

// Windows-1252's characters from 0x80 to 0x9F; the rest of its upper half is Latin-1. The five
// bytes it leaves undefined read as the C1 controls, as Windows itself reads them.
constexpr std::array<char16_t, 32> windows1252High{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Widens Windows-1252 to UTF-8, one byte at a time. Since a character is a single byte there, a
// piece can be converted alone, wherever it was cut.
void appendWindows1252(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        // Only 0x80 to 0x9F goes through the table; from 0xA0 on the byte is the code point
        // itself. Byte 0x80 gives 0x20AC and so the three bytes E2 82 AC, while 0xE9 stays 0xE9
        // and gives the two bytes C3 A9.
        const unsigned code = byte < 0xA0 ? windows1252High[byte - 0x80] : byte;
        if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
}

// Checks UTF-8 across pieces: a sequence may be cut between two of them.
class Utf8Check {
public:
    bool add(std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (needed_ > 0) {
                if ((byte & 0xC0) != 0x80)
                    return false;
                code_ = (code_ << 6) | (byte & 0x3F);
                // The value can be judged only when its last byte is in. Below lowest_ it was
                // written longer than needed: C1 81 would give 0x41, which is under 0x80.
                // Surrogates and values past 0x10FFFF are no characters either.
                if (--needed_ == 0 && (code_ < lowest_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)))
                    return false;
                continue;
            }
            if (byte < 0x80)
                continue;
            if ((byte & 0xE0) == 0xC0) {
                needed_ = 1;
                lowest_ = 0x80;
                code_ = byte & 0x1F;
            } else if ((byte & 0xF0) == 0xE0) {
                needed_ = 2;
                lowest_ = 0x800;
                code_ = byte & 0x0F;
            } else if ((byte & 0xF8) == 0xF0) {
                needed_ = 3;
                lowest_ = 0x10000;
                code_ = byte & 0x07;
            } else {
                return false;
            }
        }
        return true;
    }
    // To be asked after the last piece: a text that ends in the middle of a sequence passes add()
    // but is not valid UTF-8.
    bool complete() const { return needed_ == 0; }

private:
    int needed_ = 0;
    unsigned code_ = 0;
    unsigned lowest_ = 0;
};

// What this program's export puts before a text a spreadsheet would run as a formula.
bool guardedFormula(std::string_view field) {
    // At least one byte must follow the sign, so a field of just '= keeps its apostrophe. '=1+1
    // becomes =1+1 in endField().
    if (field.size() < 3 || field.front() != '\'')
        return false;
    switch (field[1]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The records of the file, field by field, across pieces.
class CsvParser {
public:
    CsvParser(char separator, const QString& shown, const SpreadsheetFile::RowHandler& handle)
        : separator_(separator), shown_(shown), handle_(handle) {}

    // False when the handler asked to stop.
    bool add(std::string_view text) {
        for (const char c : text) {
            if (!step(c))
                return false;
        }
        return true;
    }
    bool finish() {
        if (quoted_ && !afterQuote_) {
            throw ImportError(QStringLiteral("Berkas %1 rusak: tanda petik pada baris %2 tidak pernah ditutup.")
                                  .arg(shown_)
                                  .arg(row_.number + 1));
        }
        if (pendingCarriageReturn_) {
            pendingCarriageReturn_ = false;
        }
        // Closes a last record without a line break. After "a;" the second field is empty and not
        // started, but fields_ holds the first, so the record still gets its two cells.
        if (!field_.empty() || !fields_.empty() || fieldStarted_)
            return endRecord();
        return true;
    }

private:
    bool step(char c) {
        // A carriage return is settled only by the byte after it, which may come in the next
        // piece. With a line feed the two make one break; with another byte the record ends and
        // that byte goes on below as the start of the next record.
        if (pendingCarriageReturn_) {
            pendingCarriageReturn_ = false;
            if (c == '\n')
                return endRecord();
            // A lone carriage return ends a record too, as old Macintosh files do.
            if (!endRecord())
                return false;
        }
        if (quoted_) {
            // A quote inside quotes is either the first of a doubled pair or the closing one, and
            // only the next byte tells: "a""b" reads as a"b.
            if (afterQuote_) {
                afterQuote_ = false;
                if (c == '"') {
                    append(c);
                    return true;
                }
                quoted_ = false; // the closing quote: what follows belongs to the field as it stands
            } else {
                if (c == '"')
                    afterQuote_ = true;
                else
                    append(c);
                return true;
            }
        }
        if (c == separator_) {
            endField();
            return true;
        }
        if (c == '\r') {
            pendingCarriageReturn_ = true;
            return true;
        }
        if (c == '\n')
            return endRecord();
        // A quote opens quoting only as the very first byte of a field; later it is plain text, as
        // in 5" pipa.
        if (c == '"' && !fieldStarted_ && field_.empty()) {
            quoted_ = true;
            fieldStarted_ = true;
            return true;
        }
        append(c);
        return true;
    }
    void append(char c) {
        // Counts UTF-8 bytes after conversion, and a field of exactly maxFieldBytes still passes.
        // row_.number is the last finished record, so the one being read is one more.
        if (field_.size() >= CsvReader::maxFieldBytes) {
            throw ImportError(QStringLiteral("Berkas %1 ditolak: sebuah isian pada baris %2 lebih dari 1 MB (mungkin "
                                             "tanda petiknya tidak ditutup).")
                                  .arg(shown_)
                                  .arg(row_.number + 1));
        }
        field_ += c;
        fieldStarted_ = true;
    }
    void endField() {
        const std::size_t start = texts_.size();
        const std::string_view field(field_);
        // The texts of a record lie end to end in one string. Only offsets are noted, because a
        // later append may move the string and leave views dangling.
        texts_.append(guardedFormula(field) ? field.substr(1) : field);
        bounds_.emplace_back(start, texts_.size() - start);
        field_.clear();
        fieldStarted_ = false;
        quoted_ = false;
        afterQuote_ = false;
        fields_.push_back(0);
    }
    bool endRecord() {
        endField();
        // Counts records, blank ones too, and not lines of the file: a line break inside quotes
        // does not add to it.
        ++row_.number;
        row_.cells.resize(bounds_.size());
        bool empty = true;
        for (std::size_t i = 0; i < bounds_.size(); ++i) {
            const std::string_view text = std::string_view(texts_).substr(bounds_[i].first, bounds_[i].second);
            row_.cells[i] = SheetCell{text.empty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text, text, 0};
            empty = empty && text.empty();
        }
        // A record of nothing but empty fields is not handed over, yet it has its number. The
        // cells are views into texts_, so a handler must copy what it wants to keep.
        const bool more = empty || handle_(row_);
        texts_.clear();
        bounds_.clear();
        fields_.clear();
        return more;
    }

    char separator_;
    const QString& shown_;
    const SpreadsheetFile::RowHandler& handle_;
    SheetRow row_;
    std::string field_;
    std::string texts_;
    std::vector<std::pair<std::size_t, std::size_t>> bounds_;
    std::vector<char> fields_;
    bool quoted_ = false;
    bool afterQuote_ = false;
    bool fieldStarted_ = false;
    bool pendingCarriageReturn_ = false;
};

// The separator of the header line: the one of ';', ',' and tab that occurs most outside quotes
// (';' when none does, a file of one column).
char separatorOf(std::string_view firstLine) {
    int semicolons = 0;
    int commas = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : firstLine) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    // A tab must beat both others outright. Between comma and semicolon a tie goes to the
    // semicolon.
    if (tabs > semicolons && tabs > commas)
        return '\t';
    return commas > semicolons ? ',' : ';';
}
} // namespace

CsvReader::CsvReader(const QString& path) : path_(path), shown_(shownPath(path)) {
    Utf8Check check;
    bool valid = true;
    bool first = true;
    std::string head;
    readAll([&](std::string_view piece) {
        if (first) {
            first = false;
            if (piece.substr(0, 3) == "\xEF\xBB\xBF") {
                byteOrderMark_ = true;
                piece.remove_prefix(3);
            }
        }
        if (head.size() < 65536)
            head.append(piece.substr(0, 65536 - head.size()));
        valid = valid && check.add(piece);
        return valid;
    });
    // A byte order mark decides alone; without it the file must be valid to its last byte, and one
    // bad sequence makes all of it Windows-1252.
    encoding_ = (byteOrderMark_ || (valid && check.complete())) ? Encoding::Utf8 : Encoding::Windows1252;
    // The header line: up to the first line break outside quotes.
    bool quoted = false;
    std::size_t end = 0;
    // Works on the raw bytes before any conversion: quotes, separators and line breaks are ASCII,
    // the same in both encodings.
    while (end < head.size() && (quoted || (head[end] != '\n' && head[end] != '\r'))) {
        if (head[end] == '"')
            quoted = !quoted;
        ++end;
    }
    separator_ = separatorOf(std::string_view(head).substr(0, end));
}

QStringList CsvReader::sheetNames() const {
    return {QFileInfo(path_).completeBaseName()};
}

void CsvReader::readAll(const std::function<bool(std::string_view)>& piece) const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        const bool missing = !file.exists();
        throw ImportError(QStringLiteral("Berkas %1 tidak dapat dibuka: %2.")
                              .arg(shown_, missing ? QStringLiteral("berkas itu tidak ada")
                                                   : QStringLiteral("tidak ada izin membacanya")));
    }
    std::string buffer(pieceSize, '\0');
    for (;;) {
        const qint64 count = file.read(buffer.data(), qint64(buffer.size()));
        if (count < 0)
            throw ImportError(QStringLiteral("Berkas %1 tidak dapat dibaca sampai habis.").arg(shown_));
        // The view lies in a buffer that the next read overwrites. An empty file ends here without
        // a single call.
        if (count == 0 || !piece(std::string_view(buffer.data(), std::size_t(count))))
            return;
    }
}

void CsvReader::readRows(int, const RowHandler& handle, const Progress& progress) const {
    CsvParser parser(separator_, shown_, handle);
    const qint64 size = std::max<qint64>(1, QFileInfo(path_).size());
    qint64 read = 0;
    bool first = true;
    bool more = true;
    std::string converted;
    readAll([&](std::string_view piece) {
        read += qint64(piece.size());
        if (first) {
            first = false;
            if (byteOrderMark_)
                piece.remove_prefix(3);
        }
        if (encoding_ == Encoding::Windows1252) {
            converted.clear();
            appendWindows1252(converted, piece);
            piece = converted;
        }
        more = parser.add(piece);
        if (more && progress && !progress(int(std::min<qint64>(999, read * 1000 / size))))
            throw ImportCancelled();
        return more;
    });
    // A handler that stopped must not be given the last record as well.
    if (more)
        parser.finish();
    if (progress)
        progress(1000);
}
