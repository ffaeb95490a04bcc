#pragma once

#include <QTableView>

class RecordSource;
class RecordTableModel;

// The grid DataGrid1 bound to a record source: it marks the current record after every move and
// tells, through rowChosen, which record the clerk picked; the window makes that move.
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    explicit BoundGrid(RecordSource& source, QWidget* parent = nullptr);

    RecordTableModel* recordModel() const { return model_; }
    // Marks the record source's current record again, after a move that was refused.
    void showCurrent();

Q_SIGNALS:
    void rowChosen(int row);
    // Right-click or the Menu key: the window's menu for the grid belongs at `globalPosition`.
    void menuRequested(const QPoint& globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followCurrent(int row);
    void chooseRow(const QModelIndex& current);

    RecordSource& source_;
    RecordTableModel* model_;
    bool following_ = false;
};
