#pragma once

#include "Connection.h"

#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// How a column's stored values become spreadsheet cells.
enum class ExportKind {
    Text,    // as stored, a text cell
    Date,    // a stored date (ISO 8601) as a real date cell; anything else as text, as it stands
    Verdict, // a stored boolean as LULUS / TIDAK LULUS
    YesNo,   // a stored boolean as Ya / Tidak
    Integer, // a whole number, written in C form ("42")
    Percent, // a share from 0 to 1, written in C form ("0.875"), shown as a percentage
};

struct ExportColumn {
    QString name;
    ExportKind kind = ExportKind::Text;
};

// What an export reads: one table of rows in their order, with named columns. Values are the
// stored UTF-8 bytes, read on demand, so an export holds no copy of the table.
class ExportTable {
public:
    virtual ~ExportTable() = default;

    // The sheet's name in a workbook.
    virtual QString name() const = 0;
    virtual const std::vector<ExportColumn>& columns() const = 0;
    virtual qint64 rowCount() const = 0;
    // The stored value of a cell, or nullopt for NULL. Valid until the next call.
    virtual std::optional<std::string_view> value(qint64 row, int column) const = 0;

    // One row as a pass over the table hands it over, its values by column (text() is empty for
    // NULL): valid during that call only. A table read from an engine hands on the engine's own row.
    using Row = StoredRow;
    using RowHandler = std::function<void(const Row& row)>;
    // Every row from `first` on, in order, as value() gives them; a writer that goes through the
    // table once from start to end takes this way. A table read from an engine hands its rows on
    // as the engine reads them, without copying them first.
    virtual void forEachRow(qint64 first, const RowHandler& handle) const;
};
