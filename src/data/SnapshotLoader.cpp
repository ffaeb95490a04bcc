#include "SnapshotLoader.h"

#include "Migrations.h"

#include <algorithm>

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

int TableSnapshot::rowOf(RecordId id) const {
    const auto found = std::lower_bound(ids.begin(), ids.end(), id);
    return found != ids.end() && *found == id ? static_cast<int>(found - ids.begin()) : -1;
}

// What the loader's thread and its owner share; it outlives the owner when the read is left to end
// by itself.
struct SnapshotLoader::State {
    State(int fields, int headRecords, std::function<void()> finished)
        : headRecords(headRecords), finished(std::move(finished)), head(fields), whole(fields) {}

    const int headRecords;
    std::function<void()> finished;
    WakeUp wakeUp;
    std::mutex mutex;
    bool stop = false;
    bool headReady = false;
    bool done = false;
    TableSnapshot head;
    RecordId last = 0;
    TableSnapshot whole;
    std::exception_ptr failure;
    std::exception_ptr headFailure;
};

SnapshotLoader::SnapshotLoader(DataSource source, const TableSchema& table, int headRecords,
                               std::function<void()> finished, AnswerWait& wait)
    : state_(std::make_shared<State>(table.fieldCount(), headRecords, std::move(finished))), wait_(wait),
      thread_([state = state_, source = std::move(source), &table] { read(state, source, table); }) {}

SnapshotLoader::~SnapshotLoader() {
    bool done = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stop = true;
        done = state_->done;
    }
    // A read that stops at its next few thousand records ends at once; one that waits for a server
    // may wait for its time-out, which the window closing must not.
    if (done)
        thread_.join();
    else
        thread_.detach();
}

void SnapshotLoader::read(const std::shared_ptr<State>& state, const DataSource& source, const TableSchema& table) {
    // Built here alone; handed over under the lock once each part is complete.
    TableSnapshot head(table.fieldCount());
    TableSnapshot whole(table.fieldCount());
    RecordId last = 0;
    std::exception_ptr failure;
    bool headGiven = false;
    auto giveHead = [&] {
        const std::lock_guard lock(state->mutex);
        state->head = std::move(head);
        state->last = last;
        state->headReady = true;
        headGiven = true;
        state->wakeUp.signal();
    };
    try {
        // The schema is checked with the first records, which on a server come in the same round
        // trip; the window's own connection, made meanwhile, brings an older layout up to date.
        std::unique_ptr<Connection> connection = Connection::openUnchecked(source);
        bool checked = false;
        const auto began = [&](RecordId readUpTo) {
            connection->refuseNewerSchema();
            connection->requireTable(table);
            checked = true;
            last = readUpTo;
        };
        long records = 0;
        const auto take = [&](RecordId id, const StoredRow& row) {
            if (records < state->headRecords) {
                head.append(id, row);
            } else if (!headGiven) {
                giveHead();
            }
            whole.append(id, row);
            // A look at the flag now and then is enough to stop a read nobody waits for.
            if (++records % 4096 == 0) {
                const std::lock_guard lock(state->mutex);
                if (state->stop)
                    throw Stopped{};
            }
        };
        try {
            connection->readSnapshot({table, allFields(table)}, began, take);
        } catch (const DataError&) {
            // An older layout whose upgrade was under way: read once it is done (open waits for it).
            if (checked || records > 0 || connection->schemaVersion() >= Migrations::current())
                throw;
            connection = Connection::open(source);
            connection->readSnapshot({table, allFields(table)}, began, take);
        }
    } catch (const Stopped&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(state->mutex);
    if (!headGiven) {
        state->head = std::move(head);
        state->last = last;
        state->headReady = true;
        // The first records were not all read: the head fails too.
        state->headFailure = failure;
    }
    state->whole = std::move(whole);
    state->failure = failure;
    state->done = true;
    state->wakeUp.signal();
    // Under the lock: the owner, once it has set `stop`, is never called back.
    if (state->finished && !state->stop)
        state->finished();
}

void SnapshotLoader::waitUntil(const std::function<bool()>& ready, const QString& givenUp) {
    for (;;) {
        {
            const std::lock_guard lock(state_->mutex);
            if (ready())
                return;
        }
        if (wait_.waitFor(state_->wakeUp.descriptor(), false, QDeadlineTimer(QDeadlineTimer::Forever)) ==
            AnswerWait::Outcome::GivenUp) {
            throw DataError(DataError::Kind::Abandoned, givenUp);
        }
        state_->wakeUp.drain();
    }
}

SnapshotHead SnapshotLoader::head() {
    waitUntil([this] { return state_->headReady; },
              QStringLiteral("Penantian data dari server dihentikan (Batal), jadi tabel ini tidak dibuka."));
    const std::lock_guard lock(state_->mutex);
    // A read that failed after the first records were there still gives them; whole() then fails.
    if (state_->headFailure)
        std::rethrow_exception(state_->headFailure);
    SnapshotHead head;
    head.complete = state_->done && !state_->failure && state_->whole.ids.size() == state_->head.ids.size();
    head.last = state_->last;
    head.records = std::move(state_->head);
    return head;
}

TableSnapshot SnapshotLoader::whole() {
    waitUntil([this] { return state_->done; },
              QStringLiteral("Penantian sisa data dari server dihentikan (Batal). Data itu tetap dibaca; coba "
                             "lagi sebentar lagi."));
    const std::lock_guard lock(state_->mutex);
    if (state_->failure)
        std::rethrow_exception(state_->failure);
    return std::move(state_->whole);
}

bool SnapshotLoader::isDone() {
    const std::lock_guard lock(state_->mutex);
    return state_->done;
}
