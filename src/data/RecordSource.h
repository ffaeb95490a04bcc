#pragma once

#include "ColumnStore.h"
#include "Connection.h"
#include "RefusedChange.h"
#include "Schema.h"
#include "SnapshotLoader.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A window's cursor over one whole table: a static snapshot read when it opens, in table order,
// plus the changes made through it. It has a connection of its own to the training database, through
// whichever engine the settings name. Every write reaches the database at once in its own transaction
// and is durable when the call returns. Writes are optimistic: changing or deleting a record that
// someone else changed or deleted since this snapshot read it fails with a DataError and changes
// nothing. The snapshot's memory follows the number of records; running out is a DataError too.
//
// The snapshot is read by a thread of its own in one read, and the first records are there as soon
// as they are read: a window shows its first record at once however long the table is, and the rest
// follows. Whatever needs the whole table (the exact count, the last record, a find, a new record)
// waits for it; loadedCount() and the rows below it never wait. When the rest cannot be read (memory
// runs out, the file is damaged) the first records stay: changing or deleting one of them still
// works, and whatever needs the whole table is refused with the reason, told once by readFailed().
//
// Positions: row 0 .. recordCount()-1 is a record; before the first is BOF, past the last is EOF;
// both hold on an empty table. After deleteCurrent() no record is current and the position stays:
// moveNext() goes to the record that followed the deleted one.
class RecordSource : public QObject {
    Q_OBJECT
public:
    // Connects to the training database and reads `table`; the first record, if any, is current.
    // Throws DataError.
    RecordSource(const DataSource& source, const TableSchema& table, QObject* parent = nullptr);
    // The same over a connection already made (tests make one with a fault of their choosing).
    RecordSource(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent = nullptr);
    ~RecordSource() override;

    const TableSchema& table() const { return table_; }

    // The exact number of records; waits for the whole snapshot.
    int recordCount() const;
    // The records read so far, every one of them readable at once; for grids.
    int loadedCount() const { return static_cast<int>(ids_.size()); }
    // Whether the record source holds no record, known at once: the first records are read before a
    // record source opens.
    bool isEmpty() const { return ids_.empty(); }
    bool isLoaded() const { return !loader_ && !loadFailure_; }
    // Whether the thread is still reading the rest of the table; false once it is there or failed.
    bool isReading() const { return loader_ != nullptr; }
    // Waits until the whole snapshot is there. Throws DataError when the read failed.
    void waitUntilLoaded();
    bool bof() const { return ids_.empty() || position_ < 0; }
    bool eof() const;
    bool hasCurrent() const { return !bof() && !eof() && !currentDeleted_; }
    // The current row, or -1 when no record is current.
    int currentRow() const { return hasCurrent() ? position_ : -1; }

    // Moves write a pending change first (see update()); when that write fails they throw and stay.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void moveTo(int row);
    // Forward from the current record (from the position after a delete): the first record whose
    // field equals `value` exactly, byte for byte and letter case included, becomes current. With
    // none, EOF. Returns whether one was found.
    bool find(int field, const QString& value);
    bool find(const QString& fieldName, const QString& value);

    // Values of the current record, including a pending change; empty when none is current.
    QString text(int field) const;
    bool isNull(int field) const;
    QDateTime dateTime(int field) const;
    QDate date(int field) const { return dateTime(field).date(); }
    bool boolean(int field) const;

    // The engine's identity of a row's record, which the certificate register names its result by.
    RecordId recordId(int row) const { return ids_[static_cast<size_t>(row)]; }

    // Values of any row of the snapshot, as stored; for grids.
    QString cellText(int row, int field) const;
    bool cellIsNull(int row, int field) const;
    // The stored UTF-8 bytes of a cell, valid until the record source changes; for exports, which
    // would spend most of their time converting every value to a QString and back.
    std::string_view cellBytes(int row, int field) const {
        return columns_[static_cast<size_t>(field)].value(static_cast<size_t>(row));
    }

    // Changes. addNew() begins a new record; setting a field without it begins a change of the
    // current record. update() stores the pending record or change; when the write fails it throws and
    // the pending values stay, so the caller can try again or cancelUpdate().
    void addNew();
    void setText(int field, const QString& value);
    void setDate(int field, const QDate& date);
    void setDateTime(int field, const QDateTime& dateTime);
    void setBoolean(int field, bool value);
    void setNull(int field);
    bool isEditing() const { return mode_ != Mode::None; }
    bool isAdding() const { return mode_ == Mode::Adding; }
    void update();
    void cancelUpdate();
    // Deletes the current record from the table; a pending change of it is dropped first.
    void deleteCurrent();

    // Snapshot bytes, for the benchmarks.
    std::size_t memoryUsed() const;

Q_SIGNALS:
    // The rows from `first` on came with the rest of the snapshot.
    void recordsLoaded(int first);
    // The rest of the table could not be read; `text` says why, for the clerk. Emitted once, as the
    // read ends, unless something that needed the whole table met the failure first (and was refused
    // with the same text, which its caller shows).
    void readFailed(const QString& text);
    // Before the current record is left: bound editors hand over what was typed.
    void aboutToMove();
    void currentChanged(int row);
    void recordAppended(int row);
    void recordChanged(int row);
    void recordRemoved(int row);

private:
    enum class Mode { None, Editing, Adding };
    struct Pending {
        bool set = false;
        StoredValue value;
    };

    void startReading();
    // Ends the read: the whole snapshot is adopted, or the reason it failed is kept. False on failure.
    bool finishReading();
    void adoptWholeSnapshot();
    DataError partialRead(const DataError& cause) const;
    void leaveCurrent();
    void setPosition(int position);
    void setPending(int field, bool null, const QByteArray& bytes);
    void requireCurrent(const QString& action) const;
    StoredValues storedValues(int row) const;
    StoredValues valuesToWrite() const;
    // Room for `values` in the snapshot, made before they are written, so that what the database
    // accepted always finds its place.
    void prepareSnapshot(const StoredValues& values, bool appending);
    void storeInSnapshot(int row, const StoredValues& values);
    void insertPending();
    void updatePending();
    // The record was changed or deleted elsewhere since the snapshot read it: it is read afresh (or
    // leaves the snapshot when it is gone), the pending change is dropped, and the clerk is told.
    [[noreturn]] void refuseStale(int row, RefusedChange::Attempt attempt, const StoredValues& typed);
    std::optional<StoredValues> readAgain(int row);
    // A record that left the table: the rows after it move up; when it was current, none is.
    void dropFromSnapshot(int row);
    DataError outOfMemory(const QString& action, const QString& records) const;
    [[noreturn]] void outOfMemoryWriting() const;

    const TableSchema& table_;
    std::unique_ptr<Connection> connection_;
    std::vector<ColumnStore> columns_;
    std::vector<RecordId> ids_;
    int position_ = 0;
    bool currentDeleted_ = false;
    Mode mode_ = Mode::None;
    std::vector<Pending> pending_;
    std::optional<DataError> loadFailure_;
    std::unique_ptr<SnapshotLoader> loader_;
};
