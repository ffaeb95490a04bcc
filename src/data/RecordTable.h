#pragma once

#include "ColumnStore.h"
#include "Connection.h"
#include "RecordValues.h"
#include "RefusedChange.h"
#include "Schema.h"
#include "SnapshotLoader.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

struct HistoryEntry;
struct HistoryRead;
class RecordTable;
class SaveCheck;

// A record the clerk is typing into, held by the window that shows it (RecordTable::hold): a change
// someone else makes to it meanwhile is not taken into the snapshot until the hold ends, so the
// clerk's write meets it as a conflict, exactly as when nobody had told. Ends with the object.
class RecordHold {
public:
    RecordHold(std::weak_ptr<RecordTable> table, RecordId id);
    ~RecordHold();
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;
    RecordId id() const { return id_; }

private:
    std::weak_ptr<RecordTable> table_;
    RecordId id_;
};

// One table of the training database as the program holds it: a static snapshot of every record,
// read when the table is opened, in the order of entry, plus the writes made through it. It has a
// connection of its own, through whichever engine the settings name, and knows nothing of a current
// record: the cursors over it (RecordSource) keep that, and several may look at one table.
//
// Writes are whole records, by identity: append, change and remove. Each reaches the database at
// once in one transaction, durable when the call returns, and either happens (the snapshot then
// holds what the database gives back) or is refused with a DataError and changes nothing, here or
// in the database. A change or a delete is optimistic: it happens only while the record still
// holds what the snapshot holds. When someone else changed or deleted it meanwhile, nothing is
// written, that one record is read again (or leaves the snapshot when it is gone) and the
// RefusedChange error tells the clerk, with what they typed. The signals tell every view of the
// table what changed, so that each shows the same.
//
// The snapshot is read by a thread of its own in one read, and the first records are there as soon
// as they are read: a window shows its first record at once however long the table is, and the rest
// follows. Nothing the clerk does waits for the rest but what needs the whole table (the exact
// count, the last record, a step past the first records). A find asks the engine for what the read
// has not brought yet, and a write goes to the database at once; the records they bring stand after
// the first ones as records known ahead of the read, until the rest comes and takes them in at their
// places. When the rest cannot be read (memory runs out, the file is damaged) the first records
// stay: changing or deleting one of them still works, and whatever needs the whole table is refused
// with the reason, told once by readFailed().
//
// A new record on a server carries the key of its save: a save whose answer was lost is not in
// doubt for long. Tried again (the same values), it finds the record instead of storing a second
// one; meanwhile a check asks the server until it can tell, and saveSettled() says what it found.
class RecordTable : public QObject, public std::enable_shared_from_this<RecordTable> {
    Q_OBJECT
public:
    // Connects to the training database and begins reading `table`. Throws DataError.
    RecordTable(const DataSource& source, const TableSchema& table, QObject* parent = nullptr);
    // The same over a connection already made (tests make one with a fault of their choosing).
    RecordTable(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent = nullptr);
    ~RecordTable() override;

    const TableSchema& schema() const { return table_; }

    // The exact number of records; waits for the whole snapshot.
    int recordCount();
    // The records there so far (the first ones read, then those known ahead of the read), every one
    // of them readable at once.
    int loadedCount() const { return static_cast<int>(ids_.size()); }
    // The rows in table order: all of them, or while the rest is read (or after it failed) the first
    // ones; the records known ahead of the read follow them in the order they came.
    int orderedRows() const { return firstRows_; }
    bool isEmpty() const { return ids_.empty(); }
    bool isLoaded() const { return !loader_ && !loadFailure_; }
    bool isReading() const { return loader_ != nullptr; }
    bool hasReadFailure() const { return loadFailure_.has_value(); }
    // Waits until the whole snapshot is there. Throws DataError when the read failed.
    void waitUntilLoaded();

    RecordId idAt(int row) const { return ids_[static_cast<size_t>(row)]; }
    // The row of the record with this identity, or -1 when the snapshot holds none.
    int rowOf(RecordId id) const;
    // While recordsLoaded() is told: the identities of the rows from its `first` on as they stood
    // before, the records known ahead of the read, so that a cursor on one finds it again.
    const std::vector<RecordId>& rowsBeforeTheRest() const { return rowsBeforeTheRest_; }

    // A value as stored; for grids, exports and the cursors.
    QString text(int row, int field) const;
    bool isNull(int row, int field) const {
        return columns_[static_cast<size_t>(field)].isNull(static_cast<size_t>(row));
    }
    // The stored UTF-8 bytes, valid until the table changes; for exports.
    std::string_view bytes(int row, int field) const {
        return columns_[static_cast<size_t>(field)].value(static_cast<size_t>(row));
    }
    RecordValues values(int row) const;

    // The first record in table order at or after row `from` whose field equals `value` exactly,
    // byte for byte and letter case included, and its row; loadedCount() when there is none. While
    // the rest is read, the engine finds it among the records not read yet (its index), and a record
    // found there joins those known ahead of the read.
    int find(int field, const QString& value, int from = 0);

    // The new record goes after every other one; returns its identity.
    RecordId append(const RecordValues& values);

    // Many new records after every other one, in one transaction (an import): each goes through the
    // connection's ordinary write of a new record, and the snapshot and the views take them in once
    // all of them are written (recordsAppended). A failure, or a cancel by `progress`, leaves
    // nothing, here or in the database. Records of other tables in `alsoWritten` go first in the
    // same transaction (the units and materials an import adds); their own tables take them in
    // with readAppended(). Returns how many records this table gained. Throws DataError, or what
    // `values` or `progress` throw.
    struct NewBatch {
        qint64 count = 0;
        // Fills in every field of record `index` (0 .. count-1).
        std::function<void(qint64 index, StoredValues& values)> values;
        std::vector<std::pair<const TableSchema*, StoredValues>> alsoWritten = {};
        // Told how many are written; it may throw to stop the batch.
        std::function<void(qint64 done, qint64 total)> progress = {};
    };
    qint64 appendAll(const NewBatch& batch);
    // Takes into the snapshot the records entered after its last one elsewhere (through another
    // connection), and tells the views (recordsAppended); returns how many came. Throws DataError.
    int readAppended();
    void change(RecordId id, const RecordValues& values);
    void remove(RecordId id);

    // Snapshot bytes, for the benchmarks.
    std::size_t memoryUsed();

    // Others changed these records (OutsideChange): each is read again and the snapshot follows,
    // with the usual signals; a record gone leaves it, one added elsewhere is appended. Nobody's
    // current record moves. A held record waits for its hold to end; while the snapshot is still
    // being read, they wait for it. A record that cannot be read now is tried at the next call.
    void takeOutsideChanges(const std::vector<RecordId>& ids);
    // Holds the record while the clerk types into it (RecordHold); the table must be owned by a
    // shared_ptr (every record source's is).
    std::shared_ptr<RecordHold> hold(RecordId id);

    // This table's history, or one record's (History.h), through the table's connection.
    void readHistory(HistoryRead read, const std::function<void(const HistoryEntry&)>& handle);
    QStringList historyClerks();
    // Brings back what the record of history entry `number` held before that change, as a new
    // change (recorded in turn); the snapshot takes it, a record that came back is appended.
    // Returns its identity. Throws DataError.
    RecordId restoreFromHistory(qint64 number);

Q_SIGNALS:
    // The rest of the snapshot came: the rows from `first` on are the rest, in table order, and the
    // rows that stood there before (records known ahead of the read) are among them.
    void recordsLoaded(int first);
    // The rest of the table could not be read; `text` says why, for the clerk. Emitted once, as the
    // read ends, unless something that needed the whole table met the failure first (and was refused
    // with the same text, which its caller shows).
    void readFailed(const QString& text);
    // A row came: a new record at the end (or between others, when a save settled late), or one
    // found ahead of the read.
    void recordAppended(int row);
    // The rows from `first` on are new records, entered together (appendAll, readAppended).
    void recordsAppended(int first);
    void recordChanged(int row);
    // The record at `row` left the table (deleted, here or elsewhere): the rows after it moved up.
    void recordRemoved(int row);
    // A save whose answer was lost turned out stored (the record is now in the table) or not stored.
    void saveSettled(const QString& text);

private:
    // A new record whose save was not answered: whether the server stored it is being found out.
    struct UnsettledSave {
        SaveKey key;
        StoredValues values;
        // Known stored (and added to the snapshot): the same save tried again gives this record.
        std::optional<RecordId> stored;
    };
    // Writes and finds on the window thread, one at a time: while one waits for a server the
    // windows run, and what they ask of this table meanwhile is refused.
    class Errand;

    void startReading(const DataSource& source);
    void takeHead(SnapshotHead head);
    // Ends the read: the whole snapshot is adopted, or the reason it failed is kept. False on failure.
    bool finishReading();
    // The same when the read has ended (so that nothing waits).
    void takeInTheRestIfRead();
    void adoptWholeSnapshot();
    void takeInTheRest(TableSnapshot whole);
    DataError partialRead(const DataError& cause) const;
    int requireRow(RecordId id, const QString& action);
    StoredValues storedValues(int row) const;
    // Room for `values` in the snapshot, made before they are written, so that what the database
    // accepted always finds its place.
    void prepareSnapshot(const StoredValues& values, bool appending);
    void storeInSnapshot(int row, const StoredValues& values);
    // A record the database now holds, taken in after every other one.
    void appendToSnapshot(RecordId id, const StoredRow& record);
    // Drops what was taken in after the first `rows` records.
    void keepFirst(int rows);
    int addAtEnd(RecordId id, const StoredValues& values);
    // The record was changed or deleted elsewhere since the snapshot read it: it is read afresh (or
    // leaves the snapshot when it is gone), and the clerk is told.
    [[noreturn]] void refuseStale(int row, RefusedChange::Attempt attempt, const StoredValues& typed);
    std::optional<StoredValues> readAgain(int row);
    void dropFromSnapshot(int row);
    DataError outOfMemory(const QString& action, const QString& records) const;
    [[noreturn]] void outOfMemoryWriting() const;
    // The record the engine finds for `field` = `value` among those the read has not brought yet.
    int findAhead(int field, const QByteArray& value, int from);
    QString summaryOf(const StoredValues& values) const;
    void settle(const SaveKey& key, const SaveOutcome& outcome);
    void watchUnsettled(const SaveKey& key, qint64 session);
    void openHead();

    friend class RecordHold;
    void release(RecordId id);
    void takeWaitingChanges();
    // Takes what the database now holds of these records into the snapshot.
    void readOutsideChanges(std::vector<RecordId> ids);
    void adopt(RecordId id, const std::optional<StoredValues>& now);

    const TableSchema& table_;
    bool remote_ = false;
    QString server_; // how messages name the database
    std::unique_ptr<Connection> connection_;
    std::map<RecordId, int> holds_;
    // Records changed elsewhere while held or while the snapshot was still read.
    std::set<RecordId> waiting_;
    std::vector<ColumnStore> columns_;
    std::vector<RecordId> ids_;
    std::optional<DataError> loadFailure_;
    std::unique_ptr<SnapshotLoader> loader_;
    // While the rest is read: the rows before firstRows_ are the first records in table order (as
    // this table changed them); the rows after are known ahead of the read.
    int firstRows_ = 0;
    RecordId firstLast_ = 0; // the identity of the last first record as read, 0 for none
    RecordId readUpTo_ = 0;  // the last identity the read covers
    std::set<RecordId> appendedAhead_;
    std::set<RecordId> changedDuringRead_;
    std::set<RecordId> removedDuringRead_;
    std::vector<RecordId> rowsBeforeTheRest_;
    bool busy_ = false;
    bool waitingForTheRest_ = false;
    bool restWaiting_ = false;
    std::vector<UnsettledSave> unsettled_;
    // Answers of the check that came while an errand waited, taken in after it.
    std::vector<std::pair<SaveKey, SaveOutcome>> settlementsWaiting_;
    std::unique_ptr<SaveCheck> saveCheck_;
};
