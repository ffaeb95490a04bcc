#pragma once

#include "SpreadsheetFile.h"

#include <string>

// A CSV file as spreadsheets and this program write it: fields separated by ';' or ',' (or a tab),
// told by the header line; RFC 4180 quoting, line breaks inside quotes kept; records ending in CRLF
// or LF. UTF-8 with or without a byte order mark, or else Windows-1252 (what Excel writes as "CSV"
// on an Indonesian Windows). A text that this program's export guarded against running as a formula
// ('=..., '+..., '-..., '@...) reads back without the apostrophe. The file is read a piece at a time.
class CsvReader : public SpreadsheetFile {
public:
    enum class Encoding { Utf8, Windows1252 };
    // The longest field taken: a field without its closing quote would otherwise run to the end of
    // the file.
    static constexpr std::size_t maxFieldBytes = std::size_t(1) << 20;

    // Looks at the file's encoding and separator. Throws ImportError.
    explicit CsvReader(const QString& path);

    QStringList sheetNames() const override;
    void readRows(int sheet, const RowHandler& handle, const Progress& progress = {}) const override;

    Encoding encoding() const { return encoding_; }
    char separator() const { return separator_; }

private:
    void readAll(const std::function<bool(std::string_view piece)>& piece) const;

    QString path_;
    QString shown_;
    Encoding encoding_ = Encoding::Utf8;
    bool byteOrderMark_ = false;
    char separator_ = ';';
    qint64 size_ = 0;
};
