/*
 * Feeds the grid from a record source without storing cells: the model keeps the row count last
 * told to the views, the marked row, and the state of a change in progress. Signals of the source
 * drive it. The source has already changed when they arrive, so the slots that add or remove rows
 * bring rows_ into step between Qt's begin and end calls. The views may ask for cells in the
 * middle of a removal, and data() then translates their row numbers into the source's.
 */
#include "RecordTableModel.h"

#include "FieldText.h"
#include "RecordSource.h"

RecordTableModel::RecordTableModel(RecordSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source), rows_(source.loadedCount()), markedRow_(source.currentRow()) {
    connect(&source_, &RecordSource::recordsLoaded, this, &RecordTableModel::addLoadedRows);
    connect(&source_, &RecordSource::recordAppended, this, &RecordTableModel::appendRow);
    // Records entered together (an import) come as the rest of a read does.
    connect(&source_, &RecordSource::recordsAppended, this, &RecordTableModel::addLoadedRows);
    connect(&source_, &RecordSource::recordRemoved, this, &RecordTableModel::removeRow);
    connect(&source_, &RecordSource::recordChanged, this, &RecordTableModel::changeRow);
    connect(&source_, &RecordSource::currentChanged, this, &RecordTableModel::markCurrent);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.table().fieldCount();
}

QString RecordTableModel::cellDisplay(int row, int field) const {
    if (source_.cellIsNull(row, field))
        return {};
    return FieldText::shown(source_.table().fields[static_cast<size_t>(field)].kind, source_.cellText(row, field));
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    // While row 3 is being removed, the views' row 3 is blank and their row 5 reads row 4 of the
    // source.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() == removedRow_)
        return {};
    // The views still count the removed row until they have been told; the rows after it moved up.
    const int row = removedRow_ >= 0 && index.row() > removedRow_ ? index.row() - 1 : index.row();
    if (row >= source_.loadedCount())
        return {};
    return cellDisplay(row, index.column());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        return QString::fromLatin1(source_.table().fields[static_cast<size_t>(section)].name);
    }
    // The record selector marks the current record, as the grid's own column of row markers does.
    return section == markedRow_ ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// With 105 rows shown, `first` 100 and 250 records loaded, rows 100 to 104 are removed and rows
// 100 to 249 inserted. Rows before `first` are left alone, so a selection there survives.
void RecordTableModel::addLoadedRows(int first) {
    changingRows_ = true;
    // The rows shown after the first ones were records known ahead of the read: the rest, in which
    // they have their places, takes theirs.
    if (rows_ > first) {
        beginRemoveRows({}, first, rows_ - 1);
        rows_ = first;
        endRemoveRows();
    }
    if (source_.loadedCount() > first) {
        beginInsertRows({}, first, source_.loadedCount() - 1);
        rows_ = source_.loadedCount();
        endInsertRows();
    }
    changingRows_ = false;
}

void RecordTableModel::appendRow(int row) {
    changingRows_ = true;
    beginInsertRows({}, row, row);
    rows_ = source_.loadedCount();
    endInsertRows();
    changingRows_ = false;
}

void RecordTableModel::removeRow(int row) {
    // The marker stays with its record: with row 5 marked, removing row 2 moves it to 4, and
    // removing row 5 leaves no row marked until the source names a current record again.
    if (row == markedRow_)
        markedRow_ = -1;
    else if (row < markedRow_)
        --markedRow_;
    changingRows_ = true;
    removedRow_ = row;
    beginRemoveRows({}, row, row);
    rows_ = source_.loadedCount();
    // Must be cleared before endRemoveRows(): from there on the views count as the source does,
    // and a shift still in force would show them the wrong record.
    removedRow_ = -1;
    endRemoveRows();
    changingRows_ = false;
}

void RecordTableModel::changeRow(int row) {
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

void RecordTableModel::markCurrent(int row) {
    const int previous = markedRow_;
    markedRow_ = row;
    // Either row may be -1 or no longer shown, and a header change may be told only for rows that
    // the views know.
    if (previous >= 0 && previous < rows_)
        Q_EMIT headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rows_)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}
