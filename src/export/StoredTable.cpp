/*
 * Reads a database table for an export in pages of at most pageRows records. The constructor fixes
 * the extent, and the pages stay within it. value() keeps one page in memory and calls load() when
 * a row lies outside it, while forEachRow() passes the rows straight on. Both go through
 * readPage(), which notes where each page ended so that the next can start there.
 */
#include "StoredTable.h"

#include <QLocale>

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

std::vector<ExportColumn> exportColumns(const TableSchema& table) {
    std::vector<ExportColumn> columns;
    for (const auto& field : table.fields)
        columns.push_back({QString::fromLatin1(field.name), kindOf(field.kind)});
    return columns;
}

StoredTable::StoredTable(Connection& connection, const TableSchema& table)
    : connection_(connection), table_(table), columns_(exportColumns(table)) {
    for (int i = 0; i < table.fieldCount(); ++i)
        fields_.push_back(i);
    extent_ = connection_.extent(TableRead{table_, {}});
}

QString StoredTable::name() const {
    return QString::fromLatin1(table_.name);
}

std::optional<std::string_view> StoredTable::value(qint64 row, int column) const {
    // The new page starts at the row asked for, so reading forwards loads once per page; views
    // returned before a load are no longer valid after it.
    if (row < first_ || row >= first_ + loaded_)
        load(row);
    const size_t cell = size_t(row - first_) * fields_.size() + size_t(column);
    if (nulls_[cell])
        return std::nullopt;
    // ends_ holds where each cell ends: for "ab", null, "cde" it is 2, 2, 5, and the third cell is
    // bytes 2 to 5.
    const size_t begin = cell == 0 ? 0 : ends_[cell - 1];
    return std::string_view(bytes_).substr(begin, ends_[cell] - begin);
}

void StoredTable::load(qint64 row) const {
    first_ = row;
    loaded_ = 0;
    bytes_.clear();
    ends_.clear();
    nulls_.clear();
    readPage(row, [&](RecordId, const StoredRow& stored) {
        for (size_t c = 0; c < fields_.size(); ++c) {
            const bool null = stored.isNull(int(c));
            if (!null)
                bytes_.append(stored.text(int(c)));
            nulls_.push_back(null);
            ends_.push_back(bytes_.size());
        }
        ++loaded_;
    });
}

void StoredTable::forEachRow(qint64 first, const RowHandler& handle) const {
    for (qint64 row = first; row < extent_.count; row += pageRows)
        readPage(row, [&handle](RecordId, const StoredRow& stored) { handle(stored); });
}

void StoredTable::readPage(qint64 row, const Connection::RowHandler& handle) const {
    TableRead read{table_, fields_};
    read.upTo = extent_.last;
    read.skip = row;
    read.limit = std::min(pageRows, extent_.count - row);
    // Pages follow each other by identity, which the engine finds in its index; only a jump back
    // (to the first rows, after they were looked at for the column widths) counts rows from a
    // known place.
    auto known = known_.upper_bound(row - 1);
    if (known != known_.begin()) {
        --known;
        read.after = known->second;
        // With row 2047 known, row 2048 skips 0 records and row 3000 skips 3000 - 2047 - 1 = 952.
        read.skip = row - known->first - 1;
    }
    qint64 count = 0;
    RecordId last = 0;
    try {
        connection_.read(read, [&](RecordId id, const StoredRow& stored) {
            handle(id, stored);
            ++count;
            last = id;
        });
    } catch (const DataError& error) {
        // The handler may have filled part of the page; with 0 the next value() loads again
        // instead of using it.
        loaded_ = 0;
        throw ExportError(error.text());
    }
    // The limit stays within the extent, so fewer records than asked for mean that some are gone.
    if (count < read.limit) {
        loaded_ = 0;
        throw ExportTableChanged(
            QStringLiteral("Data tabel %1 dihapus selama ekspor, jadi berkas tidak dibuat (%2 data saat ekspor "
                           "dimulai). Ekspor lagi.")
                .arg(name(), QLocale(QLocale::Indonesian).toString(extent_.count)));
    }
    known_[row + count - 1] = last;
}
