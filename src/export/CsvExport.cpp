#include "ExportCells.h"
#include "ExportError.h"
#include "SpreadsheetExport.h"
#include "StagedFile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <string>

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

void appendCell(std::string& out, ExportKind kind, std::string_view stored, std::string& scratch) {
    switch (kind) {
    case ExportKind::Text:
        return appendText(out, stored, scratch);
    case ExportKind::Date:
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
        const double share = QByteArray(stored.data(), qsizetype(stored.size())).toDouble();
        out += QLocale(QLocale::Indonesian).toString(share * 100, 'f', 1).toStdString();
        out += '%';
        return;
    }
    }
}

class CsvFile {
public:
    CsvFile(const QString& path, StagedFile& staged) : staged_(staged), file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw ExportError(staged_.failure(errno ? errno : EACCES));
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
    for (qint64 row = 0; row < rows; ++row) {
        for (int c = 0; c < columnCount; ++c) {
            if (c > 0)
                out += ';';
            if (const auto stored = table.value(row, c))
                appendCell(out, columns[c].kind, *stored, scratch);
        }
        out += "\r\n";
        file.flushIfFull();
        if (progress && row % progressEvery == 0 && !progress(row, rows))
            throw ExportCancelled();
    }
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

void CsvStream::append(const std::vector<std::optional<std::string_view>>& values) {
    std::string& out = open_->file.buffer();
    for (size_t c = 0; c < open_->columns.size(); ++c) {
        if (c > 0)
            out += ';';
        if (c < values.size() && values[c])
            appendCell(out, open_->columns[c].kind, *values[c], open_->scratch);
    }
    out += "\r\n";
    open_->file.flushIfFull();
}

void CsvStream::commit() {
    open_->file.close();
    open_->staged.commit();
}

} // namespace SpreadsheetExport
