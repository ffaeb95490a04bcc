#include "SnapshotLoader.h"

namespace {
// Ends a read that is no longer wanted, from inside the row handler.
struct Stopped {};

std::vector<int> allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}
} // namespace

void TableSnapshot::append(RecordId id, const StoredRow& row) {
    ids.push_back(id);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (row.isNull(static_cast<int>(i)))
            columns[i].appendNull();
        else
            columns[i].append(row.text(static_cast<int>(i)));
    }
}

SnapshotLoader::SnapshotLoader(DataSource source, const TableSchema& table, int headRecords,
                               std::function<void()> finished)
    : headRecords_(headRecords), finished_(std::move(finished)), head_(table.fieldCount()), whole_(table.fieldCount()),
      thread_([this, source = std::move(source), &table] { read(source, table); }) {}

SnapshotLoader::~SnapshotLoader() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void SnapshotLoader::read(const DataSource& source, const TableSchema& table) {
    // Built here alone; handed over under the lock once each part is complete.
    TableSnapshot head(table.fieldCount());
    TableSnapshot whole(table.fieldCount());
    std::exception_ptr failure;
    bool headGiven = false;
    auto giveHead = [&] {
        const std::lock_guard lock(mutex_);
        head_ = std::move(head);
        headReady_ = true;
        headGiven = true;
        changed_.notify_all();
    };
    try {
        const std::unique_ptr<Connection> connection = Connection::open(source);
        long records = 0;
        connection->read({table, allFields(table)}, [&](RecordId id, const StoredRow& row) {
            if (records < headRecords_) {
                head.append(id, row);
            } else if (!headGiven) {
                giveHead();
            }
            whole.append(id, row);
            // A look at the flag now and then is enough to stop a read nobody waits for.
            if (++records % 4096 == 0) {
                const std::lock_guard lock(mutex_);
                if (stop_)
                    throw Stopped{};
            }
        });
    } catch (const Stopped&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        if (!headGiven) {
            head_ = std::move(head);
            headReady_ = true;
            // The first records were not all read: the head fails too.
            headFailure_ = failure;
        }
        whole_ = std::move(whole);
        failure_ = failure;
        done_ = true;
        changed_.notify_all();
    }
    if (finished_)
        finished_();
}

TableSnapshot SnapshotLoader::head(bool& complete) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return headReady_; });
    // A read that failed after the first records were there still gives them; whole() then fails.
    if (headFailure_)
        std::rethrow_exception(headFailure_);
    complete = done_ && !failure_ && whole_.ids.size() == head_.ids.size();
    return std::move(head_);
}

TableSnapshot SnapshotLoader::whole() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    if (failure_)
        std::rethrow_exception(failure_);
    return std::move(whole_);
}
