#pragma once

#include "AnswerWait.h"
#include "ColumnStore.h"
#include "Connection.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The records of one table as a record source keeps them: one column store per field, and each
// record's identity.
struct TableSnapshot {
    std::vector<ColumnStore> columns;
    std::vector<RecordId> ids;

    explicit TableSnapshot(int fields = 0) : columns(static_cast<size_t>(fields)) {}
    void append(RecordId id, const StoredRow& row);
    // The row of the record with this identity, or -1.
    int rowOf(RecordId id) const;
};

// The first records of a table, and the last identity the read covers.
struct SnapshotHead {
    TableSnapshot records;
    RecordId last = 0;
    // The whole table was no more than these records.
    bool complete = false;
};

// Reads a whole table into a snapshot on a thread of its own, through a connection of its own
// (Connection::readSnapshot), so that the program goes on meanwhile. The first records are handed
// over as soon as they are there, so a window can show its first record while the rest is still
// read. Only the owner's thread calls the member functions; they wait through `wait`, which on a
// server keeps the windows alive.
class SnapshotLoader {
public:
    // `finished` is called on the loader's thread once the whole table is there (or the read failed),
    // unless the loader is gone by then.
    SnapshotLoader(DataSource source, const TableSchema& table, int headRecords, std::function<void()> finished,
                   AnswerWait& wait = AnswerWait::blocking());
    // Stops a read that is still going on. A read stuck on a server that does not answer is left to
    // end by itself, on its thread, and its records are dropped.
    ~SnapshotLoader();
    SnapshotLoader(const SnapshotLoader&) = delete;
    SnapshotLoader& operator=(const SnapshotLoader&) = delete;

    // Waits for the first records (every record of a smaller table). Throws DataError, or
    // std::bad_alloc when memory ran out, when the read failed before they were all there, and
    // DataError (Abandoned) when the clerk stopped waiting.
    SnapshotHead head();
    // The same; `complete` says whether the whole table was no more than these.
    TableSnapshot head(bool& complete) {
        SnapshotHead first = head();
        complete = first.complete;
        return std::move(first.records);
    }
    // Waits for the whole table, once. Throws as head().
    TableSnapshot whole();
    // Whether the read has ended, so that whole() would not wait.
    bool isDone();

private:
    struct State;
    static void read(const std::shared_ptr<State>& state, const DataSource& source, const TableSchema& table);
    // Throws DataError (Abandoned) with `givenUp` when the clerk stops waiting.
    void waitUntil(const std::function<bool()>& ready, const QString& givenUp);

    std::shared_ptr<State> state_;
    AnswerWait& wait_;
    std::thread thread_;
};
