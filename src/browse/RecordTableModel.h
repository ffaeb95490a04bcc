#pragma once

#include <QAbstractTableModel>

class RecordSource;

// The records of a record source as a table for a grid: one row per record, one column per field
// headed by its name. Cells are read from the record source when painted, so a table of a million
// records costs nothing more than one of ten. Read-only: changes go through the entry dialogs and the
// bound boxes, which check what they write.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(RecordSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A cell as the grid shows it: dates in the clerk's dd/MM/yyyy form, verdicts as LULUS or TIDAK LULUS.
    QString cellDisplay(int row, int field) const;
    // True while the views are being told of an added or removed record; the moves of their current
    // index then are theirs, not the clerk's.
    bool changingRows() const { return changingRows_; }

private:
    void addLoadedRows(int first);
    void appendRow(int row);
    void removeRow(int row);
    void changeRow(int row);
    void markCurrent(int row);

    RecordSource& source_;
    // The row count the views were last told; the record source has already changed when it signals.
    int rows_ = 0;
    int markedRow_ = -1;
    bool changingRows_ = false;
    // While the views are told of a removal, the record source has already dropped this row.
    int removedRow_ = -1;
};
