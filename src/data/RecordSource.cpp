#include "RecordSource.h"

#include "DataError.h"
#include "FieldText.h"

#include <QLocale>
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

void RecordSource::outOfMemory(const QString& action) const {
    throw DataError(DataError::Kind::OutOfMemory,
                    QStringLiteral("Memori komputer tidak cukup untuk %1 tabel %2 (%3 data). Tutup jendela atau "
                                   "program lain, lalu coba lagi.")
                        .arg(action, QLatin1String(table_.name), QLocale(QLocale::Indonesian).toString(recordCount())));
}

namespace {
// The records a window gets before it shows: the first screens of a grid.
constexpr int headRecords = 100;
} // namespace

void RecordSource::startReading() {
    loader_ = std::make_unique<SnapshotLoader>(connection_->source(), table_, headRecords, [this] {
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
        outOfMemory(QStringLiteral("membaca"));
    } catch (const DataError& error) {
        loader_.reset();
        // SQLite's own allocations may be the ones that fail: told the same way, naming the table.
        if (error.kind() == DataError::Kind::OutOfMemory)
            outOfMemory(QStringLiteral("membaca"));
        throw;
    }
    position_ = 0;
}

void RecordSource::waitUntilLoaded() {
    if (loadFailure_)
        throw *loadFailure_;
    if (!loader_)
        return;
    const int first = loadedCount();
    try {
        TableSnapshot whole = loader_->whole();
        loader_.reset();
        // The first records are those of the head, read in the same read: the position stays.
        columns_ = std::move(whole.columns);
        ids_ = std::move(whole.ids);
    } catch (const std::bad_alloc&) {
        loader_.reset();
        try {
            outOfMemory(QStringLiteral("membaca"));
        } catch (const DataError& error) {
            loadFailure_ = error;
        }
        throw *loadFailure_;
    } catch (const DataError& error) {
        // Only the first records are there: whatever needs the rest is refused with the reason.
        loader_.reset();
        loadFailure_ = error;
        if (error.kind() == DataError::Kind::OutOfMemory) {
            try {
                outOfMemory(QStringLiteral("membaca"));
            } catch (const DataError& told) {
                loadFailure_ = told;
            }
        }
        throw *loadFailure_;
    }
    if (loadedCount() > first)
        Q_EMIT recordsLoaded(first);
}

void RecordSource::adoptWholeSnapshot() {
    try {
        waitUntilLoaded();
    } catch (const DataError&) {
        // Told to whoever needs the rest of the table: without the loader it is read again there.
    }
}

int RecordSource::recordCount() const {
    // Logically constant: the count is that of the snapshot taken at open, only known once read.
    const_cast<RecordSource*>(this)->waitUntilLoaded();
    return loadedCount();
}

bool RecordSource::eof() const {
    if (ids_.empty() && isLoaded())
        return true;
    return position_ >= loadedCount() && position_ >= recordCount();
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
        outOfMemory(QStringLiteral("menyimpan data pada"));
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
    waitUntilLoaded();
    requireCurrent(QStringLiteral("disimpan"));
    const StoredValues values = valuesToWrite();
    const int row = position_;
    prepareSnapshot(values, false);
    const StoredValues stored = connection_->update(table_, ids_[static_cast<size_t>(row)], storedValues(row), values);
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
    waitUntilLoaded();
    requireCurrent(QStringLiteral("dihapus"));
    cancelUpdate();
    const int row = position_;
    connection_->remove(table_, ids_[static_cast<size_t>(row)], storedValues(row));

    ids_.erase(ids_.begin() + row);
    for (auto& column : columns_)
        column.erase(static_cast<size_t>(row));
    currentDeleted_ = true;
    Q_EMIT recordRemoved(row);
    Q_EMIT currentChanged(-1);
}

std::size_t RecordSource::memoryUsed() const {
    const_cast<RecordSource*>(this)->waitUntilLoaded();
    std::size_t bytes = ids_.capacity() * sizeof(RecordId);
    for (const auto& column : columns_)
        bytes += column.memoryUsed();
    return bytes;
}
