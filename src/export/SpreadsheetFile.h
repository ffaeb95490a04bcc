#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// One cell as a spreadsheet file holds it. Texts are UTF-8, valid until the next row is handed over.
struct SheetCell {
    enum class Kind {
        Empty,
        Text,    // a text cell, or every field of a CSV file
        Number,  // a number without a date format
        Date,    // a number with a date or time format: Excel's serial day, in `number`
        Boolean, // TRUE or FALSE: `number` is 1 or 0
        Error,   // a formula's error value (#N/A, #DIV/0!): its text in `text`
    };
    Kind kind = Kind::Empty;
    std::string_view text;
    double number = 0;
};

// A row of a sheet: its number as the clerk's spreadsheet shows it (from 1), and its cells by column
// from A; a row may be shorter than the widest, the cells beyond it are empty.
struct SheetRow {
    qint64 number = 0;
    std::vector<SheetCell> cells;
};

// A spreadsheet brought in: an Excel workbook with its sheets, or a CSV file (one sheet). Rows come
// one at a time, so memory stays the same for ten rows or a million. Every failure is an ImportError
// naming the file; a file that is damaged or hostile is refused, never read without bound.
class SpreadsheetFile {
public:
    virtual ~SpreadsheetFile() = default;

    // The file's sheets in their order; a CSV file has one, named after the file.
    virtual QStringList sheetNames() const = 0;
    // Hands over the sheet's rows in order; `handle` returns false to stop early. Empty rows may be
    // left out. `progress` is told the share read so far (0 to 1000) and returns false to cancel
    // (ImportCancelled).
    using RowHandler = std::function<bool(const SheetRow& row)>;
    using Progress = std::function<bool(int permille)>;
    virtual void readRows(int sheet, const RowHandler& handle, const Progress& progress = {}) const = 0;

    // Opens an .xlsx workbook or a .csv file, told apart by their content (an old binary .xls is
    // refused with what to do). Throws ImportError.
    static std::unique_ptr<SpreadsheetFile> open(const QString& path);
};
