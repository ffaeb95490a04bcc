/*
 * Feeds a table view with history entries, read in pages through a reader function the owner
 * supplies. show() starts a new selection and loads its first page; after that the view calls
 * canFetchMore() and fetchMore(), which append further pages. Both go through readPage(), which
 * continues after the last entry held and sets more_, the flag that decides whether the view may
 * ask again.
 */
#include "HistoryModel.h"

#include "DataError.h"
#include "FieldText.h"

namespace {
// Columns stands last and so equals the number of real columns, 5; a new column goes before it.
enum Column { When, Clerk, Kind, Key, Note, Columns };

QString shownMoment(const QString& when) {
    // "2026-12-21 14:05:09" as the clerk writes dates: 21/12/2026 14:05:09.
    const QString day = FieldText::displayDateFromStored(when.left(10));
    // The rest from position 10 keeps its leading space, which separates day and time; a stored
    // day without a time gives the day alone.
    return when.size() > 10 ? day + when.mid(10) : day;
}
} // namespace

HistoryModel::HistoryModel(PageReader reader, const TableSchema& table, int keyField, QObject* parent)
    : QAbstractTableModel(parent), reader_(std::move(reader)), table_(table), keyField_(keyField) {}

// Returns the page without adding it to entries_, so each caller can announce the rows to the view
// in its own way.
std::vector<HistoryEntry> HistoryModel::readPage() {
    HistoryRead page = read_;
    page.limit = pageSize;
    page.after = entries_.empty() ? std::nullopt : std::optional<HistoryEntry>(entries_.back());
    std::vector<HistoryEntry> entries;
    bool ended = false;
    reader_(page, [&](const HistoryEntry& entry) {
        // The callback has no means of stopping the reader, so whatever follows the cut is
        // ignored.
        if (ended)
            return;
        // An earlier record of the same identity: not this record's history.
        if (livingRecord_ && entry.kind == HistoryKind::Removed) {
            ended = true;
            return;
        }
        entries.push_back(entry);
    });
    // A full page means there may be more. With exactly 400 entries the second page is full too,
    // and the third read comes back empty and clears the flag.
    more_ = !ended && static_cast<int>(entries.size()) == pageSize;
    return entries;
}

void HistoryModel::show(HistoryRead read, bool livingRecord) {
    beginResetModel();
    read_ = std::move(read);
    read_.newestFirst = true;
    livingRecord_ = livingRecord;
    // Must come before readPage(), which would otherwise continue after the last entry of the old
    // selection.
    entries_.clear();
    more_ = false;
    try {
        entries_ = readPage();
    } catch (...) {
        // Every beginResetModel() needs its end, even on failure, or the views would stay in the
        // middle of a reset.
        endResetModel();
        throw;
    }
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryEntry& shown = entry(index.row());
    switch (index.column()) {
    case When:
        return shownMoment(shown.when);
    case Clerk:
        return shown.clerk;
    case Kind:
        return History::kindShown(shown.kind);
    case Key: {
        // A removed record has no values after the change, so its key comes from those before it.
        const auto& values = shown.after ? shown.after : shown.before;
        if (!values || keyField_ < 0 || keyField_ >= static_cast<int>(values->size()))
            return {};
        return QString::fromUtf8(values->at(static_cast<size_t>(keyField_)).bytes);
    }
    case Note:
        return shown.restoredFrom > 0 ? QStringLiteral("dikembalikan dari riwayat nomor %1").arg(shown.restoredFrom)
                                      : QString();
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case When:
        return QStringLiteral("Waktu");
    case Clerk:
        return QStringLiteral("Pengguna");
    case Kind:
        return QStringLiteral("Perubahan");
    case Key:
        return keyField_ >= 0 && keyField_ < table_.fieldCount()
                   ? QString::fromLatin1(table_.fields[static_cast<size_t>(keyField_)].name)
                   : QString();
    case Note:
        return QStringLiteral("Keterangan");
    default:
        return {};
    }
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_;
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<HistoryEntry> page;
    try {
        page = readPage();
    } catch (const DataError& error) {
        // Without this the view would ask for the same failing page at each further scroll.
        more_ = false;
        Q_EMIT pageFailed(error.text());
        return;
    }
    // An empty page must not reach beginInsertRows(), whose last row would then lie before the
    // first.
    if (page.empty())
        return;
    const int first = rowCount();
    // The last row is inclusive: 37 entries added to 200 become rows 200 to 236.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (HistoryEntry& entry : page)
        entries_.push_back(std::move(entry));
    endInsertRows();
}
