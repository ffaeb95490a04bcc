#pragma once

#include "ExportTable.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Writing tables into spreadsheet files. Both writers stream: memory stays the same for ten records
// or a million. The file appears under its name only when it is complete (see StagedFile); every
// failure is an ExportError worded for the clerk, and a cancel is an ExportCancelled.
namespace SpreadsheetExport {

// Told how far the export is, in steps out of a total; returns false to cancel.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Excel workbook, one sheet per table: the column names as a bold, frozen header row with a filter,
// dates as date cells (dd/mm/yyyy), verdicts as LULUS / TIDAK LULUS, NULL as an empty cell, every
// text as a text cell (never a formula, and leading zeros kept).
void writeXlsx(const QString& path, const std::vector<const ExportTable*>& sheets, const Progress& progress = {});

// CSV for a spreadsheet set to the Indonesian locale: UTF-8 with a byte order mark, ';' between
// fields, CRLF after every record, RFC 4180 quoting; dates as dd/mm/yyyy; a text that a spreadsheet
// would run as a formula is kept as text with a leading apostrophe. See docs/export.md.
void writeCsv(const QString& path, const ExportTable& table, const Progress& progress = {});

// A CSV file in writeCsv's form, written a record at a time, for what is read as a stream (the
// history of changes): nothing is kept but a buffer. The file takes its name at commit(); left
// without it, nothing is left behind. Throws ExportError.
class CsvStream {
public:
    CsvStream(const QString& path, std::vector<ExportColumn> columns);
    ~CsvStream();
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;
    // One record, a value (or nullopt for an empty cell) per column.
    void append(const std::vector<std::optional<std::string_view>>& values);
    void commit();

private:
    struct Open;
    std::unique_ptr<Open> open_;
};

// The most rows an Excel sheet holds, the header row included.
inline constexpr qint64 maxXlsxRows = 1048576;
// The most characters an Excel cell holds.
inline constexpr qint64 maxXlsxCellCharacters = 32767;

} // namespace SpreadsheetExport
