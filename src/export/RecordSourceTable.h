#pragma once

#include "ExportTable.h"

class RecordSource;

// A record source's table as an export reads it: every record in table order as the record source
// holds it (its own changes included), the field names as column names, dates as dates and the
// boolean Keterangan as a verdict.
class RecordSourceTable : public ExportTable {
public:
    explicit RecordSourceTable(const RecordSource& source);

    QString name() const override;
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override;
    std::optional<std::string_view> value(qint64 row, int column) const override;

private:
    const RecordSource& source_;
    std::vector<ExportColumn> columns_;
};
