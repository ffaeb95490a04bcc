/*
 * Lets an export read a record source as a table. The columns are built once, in the constructor,
 * while the name, row count and cells are asked of the source at each call, so the source must
 * outlive this object.
 */
#include "RecordSourceTable.h"

#include "RecordSource.h"

namespace {
ExportKind kindOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Date:
        return ExportKind::Date;
    case FieldKind::Boolean:
        return ExportKind::Verdict;
    case FieldKind::Text:
        break;
    }
    // Tspp.Tanggal_Pelatihan is carried as text and so is exported as written.
    return ExportKind::Text;
}
} // namespace

RecordSourceTable::RecordSourceTable(const RecordSource& source) : source_(source) {
    for (const auto& field : source_.table().fields)
        columns_.push_back({QString::fromLatin1(field.name), kindOf(field.kind)});
}

QString RecordSourceTable::name() const {
    return QString::fromLatin1(source_.table().name);
}

qint64 RecordSourceTable::rowCount() const {
    return source_.recordCount();
}

std::optional<std::string_view> RecordSourceTable::value(qint64 row, int column) const {
    // Asked first so that NULL stays distinct from an empty text.
    if (source_.cellIsNull(int(row), column))
        return std::nullopt;
    return source_.cellBytes(int(row), column);
}
