/*
 * Answers an export from a record source: the columns are worked out once at construction, while
 * the name, the count and each cell are asked of the source at every call.
 */
#include "RecordSourceTable.h"

#include "RecordSource.h"
#include "StoredTable.h"

RecordSourceTable::RecordSourceTable(const RecordSource& source)
    : source_(source), columns_(exportColumns(source.table())) {}

QString RecordSourceTable::name() const {
    return QString::fromLatin1(source_.table().name);
}

qint64 RecordSourceTable::rowCount() const {
    return source_.recordCount();
}

std::optional<std::string_view> RecordSourceTable::value(qint64 row, int column) const {
    if (source_.cellIsNull(int(row), column))
        return std::nullopt;
    return source_.cellBytes(int(row), column);
}
