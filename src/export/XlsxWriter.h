#pragma once

#include "ExportTable.h"
#include "SpreadsheetExport.h"

#include <string>
#include <vector>

class ZipStream;

// Writes tables as an Excel workbook (Office Open XML) into a ZIP stream, one sheet per table: the
// column names as a bold, frozen header row with a filter over the used range, column widths,
// texts as inline strings, dates and numbers as numbers with their formats. A sheet's markup is
// deflated as it is made, a buffer at a time, so memory stays the same for any number of rows.
class XlsxWriter {
public:
    XlsxWriter(ZipStream& zip, const std::vector<const ExportTable*>& sheets);

    // Writes every part of the workbook; the caller finishes the ZIP. Throws ExportError for a value
    // a cell cannot hold, ExportCancelled when `progress` says so.
    void write(const SpreadsheetExport::Progress& progress);

private:
    void writePart(const char* name, const std::string& content);
    void writeSheet(std::size_t index, const SpreadsheetExport::Progress& progress);
    std::string contentTypes() const;
    std::string workbook() const;
    std::string workbookRelations() const;

    ZipStream& zip_;
    const std::vector<const ExportTable*>& sheets_;
    std::vector<std::string> names_; // the sheets' names, as Excel allows them
    qint64 done_ = 0;
    qint64 total_ = 0;
};
