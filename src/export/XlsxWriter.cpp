/*
 * Builds an Excel workbook from export tables and writes it as a series of ZIP entries to a stream
 * the caller supplies. The constructor settles the sheet names and the row total; write() then
 * emits the fixed parts, the workbook with its relations and styles, and finally one worksheet per
 * table. SheetMarkup turns a table's records into XML in a buffer that it hands on in chunks, so a
 * sheet is never held whole in memory. Sheet numbers, relation ids and style indexes are spelled
 * out separately in several parts and must stay in step. A cancelled export or an overlong text
 * leaves by exception, with the current entry still open.
 */
#include "XlsxWriter.h"

#include "ExportCells.h"
#include "ExportError.h"
#include "ZipStream.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {
// Rows between two progress calls. The count runs on across sheets, so a call need not fall on a
// sheet's first row.
constexpr qint64 progressEvery = 1024;
// Records read per column to judge its width; longer values further down do not widen it.
constexpr int sampledRows = 200;
// A sheet's markup goes to the compressor in pieces of about this size.
constexpr std::size_t chunkSize = std::size_t(64) * 1024;

// Precedes every part, so the content strings below start directly at their root element.
constexpr const char* xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* relationshipNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The cell styles of xl/styles.xml, by their place in its cellXfs.
enum Style { plainStyle = 0, headerStyle, dateStyle, dateTimeStyle, integerStyle, percentStyle };

// Excel's rules for sheet names: at most 31 characters, none of []:*?/\, no apostrophe at either
// end, and each name once in a workbook (letter case aside).
QString sheetName(const QString& wanted, QSet<QString>& used) {
    // Forbidden characters are dropped rather than replaced: "Nilai/Mei" becomes "NilaiMei".
    QString name = wanted;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.remove(c);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // Trimming comes before the cut, so outer blanks do not use up any of the 31 characters.
    name = name.trimmed().left(31);
    if (name.isEmpty())
        name = QStringLiteral("Data");
    QString unique = name;
    // Numbering starts at 2 and goes on until the lower-case form is free: a second "Peserta"
    // becomes "Peserta (2)", a third "Peserta (3)".
    for (int n = 2; used.contains(unique.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The base gives way to the suffix, not the other way round. A 31-character name keeps its
        // first 27 characters before " (2)", which takes four, so the result is 31 again.
        unique = name.left(31 - suffix.size()) + suffix;
    }
    // Kept in lower case, since Excel takes "Data" and "DATA" for the same name; the returned name
    // keeps its own case.
    used.insert(unique.toLower());
    return unique;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "é" with its two bytes is
// one character. Good enough for widths; the cell limit needs excelCharacters.
int characters(std::string_view utf8) {
    return int(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// What Excel counts in a cell: UTF-16 units, so a character beyond the BMP counts twice.
qint64 excelCharacters(std::string_view utf8) {
    qint64 units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte that starts a character adds one. A lead byte from 0xF0 on opens a four-byte
        // sequence, which is a surrogate pair in UTF-16, and the next line adds its second unit:
        // F0 9F 98 80 gives 2.
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Widths in characters from the header and the first records, so that opening costs the same for any size.
double columnWidth(const ExportTable& table, int column) {
    const ExportColumn& info = table.columns()[column];
    int widest = int(info.name.size()) + 3; // room for the filter button
    switch (info.kind) {
    case ExportKind::Date:
        // Ten characters of dd/mm/yyyy and one to spare.
        widest = std::max(widest, 11);
        break;
    case ExportKind::Verdict:
        // "TIDAK LULUS", the longer of the two words cell() writes, has 11 characters; two more
        // are left as margin.
        widest = std::max(widest, 13);
        break;
    case ExportKind::Integer:
        // A count of up to 9,999,999 shown whole ("9.999.999"): a number wider than its column shows as ####.
        widest = std::max(widest, 10);
        break;
    case ExportKind::Percent:
    case ExportKind::YesNo:
        widest = std::max(widest, 8);
        break;
    case ExportKind::Text:
        break;
    }
    const qint64 rows = std::min<qint64>(table.rowCount(), sampledRows);
    for (qint64 row = 0; row < rows; ++row) {
        const auto value = table.value(row, column);
        if (!value)
            continue;
        if (info.kind == ExportKind::Date) {
            const auto date = ExportCells::parseStoredDate(*value);
            // A date with a time needs the 19 characters of dd/mm/yyyy hh:mm:ss. A value that does
            // not parse is written as text by cell(), so it is measured as text.
            widest = std::max(widest, date ? (date->hasTime() ? 19 : 11) : characters(*value) + 1);
        } else if (info.kind == ExportKind::Text) {
            widest = std::max(widest, characters(*value) + 1);
        }
    }
    // One long text must not push the other columns off the screen; what goes beyond 60 is still
    // in the cell, just not shown whole.
    return std::min(widest, 60);
}

// Column letters: A..Z, AA..
std::string columnName(int column) {
    std::string name;
    // Base 26 without a zero digit, hence the n - 1 at each step. Column 25 gives Z; column 26 has
    // n = 27, which yields A, then n = 1, which yields A again: AA.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// 24 characters hold any 64-bit integer with its sign (20 at most), so the conversion cannot run
// out of room and its error code is not looked at. to_chars also ignores the locale, so no
// grouping marks get into the markup.
void appendNumber(std::string& out, qint64 value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// The decimal mark is a point whatever the locale, as the file format requires; a comma would make
// the value unreadable. The shortest form of a double fits well within 32 characters.
void appendNumber(std::string& out, double value) {
    std::array<char, 32> digits{};
    // The shortest form that reads back as the same double.
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// Markup characters as entities, for attributes and text alike.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// Always four upper-case digits, taken from the highest nibble down: a carriage return (0x0D)
// becomes _x000D_. Codes above 0xFFFF would lose their upper bits.
void appendHexEscape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(code >> shift) & 0xF];
    out += '_';
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Bytes of a cell text that need more than copying.
constexpr std::array<bool, 256> specialBytes = [] {
    std::array<bool, 256> special{};
    // Tab and line feed are the control characters that can stand in XML text as they are. The
    // carriage return stays special, because a parser would normalise it away.
    for (int c = 0; c < 0x20; ++c)
        special[c] = c != '\t' && c != '\n';
    // The underscore may open something that looks like an escape, and 0xEF is the first UTF-8
    // byte of U+FFFE and U+FFFF. Both are only candidates; appendCellText looks at the bytes after
    // them to decide.
    for (const int c : {int('&'), int('<'), int('>'), int('"'), int('_'), 0xEF})
        special[c] = true;
    return special;
}();

// A cell's text as Excel writes it: markup escaped; the characters XML cannot carry (control
// characters, and a carriage return, which XML readers turn into a line feed) as _xHHHH_; and a
// literal _xHHHH_ with its underscore as _x005F_, so that every text reads back exactly.
void appendCellText(std::string& out, std::string_view text) {
    const auto plain =
        std::find_if(text.begin(), text.end(), [](char c) { return specialBytes[static_cast<unsigned char>(c)]; });
    // Most texts need no change, and these are copied in one go. Otherwise the part before the
    // first special byte is copied whole and the loop takes over from there.
    if (plain == text.end()) {
        out.append(text);
        return;
    }
    out.append(text.begin(), plain);
    for (std::size_t i = std::size_t(plain - text.begin()); i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (!specialBytes[byte]) {
            out += c;
        } else if (byte < 0x20) {
            appendHexEscape(out, byte);
        } else if (c == '_') {
            // The length test comes first, so the six lookups after it stay inside the text. A
            // stored "_x000D_" goes out as "_x005F_x000D_", which reads back as the seven
            // characters it was; an underscore in "nama_file" is not followed by that pattern and
            // stays as it is.
            const bool looksEscaped = i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) &&
                                      isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) &&
                                      text[i + 6] == '_';
            out += looksEscaped ? "_x005F_" : "_";
        } else if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE and U+FFFF are not XML characters either.
            appendHexEscape(out, 0xFFC0u | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
            // Skips the two continuation bytes; the loop's own step passes the first one.
            i += 2;
        } else {
            // Also takes a 0xEF that starts some other character. It is copied unchanged, and its
            // continuation bytes follow as ordinary bytes.
            appendEscaped(out, std::string_view(&c, 1));
        }
    }
}

// Tells whether the text needs xml:space="preserve", without which blanks at either end may be
// dropped when the file is read.
bool hasOuterSpace(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day) {
    // The year is made to begin in March, so the leap day is its last day and the month lengths
    // follow one regular pattern, which the 153 / 5 expression sums up. January and February
    // therefore belong to the year before.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 days make up a 400-year era, and 719468 moves the zero to 1970-01-01. For that day
    // the year becomes 1969: era 4, year 369 of the era, day 306 of the year; 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + qint64(dayOfEra) - 719468;
}

// Excel's serial number of a day from 1900-01-01 on (the 1900 date system): 1 is 1900-01-01, and
// Excel counts a 29 February 1900 that never was, so from March 1900 on the days are one more.
double excelSerial(const ExportCells::DateTime& date) {
    static const qint64 dayZero = daysFromCivil(1899, 12, 30);
    static const qint64 march1900 = daysFromCivil(1900, 3, 1);
    const qint64 days = daysFromCivil(date.year, date.month, date.day);
    // Counting from 1899-12-30 already includes the day that never was, so earlier dates give one
    // back: 1900-01-01 is 2 - 1 = 1, 1900-02-28 is 59, and 1900-03-01 is 61. Serial 60 is never
    // produced. Years before 1900 are kept away by cell().
    const qint64 serial = days - dayZero - (days < march1900 ? 1 : 0);
    // The time of day is the fraction of a day: 18:00 is 64800 / 86400 = 0.75.
    return double(serial) + double(date.hour * 3600 + date.minute * 60 + date.second) / 86400.0;
}

// A1:K4: the header and every record.
std::string usedRange(const ExportTable& table) {
    if (table.columns().empty())
        return "A1";
    std::string range = "A1:" + columnName(int(table.columns().size()) - 1);
    appendNumber(range, table.rowCount() + 1);
    return range;
}

std::string fromQString(const QString& text) {
    return text.toStdString();
}

// The markup of one sheet, made row by row and handed to the ZIP stream a chunk at a time.
class SheetMarkup {
public:
    SheetMarkup(ZipStream& zip, const ExportTable& table) : zip_(zip), table_(table) {
        for (int c = 0; c < int(table.columns().size()); ++c)
            letters_.push_back(columnName(c));
        // A chunk is flushed only after the row that fills it, so the spare half takes that last
        // row without a new allocation in the usual case.
        out_.reserve(2 * chunkSize);
    }

    void begin(bool selected) {
        const auto& columns = table_.columns();
        const std::string range = usedRange(table_);
        out_ += xmlDeclaration;
        out_ += "<worksheet xmlns=\"";
        out_ += mainNamespace;
        out_ += "\" xmlns:r=\"";
        out_ += relationshipNamespace;
        // The range is stated before any row is written, so the table's row count must not change
        // while the sheet is being made.
        out_ += "\"><dimension ref=\"";
        out_ += range;
        out_ += "\"/><sheetViews><sheetView ";
        if (selected)
            out_ += "tabSelected=\"1\" ";
        // Freezes the header row: one row is split off, and the scrolling pane starts at A2.
        out_ += "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView>"
                "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        // The format fixes the order of a worksheet's elements: the columns come before sheetData,
        // the filter and margins after it.
        if (!columns.empty()) {
            out_ += "<cols>";
            for (int c = 0; c < int(columns.size()); ++c) {
                // Excel's stored width: characters of its default font plus padding, in 1/256 steps.
                const double width = std::floor((columnWidth(table_, c) * 7 + 5) / 7 * 256) / 256;
                out_ += "<col min=\"";
                appendNumber(out_, qint64(c) + 1);
                out_ += "\" max=\"";
                appendNumber(out_, qint64(c) + 1);
                out_ += "\" width=\"";
                appendNumber(out_, width);
                out_ += "\" customWidth=\"1\"/>";
            }
            out_ += "</cols>";
        }
        out_ += "<sheetData><row r=\"1\">";
        nextColumn_ = 0;
        for (int c = 0; c < int(columns.size()); ++c)
            text(c, fromQString(columns[c].name), headerStyle);
        out_ += "</row>";
    }

    void row(qint64 record) {
        rowNumber_.clear();
        // Record 0 is row 2, below the header. The text is built once here and reused in the
        // reference of each cell of the row.
        appendNumber(rowNumber_, record + 2);
        out_ += "<row r=\"";
        out_ += rowNumber_;
        out_ += "\">";
        nextColumn_ = 0;
        const auto& columns = table_.columns();
        for (int c = 0; c < int(columns.size()); ++c) {
            const auto stored = table_.value(record, c);
            if (stored)
                cell(c, columns[c].kind, *stored, record); // NULL: no cell at all
        }
        out_ += "</row>";
        // Tested only between rows, so memory is bounded by a chunk and the longest single row.
        if (out_.size() >= chunkSize)
            flush();
    }

    // Must run before the ZIP entry is closed: its flush hands over the rows still waiting in the
    // buffer along with the closing tags.
    void end() {
        out_ += "</sheetData>";
        if (!table_.columns().empty()) {
            out_ += "<autoFilter ref=\"";
            out_ += usedRange(table_);
            out_ += "\"/>";
        }
        out_ += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                "footer=\"0.3\"/></worksheet>";
        flush();
    }

private:
    void flush() {
        zip_.write(out_);
        // Clearing keeps the capacity, so later chunks reuse the same memory.
        out_.clear();
    }

    // Every cell carries its reference: the format lets a cell right after the previous one leave it
    // out, but some readers (older importers, scripts) then put it in the wrong column.
    void startCell(int column, int style, const char* type) {
        out_ += "<c r=\"";
        out_ += letters_[std::size_t(column)];
        // rowNumber_ is still empty while begin() writes the header, and that stands for row 1.
        out_ += rowNumber_.empty() ? std::string_view("1") : std::string_view(rowNumber_);
        out_ += '"';
        nextColumn_ = column + 1;
        // Index 0 is what a cell without the attribute has, so plain cells leave it out and the
        // markup stays smaller.
        if (style != plainStyle) {
            out_ += " s=\"";
            // One digit is enough because the Style values run from 0 to 5; a tenth style is the
            // last that this can write.
            out_ += char('0' + style);
            out_ += '"';
        }
        if (type) {
            out_ += " t=\"";
            out_ += type;
            out_ += '"';
        }
        out_ += '>';
    }

    void text(int column, std::string_view stored, int style = plainStyle, qint64 record = -1) {
        // A header with an empty name is still written, since its style draws the line below it.
        if (stored.empty() && style == plainStyle)
            return; // an empty text is an empty cell, as Excel keeps it
        const std::string_view valid = ExportCells::validUtf8(stored, scratch_);
        // A text never has more UTF-16 units than UTF-8 bytes, so the byte count alone clears
        // nearly every cell, and only long ones are counted in full.
        if (qint64(valid.size()) > SpreadsheetExport::maxXlsxCellCharacters &&
            excelCharacters(valid) > SpreadsheetExport::maxXlsxCellCharacters)
            refuseLongText(column, record);
        // The text stands in the cell itself rather than in a shared table, which would have to be
        // gathered over all rows before it could be written.
        startCell(column, style, "inlineStr");
        out_ += hasOuterSpace(valid) ? "<is><t xml:space=\"preserve\">" : "<is><t>";
        appendCellText(out_, valid);
        out_ += "</t></is></c>";
    }

    void number(int column, double value, int style) {
        startCell(column, style, nullptr);
        out_ += "<v>";
        appendNumber(out_, value);
        out_ += "</v></c>";
    }

    // Picks the cell's form by the column's kind. A value that cannot be read as its kind is
    // written as the stored text, so a bad date or number is neither lost nor fatal.
    void cell(int column, ExportKind kind, std::string_view stored, qint64 record) {
        switch (kind) {
        case ExportKind::Text:
            return text(column, stored, plainStyle, record);
        case ExportKind::Date: {
            const auto date = ExportCells::parseStoredDate(stored);
            if (!date)
                return text(column, stored, plainStyle, record); // not a date: as it stands
            if (date->year < 1900) {
                // Before Excel's first day: the date as the grid shows it, as text.
                dateText_.clear();
                ExportCells::appendDisplayDate(dateText_, *date);
                return text(column, dateText_, plainStyle, record);
            }
            return number(column, excelSerial(*date), date->hasTime() ? dateTimeStyle : dateStyle);
        }
        case ExportKind::Verdict:
            return text(column, ExportCells::parseStoredBoolean(stored) ? "LULUS" : "TIDAK LULUS");
        case ExportKind::YesNo:
            return text(column, ExportCells::parseStoredBoolean(stored) ? "Ya" : "Tidak");
        case ExportKind::Integer:
        case ExportKind::Percent: {
            const std::optional<double> value = ExportCells::parseCNumber(stored);
            if (!value)
                return text(column, stored, plainStyle, record);
            // A percentage is stored as the fraction it is and only its format multiplies by 100:
            // 0.85 shows as 85.0%.
            return number(column, *value, kind == ExportKind::Percent ? percentStyle : integerStyle);
        }
        }
    }

    // Stops the export instead of cutting the text short. The number in the message counts records
    // from 1 and not sheet rows, so the first record is 1 although it stands in row 2.
    [[noreturn]] void refuseLongText(int column, qint64 record) const {
        throw ExportError(QStringLiteral("Isi %1 pada data ke-%2 lebih dari %3 karakter, batas satu sel Excel, "
                                         "jadi berkas Excel tidak dibuat. Ekspor ke CSV untuk menyimpan isi "
                                         "selengkapnya.")
                              .arg(table_.columns()[std::size_t(column)].name)
                              .arg(record + 1)
                              .arg(QLocale(QLocale::Indonesian).toString(SpreadsheetExport::maxXlsxCellCharacters)));
    }

    ZipStream& zip_;
    const ExportTable& table_;
    // The column letters, made once, since each cell of each row needs them.
    std::vector<std::string> letters_;
    std::string rowNumber_;
    int nextColumn_ = 0;
    std::string out_;
    std::string scratch_;
    // Kept apart from scratch_, because text() receives this string as its input while it passes
    // scratch_ to validUtf8 as working space.
    std::string dateText_;
};

// A sheet's name in a formula: always quoted, an apostrophe doubled.
std::string quotedSheetName(const std::string& name) {
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// $A$1:$K$4 for A1:K4.
std::string absoluteRange(const std::string& range) {
    std::string absolute;
    bool inLetters = false;
    for (const char c : range) {
        const bool letter = c >= 'A' && c <= 'Z';
        // A dollar goes in wherever letters change to digits or back. The colon counts as a
        // non-letter, so the column after it gets its own dollar; a lone A1 becomes $A$1.
        if (letter != inLetters && c != ':')
            absolute += '$';
        absolute += c;
        inLetters = letter;
    }
    return absolute;
}

// The entry point of the package: its targets must match the entry names that write() gives to
// these three parts.
constexpr const char* rootRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "extended-properties\" Target=\"docProps/app.xml\"/>"
    "</Relationships>";

constexpr const char* applicationProperties =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<Application>DIKLAT</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
    "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
    "<AppVersion>12.0000</AppVersion></Properties>";

// Fonts: the default and its bold; borders: none and a thin line below (the header's); the
// number formats of dates, whole numbers and percentages. The order of cellXfs is Style's.
constexpr const char* styles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"4\">"
    "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"dd/mm/yyyy hh:mm:ss\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"#,##0\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"0.0%\"/>"
    "</numFmts>"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>"
    "<font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "<scheme val=\"minor\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"167\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
    "defaultPivotStyle=\"PivotStyleLight16\"/>"
    "</styleSheet>";

std::string coreProperties() {
    // Taken in UTC because the format ends in a literal Z. One reading serves both fields, so
    // created and modified are equal.
    const std::string now =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    return "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator>DIKLAT</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
}
} // namespace

XlsxWriter::XlsxWriter(ZipStream& zip, const std::vector<const ExportTable*>& sheets) : zip_(zip), sheets_(sheets) {
    // Shared by all the tables, so that equal names are told apart across the whole workbook.
    // names_ gets one entry per table in the same order, and workbook() relies on the matching
    // index.
    QSet<QString> used;
    for (const ExportTable* table : sheets) {
        names_.push_back(sheetName(table->name(), used).toStdString());
        total_ += table->rowCount();
    }
    ++total_; // the parts after the last row
}

void XlsxWriter::write(const SpreadsheetExport::Progress& progress) {
    // Each name here is also referred to by contentTypes() or by one of the relation parts; a
    // renamed entry has to be changed there too, or Excel reports the file as damaged.
    writePart("[Content_Types].xml", contentTypes());
    writePart("_rels/.rels", rootRelations);
    writePart("docProps/app.xml", applicationProperties);
    writePart("docProps/core.xml", coreProperties());
    writePart("xl/workbook.xml", workbook());
    writePart("xl/_rels/workbook.xml.rels", workbookRelations());
    writePart("xl/styles.xml", styles);
    for (std::size_t index = 0; index < sheets_.size(); ++index)
        writeSheet(index, progress);
    // Reports the count after the last row and gives a last chance to cancel, which also covers
    // workbooks with no rows.
    if (progress && !progress(done_, total_))
        throw ExportCancelled();
}

void XlsxWriter::writePart(const char* name, const std::string& content) {
    zip_.beginEntry(name);
    zip_.write(xmlDeclaration);
    zip_.write(content);
    zip_.endEntry();
}

void XlsxWriter::writeSheet(std::size_t index, const SpreadsheetExport::Progress& progress) {
    const ExportTable& table = *sheets_[index];
    // Sheets are numbered from 1 in entry names; contentTypes() and workbookRelations() build the
    // same names from the same index.
    zip_.beginEntry("xl/worksheets/sheet" + std::to_string(index + 1) + ".xml");
    SheetMarkup markup(zip_, table);
    // Only the first sheet is marked as selected; several selected tabs would open as a group,
    // where an edit goes to all of them.
    markup.begin(index == 0);
    const qint64 count = table.rowCount();
    for (qint64 row = 0; row < count; ++row, ++done_) {
        // An empty callback is skipped. Otherwise it is asked before rows 0, 1024, 2048 and so on
        // of the running count, and false ends the export.
        if (progress && done_ % progressEvery == 0 && !progress(done_, total_))
            throw ExportCancelled();
        markup.row(row);
    }
    markup.end();
    zip_.endEntry();
}

std::string XlsxWriter::contentTypes() const {
    std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (std::size_t index = 0; index < sheets_.size(); ++index) {
        // A sheet without an entry of its own would fall under the plain XML default above and not
        // be recognised as a worksheet.
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(index + 1) +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    return types + "</Types>";
}

std::string XlsxWriter::workbook() const {
    std::string book = std::string("<workbook xmlns=\"") + mainNamespace + "\" xmlns:r=\"" + relationshipNamespace +
                       "\"><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" "
                       "windowHeight=\"9660\"/></bookViews><sheets>";
    for (std::size_t index = 0; index < sheets_.size(); ++index) {
        const std::string number = std::to_string(index + 1);
        book += "<sheet name=\"";
        appendEscaped(book, names_[index]);
        // The r:id is the link to the sheet's file: rId1 leads through workbookRelations() to
        // worksheets/sheet1.xml. The sheetId merely has to be unique and uses the same number.
        book.append("\" sheetId=\"").append(number).append("\" r:id=\"rId").append(number).append("\"/>");
    }
    book += "</sheets>";
    // Excel's own name for each sheet's filter range, hidden from the clerk's list of names.
    std::string names;
    for (std::size_t index = 0; index < sheets_.size(); ++index) {
        if (sheets_[index]->columns().empty())
            continue;
        const std::string range = usedRange(*sheets_[index]);
        // localSheetId is the sheet's position counted from 0, unlike the sheetId above, which
        // starts at 1.
        names +=
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(index) + "\" hidden=\"1\">";
        // Quoted for the formula first and escaped for XML after that, giving for example
        // 'Peserta'!$A$1:$K$4.
        appendEscaped(names, quotedSheetName(names_[index]) + "!" + absoluteRange(range));
        names += "</definedName>";
    }
    if (!names.empty())
        book += "<definedNames>" + names + "</definedNames>";
    return book + "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
}

std::string XlsxWriter::workbookRelations() const {
    std::string relations = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t index = 0; index < sheets_.size(); ++index) {
        const std::string number = std::to_string(index + 1);
        relations.append("<Relationship Id=\"rId")
            .append(number)
            .append("\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet")
            .append(number)
            .append(".xml\"/>");
    }
    // The styles take the first id after the sheets, so it cannot clash with theirs: with two
    // sheets it is rId3.
    relations += "<Relationship Id=\"rId" + std::to_string(sheets_.size() + 1) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                 "Target=\"styles.xml\"/>";
    return relations + "</Relationships>";
}
