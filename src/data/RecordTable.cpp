#include "RecordTable.h"

#include "DataError.h"
#include "History.h"

#include <QLocale>
#include <algorithm>
#include <new>

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The records a window gets before it shows: the first screens of a grid.
constexpr int headRecords = 100;
} // namespace

RecordTable::RecordTable(const DataSource& source, const TableSchema& table, QObject* parent)
    : RecordTable(Connection::open(source), table, parent) {}

RecordTable::RecordTable(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent)
    : QObject(parent), table_(table), connection_(std::move(connection)),
      columns_(static_cast<size_t>(table.fieldCount())) {
    connection_->requireTable(table_);
    startReading();
}

RecordTable::~RecordTable() = default;

DataError RecordTable::outOfMemory(const QString& action, const QString& records) const {
    return DataError(DataError::Kind::OutOfMemory,
                     QStringLiteral("Memori komputer tidak cukup untuk %1 tabel %2%3. Tutup jendela atau program lain, "
                                    "lalu coba lagi.")
                         .arg(action, QLatin1String(table_.name), records));
}

void RecordTable::outOfMemoryWriting() const {
    throw outOfMemory(QStringLiteral("menyimpan data pada"),
                      QStringLiteral(" (%1 data)").arg(QLocale(QLocale::Indonesian).toString(loadedCount())));
}

DataError RecordTable::partialRead(const DataError& cause) const {
    const QString head = QLocale(QLocale::Indonesian).toString(loadedCount());
    if (cause.kind() == DataError::Kind::OutOfMemory) {
        return DataError(DataError::Kind::OutOfMemory,
                         QStringLiteral("Memori komputer tidak cukup untuk membaca seluruh tabel %1: jendela ini hanya "
                                        "memuat %2 data pertama. Tutup jendela atau program lain, lalu buka kembali "
                                        "jendela ini.")
                             .arg(QLatin1String(table_.name), head));
    }
    return DataError(cause.kind(), QStringLiteral("%1\nJendela ini hanya memuat %2 data pertama tabel %3.")
                                       .arg(cause.text(), head, QLatin1String(table_.name)));
}

void RecordTable::startReading() {
    // The read's own connection goes to the database this one has checked.
    DataSource checked = connection_->source();
    checked.schemaChecked = true;
    loader_ = std::make_unique<SnapshotLoader>(checked, table_, headRecords, [this] {
        // The analyzer does not follow the queued call's ownership into Qt's event loop.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks,clang-analyzer-cplusplus.NewDelete)
        QMetaObject::invokeMethod(this, &RecordTable::adoptWholeSnapshot, Qt::QueuedConnection);
    });
    try {
        bool complete = false;
        TableSnapshot head = loader_->head(complete);
        columns_ = std::move(head.columns);
        ids_ = std::move(head.ids);
        if (complete)
            loader_.reset();
    } catch (const std::bad_alloc&) {
        loader_.reset();
        throw outOfMemory(QStringLiteral("membaca"), {});
    } catch (const DataError& error) {
        loader_.reset();
        // SQLite's own allocations may be the ones that fail: told the same way, naming the table.
        if (error.kind() == DataError::Kind::OutOfMemory)
            throw outOfMemory(QStringLiteral("membaca"), {});
        throw;
    }
}

bool RecordTable::finishReading() {
    if (!loader_)
        return !loadFailure_;
    const int first = loadedCount();
    try {
        TableSnapshot whole = loader_->whole();
        loader_.reset();
        // The first records are those of the head, read in the same read: rows keep their places.
        columns_ = std::move(whole.columns);
        ids_ = std::move(whole.ids);
    } catch (const std::bad_alloc&) {
        loader_.reset();
        loadFailure_ = partialRead(DataError(DataError::Kind::OutOfMemory, {}));
        return false;
    } catch (const DataError& error) {
        loader_.reset();
        loadFailure_ = partialRead(error);
        return false;
    }
    if (loadedCount() > first)
        Q_EMIT recordsLoaded(first);
    return true;
}

void RecordTable::waitUntilLoaded() {
    if (!finishReading())
        throw *loadFailure_;
}

void RecordTable::adoptWholeSnapshot() {
    // Whoever needed the rest first has already adopted it, or been refused with the failure.
    if (loader_ && !finishReading())
        Q_EMIT readFailed(loadFailure_->text());
    if (!loader_ && !waiting_.empty())
        takeOutsideChanges({});
}

int RecordTable::recordCount() {
    waitUntilLoaded();
    return loadedCount();
}

int RecordTable::rowOf(RecordId id) const {
    // Identities grow in the order of entry, which is the snapshot's order.
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
    return found != ids_.end() && *found == id ? static_cast<int>(found - ids_.begin()) : -1;
}

QString RecordTable::text(int row, int field) const {
    const std::string_view value = bytes(row, field);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

StoredValues RecordTable::storedValues(int row) const {
    StoredValues values(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto& column = columns_[i];
        if (!column.isNull(static_cast<size_t>(row))) {
            const auto stored = column.value(static_cast<size_t>(row));
            values[i] = StoredValue::text(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
        }
    }
    return values;
}

RecordValues RecordTable::values(int row) const {
    return {table_, storedValues(row)};
}

int RecordTable::find(int field, const QString& value, int from) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    waitUntilLoaded();
    if (from >= loadedCount())
        return loadedCount();
    const QByteArray wanted = value.toUtf8();
    return static_cast<int>(
        columns_[static_cast<size_t>(field)].find(static_cast<size_t>(std::max(from, 0)), view(wanted)));
}

void RecordTable::prepareSnapshot(const StoredValues& values, bool appending) {
    try {
        if (appending && ids_.size() == ids_.capacity())
            ids_.reserve(ids_.capacity() + ids_.capacity() / 2 + 64);
        for (size_t i = 0; i < values.size(); ++i)
            columns_[i].prepare(view(values[i].bytes), appending);
    } catch (const std::bad_alloc&) {
        outOfMemoryWriting();
    }
}

void RecordTable::storeInSnapshot(int row, const StoredValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        auto& column = columns_[i];
        const auto& value = values[i];
        if (static_cast<size_t>(row) == column.size()) {
            if (value.null)
                column.appendNull();
            else
                column.append(view(value.bytes));
        } else if (value.null) {
            column.setNull(static_cast<size_t>(row));
        } else {
            column.set(static_cast<size_t>(row), view(value.bytes));
        }
    }
}

int RecordTable::requireRow(RecordId id, const QString& action) {
    // The record is one of those read: the rest of the table need not be there, only the read ended.
    finishReading();
    const int row = rowOf(id);
    if (row < 0) {
        throw DataError(
            DataError::Kind::NoCurrentRecord,
            QStringLiteral("Data yang akan %1 tidak ada lagi dalam tabel %2.").arg(action, QLatin1String(table_.name)));
    }
    return row;
}

RecordId RecordTable::append(const RecordValues& values) {
    // A new record goes after the whole snapshot.
    waitUntilLoaded();
    const StoredValues& typed = values.stored();
    prepareSnapshot(typed, true);
    // What the snapshot keeps is what the database gives back, so the next write compares like with like.
    const StoredRecord stored = connection_->insert(table_, typed);
    prepareSnapshot(stored.values, true);

    const int row = loadedCount();
    ids_.push_back(stored.id);
    storeInSnapshot(row, stored.values);
    Q_EMIT recordAppended(row);
    return stored.id;
}

void RecordTable::change(RecordId id, const RecordValues& values) {
    const int row = requireRow(id, QStringLiteral("diubah"));
    const StoredValues& typed = values.stored();
    prepareSnapshot(typed, false);
    StoredValues stored;
    try {
        stored = connection_->update(table_, id, storedValues(row), typed);
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Change, typed);
        throw;
    }
    prepareSnapshot(stored, false);
    storeInSnapshot(row, stored);
    Q_EMIT recordChanged(row);
}

void RecordTable::remove(RecordId id) {
    const int row = requireRow(id, QStringLiteral("dihapus"));
    try {
        connection_->remove(table_, id, storedValues(row));
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Delete, {});
        throw;
    }
    dropFromSnapshot(row);
}

void RecordTable::dropFromSnapshot(int row) {
    ids_.erase(ids_.begin() + row);
    for (auto& column : columns_)
        column.erase(static_cast<size_t>(row));
    Q_EMIT recordRemoved(row);
}

std::optional<StoredValues> RecordTable::readAgain(int row) {
    const int count = table_.fieldCount();
    std::vector<int> fields(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        fields[static_cast<size_t>(i)] = i;
    std::optional<StoredValues> now;
    connection_->readRecords(
        table_, fields, {ids_[static_cast<size_t>(row)]}, [&now, count](RecordId, const StoredRow& record) {
            StoredValues values(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                if (!record.isNull(i)) {
                    const std::string_view text = record.text(i);
                    values[static_cast<size_t>(i)] =
                        StoredValue::text(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
                }
            }
            now = std::move(values);
        });
    return now;
}

void RecordTable::refuseStale(int row, RefusedChange::Attempt attempt, const StoredValues& typed) {
    const StoredValues shown = storedValues(row);
    std::optional<StoredValues> now;
    bool readAgainOk = true;
    try {
        now = readAgain(row);
        if (now)
            prepareSnapshot(*now, false);
    } catch (const DataError&) {
        readAgainOk = false;
    }
    if (!readAgainOk) {
        // The snapshot keeps what the window showed; the next write of it meets the same check.
        Q_EMIT recordChanged(row);
    } else if (now) {
        storeInSnapshot(row, *now);
        Q_EMIT recordChanged(row);
    } else {
        dropFromSnapshot(row);
    }
    throw RefusedChange::of(table_, attempt, shown, typed, now, readAgainOk);
}

std::size_t RecordTable::memoryUsed() {
    waitUntilLoaded();
    std::size_t bytes = ids_.capacity() * sizeof(RecordId);
    for (const auto& column : columns_)
        bytes += column.memoryUsed();
    return bytes;
}

RecordHold::RecordHold(std::weak_ptr<RecordTable> table, RecordId id) : table_(std::move(table)), id_(id) {
    if (const auto held = table_.lock())
        ++held->holds_[id_];
}

RecordHold::~RecordHold() {
    if (const auto held = table_.lock())
        held->release(id_);
}

std::shared_ptr<RecordHold> RecordTable::hold(RecordId id) {
    return std::make_shared<RecordHold>(weak_from_this(), id);
}

void RecordTable::release(RecordId id) {
    const auto held = holds_.find(id);
    if (held == holds_.end() || --held->second > 0)
        return;
    holds_.erase(held);
    if (waiting_.count(id) > 0)
        takeOutsideChanges({});
}

void RecordTable::takeOutsideChanges(const std::vector<RecordId>& ids) {
    waiting_.insert(ids.begin(), ids.end());
    // The snapshot is one moment of the table: what changed after it is read once it is whole.
    if (loader_)
        return;
    std::vector<RecordId> due;
    for (const RecordId id : waiting_) {
        if (holds_.count(id) == 0)
            due.push_back(id);
    }
    if (due.empty())
        return;
    try {
        readOutsideChanges(due);
    } catch (const DataError&) {
        // Read at the next change, or when the clerk's own write meets it.
    } catch (const std::bad_alloc&) {
    }
}

void RecordTable::readOutsideChanges(std::vector<RecordId> ids) {
    std::vector<int> fields(static_cast<size_t>(table_.fieldCount()));
    for (int i = 0; i < table_.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    // A few thousand at a time: a statement's list of identities stays small.
    constexpr size_t batch = 2000;
    for (size_t first = 0; first < ids.size(); first += batch) {
        const std::vector<RecordId> part(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                         ids.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(ids.size(), first + batch)));
        std::map<RecordId, StoredValues> found;
        connection_->readRecords(table_, fields, part, [&found, this](RecordId id, const StoredRow& record) {
            StoredValues values(static_cast<size_t>(table_.fieldCount()));
            for (int i = 0; i < table_.fieldCount(); ++i) {
                if (!record.isNull(i)) {
                    const std::string_view text = record.text(i);
                    values[static_cast<size_t>(i)] =
                        StoredValue::text(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
                }
            }
            found.emplace(id, std::move(values));
        });
        for (const RecordId id : part) {
            const auto now = found.find(id);
            adopt(id, now == found.end() ? std::nullopt : std::optional<StoredValues>(now->second));
            waiting_.erase(id);
        }
    }
}

void RecordTable::adopt(RecordId id, const std::optional<StoredValues>& now) {
    const int row = rowOf(id);
    if (!now) {
        if (row >= 0)
            dropFromSnapshot(row);
        return;
    }
    if (row >= 0) {
        // The table's own writes come back this way too, and change nothing.
        if (storedValues(row) == *now)
            return;
        prepareSnapshot(*now, false);
        storeInSnapshot(row, *now);
        Q_EMIT recordChanged(row);
        return;
    }
    // Identities grow in the order of entry: a record added elsewhere goes after every other one.
    if (!ids_.empty() && id < ids_.back())
        return;
    prepareSnapshot(*now, true);
    const int appended = loadedCount();
    ids_.push_back(id);
    storeInSnapshot(appended, *now);
    Q_EMIT recordAppended(appended);
}

void RecordTable::readHistory(HistoryRead read, const std::function<void(const HistoryEntry&)>& handle) {
    read.table = &table_;
    connection_->readHistory(read, handle);
}

QStringList RecordTable::historyClerks() {
    return connection_->historyClerks(&table_);
}

RecordId RecordTable::restoreFromHistory(qint64 number) {
    waitUntilLoaded();
    const RestoredRecord restored = connection_->restoreFromHistory(number);
    adopt(restored.id, restored.values);
    return restored.id;
}
