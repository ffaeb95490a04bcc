#pragma once

#include "ColumnStore.h"
#include "Connection.h"

#include <condition_variable>
#include <exception>
#include <functional>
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
};

// Reads a whole table into a snapshot on a thread of its own, through a connection of its own and
// in one read, so the snapshot is the table of one moment even while the program goes on. The first
// records are handed over as soon as they are there, so a window can show its first record while
// the rest is still read. Only the owner's thread calls the member functions.
class SnapshotLoader {
public:
    // `finished` is called on the loader's thread once the whole table is there (or the read failed).
    SnapshotLoader(DataSource source, const TableSchema& table, int headRecords, std::function<void()> finished);
    // Stops a read that is still going on.
    ~SnapshotLoader();
    SnapshotLoader(const SnapshotLoader&) = delete;
    SnapshotLoader& operator=(const SnapshotLoader&) = delete;

    // Waits for the first records (every record of a smaller table: then `complete` is set). Throws
    // DataError, or std::bad_alloc when memory ran out, when the read failed before they were all there.
    TableSnapshot head(bool& complete);
    // Waits for the whole table, once. Throws as head().
    TableSnapshot whole();

private:
    void read(const DataSource& source, const TableSchema& table);

    const int headRecords_;
    std::function<void()> finished_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool headReady_ = false;
    bool done_ = false;
    TableSnapshot head_;
    TableSnapshot whole_;
    std::exception_ptr failure_;
    std::exception_ptr headFailure_;
    std::thread thread_;
};
