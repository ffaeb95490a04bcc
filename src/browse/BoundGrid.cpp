#include "BoundGrid.h"

#include "RecordSource.h"
#include "RecordTableModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>

BoundGrid::BoundGrid(RecordSource& source, QWidget* parent)
    : QTableView(parent), source_(source), model_(new RecordTableModel(source, this)) {
    setObjectName(QStringLiteral("DataGrid1"));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setAlternatingRowColors(false);
    // Tab and Shift+Tab go on to the window's other controls, as from any box; the arrow keys, Home,
    // End and the page keys move within the grid.
    setTabKeyNavigation(false);

    // Every size is fixed and known without reading a cell, so a million rows open and scroll at once.
    const int rowHeight = fontMetrics().height() + 6;
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);
    rows->setMinimumSectionSize(rowHeight);
    rows->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u25B6")) + 12);
    rows->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    rows->setHighlightSections(false);
    // Widths from the header and the first records only, so that opening costs the same for any size.
    columns->setResizeContentsPrecision(50);
    resizeColumnsToContents();
    const int widest = fontMetrics().horizontalAdvance(QLatin1Char('x')) * 32;
    for (int column = 0; column < model_->columnCount(); ++column)
        columns->resizeSection(column, std::min(columns->sectionSize(column) + 8, widest));

    connect(&source_, &RecordSource::currentChanged, this, &BoundGrid::followCurrent);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &BoundGrid::chooseRow);
    showCurrent();
}

void BoundGrid::showCurrent() {
    followCurrent(source_.currentRow());
}

void BoundGrid::followCurrent(int row) {
    following_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        // Keeps the clerk's column; without a current cell column() is -1, and the first column is
        // used.
        const int column = std::max(currentIndex().column(), 0);
        const QModelIndex index = model_->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    following_ = false;
}

void BoundGrid::chooseRow(const QModelIndex& current) {
    // A pick is passed on only if it is a valid row other than the source's current one, and
    // neither followCurrent nor a row change in the model caused it.
    if (following_ || model_->changingRows() || !current.isValid() || current.row() == source_.currentRow())
        return;
    Q_EMIT rowChosen(current.row());
}

void BoundGrid::contextMenuEvent(QContextMenuEvent* event) {
    QPoint position = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // From the keyboard the menu opens at the current record, where the clerk is looking.
        const QRect current = visualRect(currentIndex());
        // visualRect answers in viewport coordinates; without a current cell the menu opens at the
        // viewport's top left corner.
        const QPoint inViewport = current.isValid() ? current.bottomLeft() : QPoint(0, 0);
        position = viewport()->mapToGlobal(inViewport);
    }
    Q_EMIT menuRequested(position);
    event->accept();
}
