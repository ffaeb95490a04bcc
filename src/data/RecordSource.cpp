#include "RecordSource.h"

#include "DataError.h"
#include "FieldText.h"

#include <algorithm>

// The current record that peers share. It follows the table's removals, the records it takes in
// between others, and the rest of the read, once for all of them.
struct CursorPosition {
    int row = 0;
    bool currentDeleted = false;
    // Past the last record, known without the whole table: a find that found nothing.
    bool pastEnd = false;
    // Counts the table's removals; `currentRemovedAt` is the one that took the current record.
    int removals = 0;
    int currentRemovedAt = -1;
    std::vector<RecordSource*> peers;
    QObject watcher;

    explicit CursorPosition(RecordTable& table) {
        QObject::connect(&table, &RecordTable::recordRemoved, &watcher, [this](int removed) {
            ++removals;
            if (removed == row) {
                currentDeleted = true;
                currentRemovedAt = removals;
            } else if (removed < row) {
                --row;
            }
        });
        QObject::connect(&table, &RecordTable::recordAppended, &watcher, [this, &table](int added) {
            // A record taken in between others moves the ones after it down.
            if (added <= row && added < table.loadedCount() - 1)
                ++row;
        });
        QObject::connect(&table, &RecordTable::recordsLoaded, &watcher, [this, &table](int first) {
            // A record known ahead of the read is found again at its place in the whole table.
            if (row < first || pastEnd)
                return;
            const std::vector<RecordId>& before = table.rowsBeforeTheRest();
            const auto index = static_cast<size_t>(row - first);
            if (index >= before.size()) {
                row = table.loadedCount();
                return;
            }
            const int now = table.rowOf(before[index]);
            if (now >= 0) {
                row = now;
            } else {
                // Gone meanwhile: no record is current, and the next one is where it stood.
                row = first;
                currentDeleted = true;
            }
        });
    }
};

RecordSource::RecordSource(const DataSource& source, const TableSchema& table, QObject* parent)
    : RecordSource(std::make_shared<RecordTable>(source, table), parent) {}

RecordSource::RecordSource(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent)
    : RecordSource(std::make_shared<RecordTable>(std::move(connection), table), parent) {}

RecordSource::RecordSource(const std::shared_ptr<RecordTable>& table, QObject* parent)
    : RecordSource(table, std::make_shared<CursorPosition>(*table), parent) {}

RecordSource::RecordSource(std::shared_ptr<RecordTable> table, std::shared_ptr<CursorPosition> position,
                           QObject* parent)
    : QObject(parent), table_(std::move(table)), position_(std::move(position)) {
    position_->peers.push_back(this);
    follow();
}

RecordSource* RecordSource::peerOf(RecordSource& other, QObject* parent) {
    return new RecordSource(other.table_, other.position_, parent);
}

RecordSource::~RecordSource() {
    std::erase(position_->peers, this);
}

void RecordSource::follow() {
    RecordTable* table = table_.get();
    connect(table, &RecordTable::recordsLoaded, this, &RecordSource::tableTookInTheRest);
    connect(table, &RecordTable::saveSettled, this, &RecordSource::saveSettled);
    connect(table, &RecordTable::readFailed, this, &RecordSource::readFailed);
    connect(table, &RecordTable::recordAppended, this, &RecordSource::recordAppended);
    connect(table, &RecordTable::recordsAppended, this, &RecordSource::recordsAppended);
    connect(table, &RecordTable::recordChanged, this, &RecordSource::recordChanged);
    // The shared position has followed the removal already: it was told first.
    connect(table, &RecordTable::recordRemoved, this, &RecordSource::tableLostRow);
}

void RecordSource::tableTookInTheRest(int first) {
    Q_EMIT recordsLoaded(first);
    // The shared position has found its record again: the displays mark it where it is now.
    if (position_->row >= first)
        Q_EMIT currentChanged(currentRow());
}

void RecordSource::tableLostRow(int row) {
    Q_EMIT recordRemoved(row);
    if (position_->currentRemovedAt == position_->removals)
        Q_EMIT currentChanged(-1);
}

bool RecordSource::bof() const {
    return table_->isEmpty() || position_->row < 0;
}

bool RecordSource::eof() const {
    if (position_->pastEnd)
        return true;
    if (table_->isEmpty() && table_->isLoaded())
        return true;
    if (position_->row < table_->loadedCount())
        return false;
    // Past the records read: the end, unless more are still coming. A failed read has no more.
    return table_->hasReadFailure() || position_->row >= table_->recordCount();
}

bool RecordSource::hasCurrent() const {
    return !bof() && !eof() && !position_->currentDeleted;
}

int RecordSource::currentRow() const {
    return hasCurrent() ? position_->row : -1;
}

void RecordSource::requireCurrent(const QString& action) const {
    if (!hasCurrent()) {
        throw DataError(DataError::Kind::NoCurrentRecord,
                        QStringLiteral("Tidak ada data yang sedang dipilih untuk %1.").arg(action));
    }
}

RecordId RecordSource::currentId() const {
    requireCurrent(QStringLiteral("dipakai"));
    return table_->idAt(position_->row);
}

void RecordSource::leaveCurrent() {
    // A copy: a guard may close a window, and its cursor with it.
    const std::vector<RecordSource*> peers = position_->peers;
    for (RecordSource* peer : peers) {
        if (peer->leaveGuard_)
            peer->leaveGuard_();
    }
}

void RecordSource::setPosition(int position) {
    if (position >= table_->loadedCount())
        table_->waitUntilLoaded();
    position_->row = std::clamp(position, -1, table_->loadedCount());
    position_->currentDeleted = false;
    position_->pastEnd = false;
    const std::vector<RecordSource*> peers = position_->peers;
    for (RecordSource* peer : peers)
        Q_EMIT peer->currentChanged(peer->currentRow());
}

void RecordSource::moveFirst() {
    if (table_->isEmpty())
        return;
    leaveCurrent();
    setPosition(0);
}

void RecordSource::moveLast() {
    if (table_->isEmpty())
        return;
    leaveCurrent();
    setPosition(table_->recordCount() - 1);
}

void RecordSource::stepFromAhead(int step) {
    // Past the first records the order of the table is known only once the rest is there.
    const int ordered = table_->orderedRows();
    if (table_->isReading() && (position_->row >= ordered || position_->row + step >= ordered))
        table_->waitUntilLoaded();
}

void RecordSource::moveNext() {
    leaveCurrent();
    if (position_->pastEnd)
        return;
    stepFromAhead(1);
    setPosition(position_->currentDeleted ? position_->row : position_->row + 1);
}

void RecordSource::movePrevious() {
    leaveCurrent();
    if (position_->pastEnd) {
        setPosition(table_->recordCount() - 1);
        return;
    }
    stepFromAhead(-1);
    setPosition(position_->row - 1);
}

void RecordSource::moveTo(int row) {
    if (row >= table_->loadedCount())
        table_->waitUntilLoaded();
    if (row < 0 || row >= table_->loadedCount() || row == currentRow())
        return;
    leaveCurrent();
    setPosition(row);
}

bool RecordSource::moveToRecord(RecordId id) {
    const int row = table_->rowOf(id);
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

bool RecordSource::find(int field, const QString& value) {
    if (field < 0 || field >= table().fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    leaveCurrent();
    if (!table_->isReading())
        table_->waitUntilLoaded();
    if (eof()) {
        goPastEnd();
        return false;
    }
    // While the rest is read the engine answers for it: nothing waits for the read.
    const int found = table_->find(field, value, std::max(position_->row, 0));
    if (found >= table_->loadedCount()) {
        goPastEnd();
        return false;
    }
    setPosition(found);
    return hasCurrent();
}

void RecordSource::goPastEnd() {
    if (!table_->isReading()) {
        setPosition(table_->recordCount());
        return;
    }
    position_->row = table_->loadedCount();
    position_->currentDeleted = false;
    position_->pastEnd = true;
    const std::vector<RecordSource*> peers = position_->peers;
    for (RecordSource* peer : peers)
        Q_EMIT peer->currentChanged(-1);
}

bool RecordSource::find(const QString& fieldName, const QString& value) {
    const int field = table().fieldIndex(fieldName);
    if (field < 0) {
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Field %1 tidak ada dalam tabel %2.").arg(fieldName, QLatin1String(table().name)));
    }
    return find(field, value);
}

QString RecordSource::text(int field) const {
    return hasCurrent() ? table_->text(position_->row, field) : QString();
}

bool RecordSource::isNull(int field) const {
    return !hasCurrent() || table_->isNull(position_->row, field);
}

QDateTime RecordSource::dateTime(int field) const {
    return isNull(field) ? QDateTime() : FieldText::parseStoredDateTime(text(field));
}

bool RecordSource::boolean(int field) const {
    return !isNull(field) && FieldText::parseStoredBoolean(text(field));
}

RecordValues RecordSource::currentValues() const {
    requireCurrent(QStringLiteral("dibaca"));
    return table_->values(position_->row);
}

RecordId RecordSource::append(const RecordValues& values) {
    leaveCurrent();
    const RecordId id = table_->append(values);
    setPosition(table_->rowOf(id));
    return id;
}

void RecordSource::change(RecordId id, const RecordValues& values) {
    table_->change(id, values);
}

void RecordSource::remove(RecordId id) {
    table_->remove(id);
}

void RecordSource::deleteCurrent() {
    requireCurrent(QStringLiteral("dihapus"));
    remove(currentId());
}
