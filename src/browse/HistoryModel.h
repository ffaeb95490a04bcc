#pragma once

#include "History.h"

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <vector>

// The entries of a history read as rows of a list, newest first, a page at a time: the next page is
// read when the list scrolls to the end (fetchMore), after the last entry shown, so that a history
// of millions of entries opens as fast as one of ten.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads one page: the entries `read` selects after `read.after`, at most `read.limit`.
    using PageReader = std::function<void(const HistoryRead& read, const std::function<void(const HistoryEntry&)>&)>;

    // `keyField` is the table's field shown beside each entry (the NIP of a participant).
    HistoryModel(PageReader reader, const TableSchema& table, int keyField, QObject* parent = nullptr);

    // Reads the first page of what `read` selects (its `after` and `limit` are the model's). For one
    // living record's history, its entries stop at the delete of an earlier record that had its
    // identity (SQLite may give a new record the identity of the last one deleted).
    // Throws DataError; the list is then empty.
    void show(HistoryRead read, bool livingRecord = false);
    const HistoryEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // A page that cannot be read ends the list there; pageFailed() tells why.
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int pageSize = 200;

Q_SIGNALS:
    void pageFailed(const QString& text);

private:
    std::vector<HistoryEntry> readPage();

    PageReader reader_;
    const TableSchema& table_;
    int keyField_;
    HistoryRead read_;
    bool livingRecord_ = false;
    bool more_ = false;
    std::vector<HistoryEntry> entries_;
};
