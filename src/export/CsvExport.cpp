#include "ExportCells.h"
#include "ExportError.h"
#include "SpreadsheetExport.h"
#include "StagedFile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SpreadsheetExport {

namespace {
constexpr std::size_t flushAt = std::size_t{1} << 20;
constexpr qint64 progressEvery = 4096;

// A spreadsheet runs a field starting with one of these as a formula (=HYPERLINK(...), +cmd|...).
// A lone character cannot make one, and a lone "-" is how offices write "none".
bool looksLikeFormula(std::string_view text) {
    if (text.size() < 2)
        return false;
    switch (text.front()) {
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

// Whether a field holds a character that needs quoting: one look-up a byte (find_first_of would
// search the set of four for every byte, a fifth of a whole export's time).
bool needsQuotes(std::string_view text) {
    for (const char c : text) {
        if (c == ';' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// Sixteen bytes looked at together (SSE2 on x86-64, NEON on ARM, plain code elsewhere).
using Block = signed char __attribute__((vector_size(16)));

// Whether sixteen bytes are all ASCII and none of them needs quoting.
bool plainBlock(const char* bytes) {
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    const Block zero = {};
    const Block found = (block < zero) | (block == zero + ';') | (block == zero + '"') | (block == zero + '\r') |
                        (block == zero + '\n');
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Whether a text goes into the file as it stands: ASCII (so valid UTF-8), nothing to quote. Most
// stored texts are; this one pass then stands for the UTF-8 check and the search for quotes.
bool plainAscii(std::string_view text) {
    const std::size_t n = text.size();
    if (n < sizeof(Block)) {
        // Padded with NUL bytes, which pass.
        char padded[sizeof(Block)] = {};
        std::memcpy(padded, text.data(), n);
        return plainBlock(padded);
    }
    for (std::size_t i = 0; i + sizeof(Block) <= n; i += sizeof(Block)) {
        if (!plainBlock(text.data() + i))
            return false;
    }
    // The last bytes, in a block that overlaps the one before.
    return plainBlock(text.data() + n - sizeof(Block));
}

void appendField(std::string& out, std::string_view text) {
    const bool quoted = needsQuotes(text);
    if (!quoted) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendText(std::string& out, std::string_view stored, std::string& scratch) {
    if (!looksLikeFormula(stored) && plainAscii(stored)) {
        out.append(stored);
        return;
    }
    const std::string_view text = ExportCells::validUtf8(stored, scratch);
    if (looksLikeFormula(text)) {
        std::string guarded;
        guarded.reserve(text.size() + 1);
        guarded += '\'';
        guarded.append(text);
        appendField(out, guarded);
    } else {
        appendField(out, text);
    }
}

void appendCell(std::string& out, ExportKind kind, const ExportTable::Row& row, int column, std::string& scratch) {
    switch (kind) {
    case ExportKind::Text:
    case ExportKind::Date:
        break;
    case ExportKind::Verdict:
    case ExportKind::YesNo:
    case ExportKind::Integer:
    case ExportKind::Percent:
        // NULL is an empty field, told apart from what an empty text would say ("TIDAK LULUS", "0,0%").
        if (row.isNull(column))
            return;
        break;
    }
    const std::string_view stored = row.text(column);
    switch (kind) {
    case ExportKind::Text:
        // NULL and an empty text are both an empty field.
        if (!stored.empty())
            appendText(out, stored, scratch);
        return;
    case ExportKind::Date:
        if (stored.empty())
            return;
        if (const auto date = ExportCells::parseStoredDate(stored))
            return ExportCells::appendDisplayDate(out, *date);
        // Not a date: written as it stands, like any text.
        return appendText(out, stored, scratch);
    case ExportKind::Verdict:
        out += ExportCells::parseStoredBoolean(stored) ? "LULUS" : "TIDAK LULUS";
        return;
    case ExportKind::YesNo:
        out += ExportCells::parseStoredBoolean(stored) ? "Ya" : "Tidak";
        return;
    case ExportKind::Integer:
        return appendField(out, stored);
    case ExportKind::Percent: {
        const std::optional<double> share = ExportCells::parseCNumber(stored);
        if (!share)
            return appendText(out, stored, scratch);
        out += QLocale(QLocale::Indonesian).toString(*share * 100, 'f', 1).toStdString();
        out += '%';
        return;
    }
    }
}

// A record as it stands, in one go: each field as stored (dates in their display form) between
// separators, then one look over the record's bytes for anything that needs more than that (a byte
// that is not ASCII, so the UTF-8 check; a character to quote). False, with nothing written, when
// it found one or a field looks like a formula: that record is then written field by field.
class PlainRecord {
public:
    explicit PlainRecord(const std::vector<ExportColumn>& columns) : columns_(columns) {
        separators_.reserve(columns.size());
    }

    bool append(std::string& out, const ExportTable::Row& row) {
        const std::size_t start = out.size();
        separators_.clear();
        for (int c = 0; c < int(columns_.size()); ++c) {
            if (c > 0) {
                // A NUL stands in for the separator while the record is looked over.
                separators_.push_back(out.size());
                out += '\0';
            }
            if (!appendField(out, columns_[size_t(c)].kind, row, c)) {
                out.resize(start);
                return false;
            }
        }
        if (!plainAscii(std::string_view(out).substr(start))) {
            out.resize(start);
            return false;
        }
        for (const std::size_t at : separators_)
            out[at] = ';';
        return true;
    }

private:
    static bool appendField(std::string& out, ExportKind kind, const ExportTable::Row& row, int column) {
        switch (kind) {
        case ExportKind::Text:
        case ExportKind::Integer:
            break;
        case ExportKind::Date: {
            const std::string_view stored = row.text(column);
            if (stored.empty())
                return true;
            if (const auto date = ExportCells::parseStoredDate(stored)) {
                ExportCells::appendDisplayDate(out, *date);
                return true;
            }
            break;
        }
        case ExportKind::Verdict:
        case ExportKind::YesNo:
        case ExportKind::Percent: {
            // Words and numbers of the program's own, never a character to quote.
            std::string unused;
            appendCell(out, kind, row, column, unused);
            return true;
        }
        }
        const std::string_view stored = row.text(column);
        if (looksLikeFormula(stored))
            return false;
        out.append(stored);
        return true;
    }

    const std::vector<ExportColumn>& columns_;
    std::vector<std::size_t> separators_;
};

class CsvFile {
public:
    CsvFile(const QString& path, StagedFile& staged) : staged_(staged), file_(path) {
        // Unbuffered because buffer_ already gathers the writes; a failure then shows in write()
        // itself.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw ExportError(staged_.failure(errno ? errno : EACCES));
        // The size is checked only between rows, so the extra room takes the row that crosses the
        // mark. A longer row just makes the string grow.
        buffer_.reserve(flushAt + 4096);
    }
    std::string& buffer() { return buffer_; }
    void flushIfFull() {
        if (buffer_.size() >= flushAt)
            flush();
    }
    void flush() {
        const char* data = buffer_.data();
        qint64 left = qint64(buffer_.size());
        while (left > 0) {
            // Cleared so that an older error is not reported as this one. A write may also take
            // only part of the data, hence the loop.
            errno = 0;
            const qint64 written = file_.write(data, left);
            if (written <= 0)
                throw ExportError(staged_.failure(errno ? errno : ENOSPC));
            data += written;
            left -= written;
        }
        buffer_.clear();
    }
    void close() {
        flush();
        file_.close();
    }

private:
    StagedFile& staged_;
    QFile file_;
    std::string buffer_;
};
} // namespace

void writeCsv(const QString& path, const ExportTable& table, const Progress& progress) {
    StagedFile staged(path);
    CsvFile file(staged.temporaryPath(), staged);
    std::string& out = file.buffer();
    std::string scratch;
    out += "\xEF\xBB\xBF";
    const auto& columns = table.columns();
    const int columnCount = int(columns.size());
    for (int c = 0; c < columnCount; ++c) {
        if (c > 0)
            out += ';';
        appendField(out, columns[c].name.toStdString());
    }
    out += "\r\n";
    const qint64 rows = table.rowCount();
    qint64 row = 0;
    // In one pass, each record as the table hands it over.
    PlainRecord plain(columns);
    table.forEachRow(0, [&](const ExportTable::Row& record) {
        if (!plain.append(out, record)) {
            for (int c = 0; c < columnCount; ++c) {
                if (c > 0)
                    out += ';';
                appendCell(out, columns[c].kind, record, c, scratch);
            }
        }
        out += "\r\n";
        file.flushIfFull();
        if (progress && row % progressEvery == 0 && !progress(row, rows))
            throw ExportCancelled();
        ++row;
    });
    file.close();
    staged.commit();
    if (progress)
        progress(rows, rows);
}

struct CsvStream::Open {
    StagedFile staged;
    CsvFile file;
    std::vector<ExportColumn> columns;
    std::string scratch;

    Open(const QString& path, std::vector<ExportColumn> named)
        : staged(path), file(staged.temporaryPath(), staged), columns(std::move(named)) {}
};

CsvStream::CsvStream(const QString& path, std::vector<ExportColumn> columns)
    : open_(std::make_unique<Open>(path, std::move(columns))) {
    std::string& out = open_->file.buffer();
    out += "\xEF\xBB\xBF";
    for (size_t c = 0; c < open_->columns.size(); ++c) {
        if (c > 0)
            out += ';';
        appendField(out, open_->columns[c].name.toStdString());
    }
    out += "\r\n";
}

CsvStream::~CsvStream() = default;

namespace {
// The values of one record as a row: nullopt is NULL.
class ValuesRow : public ExportTable::Row {
public:
    explicit ValuesRow(const std::vector<std::optional<std::string_view>>& values) : values_(values) {}
    bool isNull(int column) const override {
        return static_cast<size_t>(column) >= values_.size() || !values_[static_cast<size_t>(column)];
    }
    std::string_view text(int column) const override {
        return isNull(column) ? std::string_view() : *values_[static_cast<size_t>(column)];
    }

private:
    const std::vector<std::optional<std::string_view>>& values_;
};
} // namespace

void CsvStream::append(const std::vector<std::optional<std::string_view>>& values) {
    std::string& out = open_->file.buffer();
    const ValuesRow row(values);
    for (size_t c = 0; c < open_->columns.size(); ++c) {
        if (c > 0)
            out += ';';
        appendCell(out, open_->columns[c].kind, row, static_cast<int>(c), open_->scratch);
    }
    out += "\r\n";
    open_->file.flushIfFull();
}

void CsvStream::commit() {
    open_->file.close();
    open_->staged.commit();
}

} // namespace SpreadsheetExport
