#include "ExportTable.h"

namespace {
// A row of a table that only gives its cells one by one.
class CellRow : public ExportTable::Row {
public:
    CellRow(const ExportTable& table, qint64 row) : table_(table), row_(row) {}
    bool isNull(int column) const override { return !table_.value(row_, column).has_value(); }
    std::string_view text(int column) const override { return table_.value(row_, column).value_or(std::string_view()); }

private:
    const ExportTable& table_;
    qint64 row_;
};
} // namespace

void ExportTable::forEachRow(qint64 first, const RowHandler& handle) const {
    const qint64 rows = rowCount();
    for (qint64 row = first; row < rows; ++row)
        handle(CellRow(*this, row));
}
