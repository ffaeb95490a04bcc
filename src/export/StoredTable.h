#pragma once

#include "Connection.h"
#include "ExportError.h"
#include "ExportTable.h"

#include <map>
#include <string>
#include <vector>

// A table of the training database as an export reads it straight from the engine, a page of
// records at a time, so that exporting a million records takes the memory of one page. The
// records are those of the table when the export began, in table order; one entered meanwhile is
// left out. A record deleted meanwhile would shift every later row, so the export then fails with
// ExportTableChanged rather than write a file that is neither the old table nor the new one.
class StoredTable : public ExportTable {
public:
    // Reads the table's extent at once. Throws DataError.
    StoredTable(Connection& connection, const TableSchema& table);

    QString name() const override;
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override { return extent_.count; }
    // Throws ExportError when the database can no longer be read, ExportTableChanged as above.
    std::optional<std::string_view> value(qint64 row, int column) const override;
    // The same pages, each row handed on as the engine reads it. Throws as value().
    void forEachRow(qint64 first, const RowHandler& handle) const override;

    // How many records a page holds.
    static constexpr qint64 pageRows = 2048;

private:
    void load(qint64 row) const;
    // The page of records from `row` on, each handed to `handle` during the read.
    void readPage(qint64 row, const Connection::RowHandler& handle) const;

    Connection& connection_;
    const TableSchema& table_;
    std::vector<ExportColumn> columns_;
    std::vector<int> fields_;
    ReadExtent extent_;
    // The rows of the page read last, from first_ on: their bytes one after the other.
    mutable qint64 first_ = 0;
    mutable qint64 loaded_ = 0;
    mutable std::string bytes_;
    mutable std::vector<size_t> ends_;
    mutable std::vector<bool> nulls_;
    // Where pages ended: the identity of a row, so a later read goes on from there.
    mutable std::map<qint64, RecordId> known_;
};

// The columns an export writes for a table: the field names, dates as dates, the boolean
// Keterangan as a verdict.
std::vector<ExportColumn> exportColumns(const TableSchema& table);

// A record was deleted from the table while it was being exported.
class ExportTableChanged : public ExportError {
public:
    using ExportError::ExportError;
};
