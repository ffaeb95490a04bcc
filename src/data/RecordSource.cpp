#include "RecordSource.h"

#include "DataError.h"
#include "FieldText.h"
#include "RefusedChange.h"

#include <QLocale>
#include <algorithm>
#include <new>

namespace {
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

QString fromView(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

RecordSource::RecordSource(const DataSource& source, const TableSchema& table, QObject* parent)
    : RecordSource(Connection::open(source), table, parent) {}

RecordSource::RecordSource(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent)
    : QObject(parent), table_(table), connection_(std::move(connection)),
      columns_(static_cast<size_t>(table.fieldCount())), pending_(static_cast<size_t>(table.fieldCount())) {
    connection_->requireTable(table_);
    connection_->prepareIndexes();
    startReading();
}

RecordSource::~RecordSource() = default;

DataError RecordSource::outOfMemory(const QString& action, const QString& records) const {
    return DataError(DataError::Kind::OutOfMemory,
                     QStringLiteral("Memori komputer tidak cukup untuk %1 tabel %2%3. Tutup jendela atau program lain, "
                                    "lalu coba lagi.")
                         .arg(action, QLatin1String(table_.name), records));
}

void RecordSource::outOfMemoryWriting() const {
    throw outOfMemory(QStringLiteral("menyimpan data pada"),
                      QStringLiteral(" (%1 data)").arg(QLocale(QLocale::Indonesian).toString(loadedCount())));
}

DataError RecordSource::partialRead(const DataError& cause) const {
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

namespace {
// The records a window gets before it shows: the first screens of a grid.
constexpr int headRecords = 100;
} // namespace

void RecordSource::startReading() {
    loader_ = std::make_unique<SnapshotLoader>(connection_->source(), table_, headRecords, [this] {
        // The analyzer does not follow the queued call's ownership into Qt's event loop.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks,clang-analyzer-cplusplus.NewDelete)
        QMetaObject::invokeMethod(this, &RecordSource::adoptWholeSnapshot, Qt::QueuedConnection);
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
    position_ = 0;
}

bool RecordSource::finishReading() {
    if (!loader_)
        return !loadFailure_;
    const int first = loadedCount();
    try {
        TableSnapshot whole = loader_->whole();
        loader_.reset();
        // The first records are those of the head, read in the same read: the position stays.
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

void RecordSource::waitUntilLoaded() {
    if (!finishReading())
        throw *loadFailure_;
}

void RecordSource::adoptWholeSnapshot() {
    // Whoever needed the rest first has already adopted it, or been refused with the failure.
    if (loader_ && !finishReading())
        Q_EMIT readFailed(loadFailure_->text());
}

int RecordSource::recordCount() const {
    // Logically constant: the count is that of the snapshot taken at open, only known once read.
    const_cast<RecordSource*>(this)->waitUntilLoaded();
    return loadedCount();
}

bool RecordSource::eof() const {
    if (ids_.empty() && isLoaded())
        return true;
    if (position_ < loadedCount())
        return false;
    // Past the records read: the end, unless more are still coming. A failed read has no more.
    return loadFailure_ || position_ >= recordCount();
}

void RecordSource::leaveCurrent() {
    Q_EMIT aboutToMove();
    if (mode_ != Mode::None)
        update();
}

void RecordSource::setPosition(int position) {
    if (position >= loadedCount())
        waitUntilLoaded();
    position_ = std::clamp(position, -1, loadedCount());
    currentDeleted_ = false;
    Q_EMIT currentChanged(currentRow());
}

void RecordSource::moveFirst() {
    if (ids_.empty())
        return;
    leaveCurrent();
    setPosition(0);
}

void RecordSource::moveLast() {
    if (ids_.empty())
        return;
    leaveCurrent();
    waitUntilLoaded();
    setPosition(recordCount() - 1);
}

void RecordSource::moveNext() {
    leaveCurrent();
    setPosition(currentDeleted_ ? position_ : position_ + 1);
}

void RecordSource::movePrevious() {
    leaveCurrent();
    setPosition(position_ - 1);
}

void RecordSource::moveTo(int row) {
    if (row >= loadedCount())
        waitUntilLoaded();
    if (row < 0 || row >= loadedCount() || (row == currentRow()))
        return;
    leaveCurrent();
    setPosition(row);
}

bool RecordSource::find(int field, const QString& value) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    leaveCurrent();
    waitUntilLoaded();
    if (eof()) {
        setPosition(recordCount());
        return false;
    }
    const QByteArray wanted = value.toUtf8();
    const auto from = static_cast<size_t>(std::max(position_, 0));
    const size_t found = columns_[static_cast<size_t>(field)].find(from, view(wanted));
    setPosition(static_cast<int>(found));
    return hasCurrent();
}

bool RecordSource::find(const QString& fieldName, const QString& value) {
    const int field = table_.fieldIndex(fieldName);
    if (field < 0) {
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Field %1 tidak ada dalam tabel %2.").arg(fieldName, QLatin1String(table_.name)));
    }
    return find(field, value);
}

QString RecordSource::text(int field) const {
    const auto& pending = pending_[static_cast<size_t>(field)];
    if (mode_ != Mode::None && (pending.set || mode_ == Mode::Adding))
        return pending.value.null ? QString() : QString::fromUtf8(pending.value.bytes);
    return hasCurrent() ? cellText(position_, field) : QString();
}

bool RecordSource::isNull(int field) const {
    const auto& pending = pending_[static_cast<size_t>(field)];
    if (mode_ != Mode::None && (pending.set || mode_ == Mode::Adding))
        return pending.value.null;
    return !hasCurrent() || cellIsNull(position_, field);
}

QDateTime RecordSource::dateTime(int field) const {
    return isNull(field) ? QDateTime() : FieldText::parseStoredDateTime(text(field));
}

bool RecordSource::boolean(int field) const {
    return !isNull(field) && FieldText::parseStoredBoolean(text(field));
}

QString RecordSource::cellText(int row, int field) const {
    return fromView(columns_[static_cast<size_t>(field)].value(static_cast<size_t>(row)));
}

bool RecordSource::cellIsNull(int row, int field) const {
    return columns_[static_cast<size_t>(field)].isNull(static_cast<size_t>(row));
}

void RecordSource::requireCurrent(const QString& action) const {
    if (!hasCurrent()) {
        throw DataError(DataError::Kind::NoCurrentRecord,
                        QStringLiteral("Tidak ada data yang sedang dipilih untuk %1.").arg(action));
    }
}

void RecordSource::addNew() {
    leaveCurrent();
    // A new record goes after the whole snapshot.
    waitUntilLoaded();
    for (auto& pending : pending_)
        pending = Pending{};
    mode_ = Mode::Adding;
}

void RecordSource::setPending(int field, bool null, const QByteArray& bytes) {
    if (field < 0 || field >= table_.fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    if (mode_ == Mode::None) {
        requireCurrent(QStringLiteral("diubah"));
        mode_ = Mode::Editing;
    }
    pending_[static_cast<size_t>(field)] = Pending{true, StoredValue{null, null ? QByteArray() : bytes}};
}

void RecordSource::setText(int field, const QString& value) {
    setPending(field, false, value.toUtf8());
}

void RecordSource::setDate(int field, const QDate& date) {
    if (!date.isValid())
        setNull(field);
    else
        setPending(field, false, FieldText::storedDate(date).toUtf8());
}

void RecordSource::setDateTime(int field, const QDateTime& dateTime) {
    if (!dateTime.isValid())
        setNull(field);
    else
        setPending(field, false, FieldText::storedDateTime(dateTime).toUtf8());
}

void RecordSource::setBoolean(int field, bool value) {
    setPending(field, false, value ? QByteArray("1") : QByteArray("0"));
}

void RecordSource::setNull(int field) {
    setPending(field, true, {});
}

void RecordSource::cancelUpdate() {
    for (auto& pending : pending_)
        pending = Pending{};
    mode_ = Mode::None;
}

StoredValues RecordSource::storedValues(int row) const {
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

StoredValues RecordSource::valuesToWrite() const {
    // A change writes every field: those not set keep what the snapshot holds.
    StoredValues values = mode_ == Mode::Editing ? storedValues(position_) : StoredValues(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].set)
            values[i] = pending_[i].value;
    }
    return values;
}

void RecordSource::prepareSnapshot(const StoredValues& values, bool appending) {
    try {
        if (appending && ids_.size() == ids_.capacity())
            ids_.reserve(ids_.capacity() + ids_.capacity() / 2 + 64);
        for (size_t i = 0; i < values.size(); ++i)
            columns_[i].prepare(view(values[i].bytes), appending);
    } catch (const std::bad_alloc&) {
        outOfMemoryWriting();
    }
}

void RecordSource::storeInSnapshot(int row, const StoredValues& values) {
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

void RecordSource::insertPending() {
    waitUntilLoaded();
    const StoredValues values = valuesToWrite();
    prepareSnapshot(values, true);
    // What the snapshot keeps is what the database gives back, so the next write compares like with like.
    const StoredRecord stored = connection_->insert(table_, values);
    prepareSnapshot(stored.values, true);

    const int row = recordCount();
    ids_.push_back(stored.id);
    storeInSnapshot(row, stored.values);
    cancelUpdate();
    Q_EMIT recordAppended(row);
    setPosition(row);
}

void RecordSource::updatePending() {
    // The record is one of those read: the rest of the table need not be there, only the read ended.
    finishReading();
    requireCurrent(QStringLiteral("disimpan"));
    const StoredValues values = valuesToWrite();
    const int row = position_;
    prepareSnapshot(values, false);
    StoredValues stored;
    try {
        stored = connection_->update(table_, ids_[static_cast<size_t>(row)], storedValues(row), values);
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Change, values);
        throw;
    }
    prepareSnapshot(stored, false);

    storeInSnapshot(row, stored);
    cancelUpdate();
    Q_EMIT recordChanged(row);
}

void RecordSource::update() {
    if (mode_ == Mode::Adding)
        insertPending();
    else if (mode_ == Mode::Editing)
        updatePending();
}

void RecordSource::deleteCurrent() {
    finishReading();
    requireCurrent(QStringLiteral("dihapus"));
    cancelUpdate();
    const int row = position_;
    try {
        connection_->remove(table_, ids_[static_cast<size_t>(row)], storedValues(row));
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Conflict)
            refuseStale(row, RefusedChange::Attempt::Delete, {});
        throw;
    }
    dropFromSnapshot(row);
}

void RecordSource::dropFromSnapshot(int row) {
    ids_.erase(ids_.begin() + row);
    for (auto& column : columns_)
        column.erase(static_cast<size_t>(row));
    if (row == position_)
        currentDeleted_ = true;
    else if (row < position_)
        --position_;
    Q_EMIT recordRemoved(row);
    if (currentDeleted_)
        Q_EMIT currentChanged(-1);
}

std::optional<StoredValues> RecordSource::readAgain(int row) {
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

void RecordSource::refuseStale(int row, RefusedChange::Attempt attempt, const StoredValues& typed) {
    const StoredValues shown = storedValues(row);
    cancelUpdate();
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

int RecordSource::readAppended() {
    waitUntilLoaded();
    std::vector<int> fields(static_cast<size_t>(table_.fieldCount()));
    for (int i = 0; i < table_.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    TableRead read{table_, fields};
    if (!ids_.empty())
        read.after = *std::max_element(ids_.begin(), ids_.end());
    const int first = loadedCount();
    try {
        connection_->read(read, [this](RecordId id, const StoredRow& row) {
            if (ids_.size() == ids_.capacity())
                ids_.reserve(ids_.capacity() + ids_.capacity() / 2 + 64);
            for (size_t i = 0; i < columns_.size(); ++i) {
                const bool null = row.isNull(static_cast<int>(i));
                const std::string_view text = null ? std::string_view() : row.text(static_cast<int>(i));
                columns_[i].prepare(text, true);
                if (null)
                    columns_[i].appendNull();
                else
                    columns_[i].append(text);
            }
            ids_.push_back(id);
        });
    } catch (const std::bad_alloc&) {
        // A record half taken in leaves again: every column holds the same records.
        for (auto& column : columns_) {
            while (column.size() > ids_.size())
                column.erase(column.size() - 1);
        }
        outOfMemoryWriting();
    }
    if (loadedCount() > first)
        Q_EMIT recordsLoaded(first);
    return loadedCount() - first;
}

std::size_t RecordSource::memoryUsed() const {
    const_cast<RecordSource*>(this)->waitUntilLoaded();
    std::size_t bytes = ids_.capacity() * sizeof(RecordId);
    for (const auto& column : columns_)
        bytes += column.memoryUsed();
    return bytes;
}
