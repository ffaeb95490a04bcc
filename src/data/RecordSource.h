#pragma once

#include "Connection.h"
#include "RecordTable.h"
#include "RecordValues.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct CursorPosition;

// A cursor with a current record over one table (RecordTable): a window's record source. It either
// owns its table (opened with it: a window that reads a table of its own) or is one view of a table
// that others look at too; views made as each other's peers share one current record, so a move in
// one is a move in all of them (the browse window and the dialogs of a shared table).
//
// Positions: row 0 .. recordCount()-1 is a record; before the first is BOF, past the last is EOF;
// both hold on an empty table. After the current record was deleted no record is current and the
// position stays: moveNext() goes to the record that followed it.
//
// Writes are whole records (RecordValues), by the record's identity, through the table: each is
// done or refused whole, and nothing is left pending in the cursor. Before the current record is
// left, the leave guards of every peer run (a window's bound boxes write what the clerk typed); a
// guard that throws keeps the move from happening, and the move throws the same.
class RecordSource : public QObject {
    Q_OBJECT
public:
    // Opens a table of its own, on the first record. Throws DataError.
    RecordSource(const DataSource& source, const TableSchema& table, QObject* parent = nullptr);
    // The same over a connection already made (tests make one with a fault of their choosing).
    RecordSource(std::unique_ptr<Connection> connection, const TableSchema& table, QObject* parent = nullptr);
    // A cursor of its own over a table others may look at too, on its first record.
    explicit RecordSource(const std::shared_ptr<RecordTable>& table, QObject* parent = nullptr);
    // A peer of `other`: the same table, and the same current record.
    static RecordSource* peerOf(RecordSource& other, QObject* parent = nullptr);
    ~RecordSource() override;

    const TableSchema& table() const { return table_->schema(); }
    RecordTable& records() const { return *table_; }
    const std::shared_ptr<RecordTable>& sharedRecords() const { return table_; }
    bool isPeerOf(const RecordSource& other) const { return position_ == other.position_; }

    // The exact number of records; waits for the whole snapshot.
    int recordCount() const { return table_->recordCount(); }
    // The records read so far, every one of them readable at once; for grids.
    int loadedCount() const { return table_->loadedCount(); }
    // Whether the table holds no record, known at once: its first records are read before it opens.
    bool isEmpty() const { return table_->isEmpty(); }
    bool isLoaded() const { return table_->isLoaded(); }
    bool isReading() const { return table_->isReading(); }
    // Waits until the whole snapshot is there. Throws DataError when the read failed.
    void waitUntilLoaded() { table_->waitUntilLoaded(); }
    bool bof() const;
    bool eof() const;
    bool hasCurrent() const;
    // The current row, or -1 when no record is current.
    int currentRow() const;
    // The identity of the current record; requires one.
    RecordId currentId() const;

    // Moves run the leave guards first (see above); when one throws they throw and stay.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void moveTo(int row);
    // Makes the record with this identity current, when the table holds it; returns whether it does.
    bool moveToRecord(RecordId id);
    // Forward from the current record (from the position after a delete): the first record whose
    // field equals `value` exactly, byte for byte and letter case included, becomes current. With
    // none, EOF. Returns whether one was found.
    bool find(int field, const QString& value);
    bool find(const QString& fieldName, const QString& value);

    // Values of the current record, as stored; empty when none is current.
    QString text(int field) const;
    bool isNull(int field) const;
    QDateTime dateTime(int field) const;
    QDate date(int field) const { return dateTime(field).date(); }
    bool boolean(int field) const;
    // Every field of the current record; requires one.
    RecordValues currentValues() const;

    // Values of any row of the snapshot, as stored; for grids.
    QString cellText(int row, int field) const { return table_->text(row, field); }
    bool cellIsNull(int row, int field) const { return table_->isNull(row, field); }
    // The stored UTF-8 bytes of a cell, valid until the table changes; for exports, which would spend
    // most of their time converting every value to a QString and back.
    std::string_view cellBytes(int row, int field) const { return table_->bytes(row, field); }

    // A new record after every other one, which then is the current record (of every peer too).
    RecordId append(const RecordValues& values);
    // The record with this identity takes these values; the position does not move.
    void change(RecordId id, const RecordValues& values);
    void remove(RecordId id);
    // Deletes the current record; the position does not move, and no record is current until the next move.
    void deleteCurrent();

    // Called before the current record is left by this cursor or a peer; it may throw to keep the
    // record current. One guard a cursor: a window's bound boxes.
    void setLeaveGuard(std::function<void()> guard) { leaveGuard_ = std::move(guard); }

    // Snapshot bytes, for the benchmarks.
    std::size_t memoryUsed() const { return table_->memoryUsed(); }

Q_SIGNALS:
    // The rows from `first` on came with the rest of the snapshot.
    void recordsLoaded(int first);
    // The rest of the table could not be read (RecordTable::readFailed).
    void readFailed(const QString& text);
    void currentChanged(int row);
    void recordAppended(int row);
    // The rows from `first` on are new records, entered together (RecordTable::appendAll).
    void recordsAppended(int first);
    void recordChanged(int row);
    void recordRemoved(int row);
    // A save whose answer was lost turned out stored or not (RecordTable::saveSettled).
    void saveSettled(const QString& text);

private:
    RecordSource(std::shared_ptr<RecordTable> table, std::shared_ptr<CursorPosition> position, QObject* parent);
    void follow();
    void leaveCurrent();
    void setPosition(int position);
    void tableLostRow(int row);
    void tableTookInTheRest(int first);
    // A step of `step` from the current record waits for the rest of the read when the order of the
    // records it goes between is not known yet.
    void stepFromAhead(int step);
    void goPastEnd();
    void requireCurrent(const QString& action) const;

    std::shared_ptr<RecordTable> table_;
    std::shared_ptr<CursorPosition> position_;
    std::function<void()> leaveGuard_;
};
