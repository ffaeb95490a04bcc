#include "ChangeWatcher.h"

#include "DataError.h"

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// What the watcher and its thread share. The thread owns its connection and feed; it tells the
// watcher only while the watcher is there (`owner`, under the lock).
struct ChangeWatcher::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool finished = false;
    ChangeWatcher* owner = nullptr;
    // Told by the thread, not yet taken by the watcher.
    std::vector<OutsideChange> pending;

    // Waits `ms` or until the watcher stops; false once it stops.
    bool pause(int ms) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop; });
    }
};

namespace {
struct Feed {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<ChangeFeed> feed;

    void open(const DataSource& source) {
        connection = Connection::open(source);
        feed = connection->changeFeed();
    }
    void close() {
        feed.reset();
        connection.reset();
    }
};
} // namespace

ChangeWatcher::ChangeWatcher(const DataSource& source, QObject* parent)
    : QObject(parent), source_(source), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    auto feed = std::make_shared<Feed>();
    // A file's feed starts at once, from its newest history entry, so nothing committed after this
    // is missed. A server's is made on the thread, never holding up a window (however slow the
    // server), and catches up with what was committed meanwhile itself.
    if (source_.traits().holdsAFile) {
        try {
            feed->open(source_);
        } catch (const DataError&) {
            // The thread tries again; the windows tell the clerk what is wrong with the database.
            feed->close();
        }
    }
    std::thread([shared = shared_, source = source_, feed] {
        while (shared->pause(intervalMs)) {
            try {
                if (!feed->feed)
                    feed->open(source);
                std::vector<OutsideChange> changes = feed->feed->take();
                if (changes.empty())
                    continue;
                const std::lock_guard lock(shared->mutex);
                // Handed over to the watcher, which takes them on its own thread (deliver()).
                if (shared->owner)
                    shared->pending.insert(shared->pending.end(), changes.begin(), changes.end());
            } catch (const DataError& error) {
                // A file another program holds for a moment is asked again at once; else after a pause.
                if (error.kind() != DataError::Kind::Locked) {
                    feed->close();
                    if (!shared->pause(3000))
                        break;
                }
            } catch (const std::exception&) {
                feed->close();
                if (!shared->pause(3000))
                    break;
            }
        }
        feed->close();
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->wake.notify_all();
    }).detach();
    auto* handOver = new QTimer(this);
    connect(handOver, &QTimer::timeout, this, &ChangeWatcher::deliver);
    handOver->start(handOverMs);
}

ChangeWatcher::~ChangeWatcher() {
    std::unique_lock lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->stop = true;
    shared_->wake.notify_all();
    // A thread that is not in the middle of asking ends at once. One that waits on a server that
    // does not answer is left to end by itself, with what it owns.
    shared_->wake.wait_for(lock, std::chrono::seconds(1), [this] { return shared_->finished; });
}

bool ChangeWatcher::watches(const DataSource& source) const {
    return source.engine == source_.engine && source.location == source_.location;
}

void ChangeWatcher::deliver() {
    std::vector<OutsideChange> changes;
    {
        const std::lock_guard lock(shared_->mutex);
        changes.swap(shared_->pending);
    }
    if (!changes.empty())
        tell(changes);
}

void ChangeWatcher::tell(const std::vector<OutsideChange>& changes) {
    std::map<const TableSchema*, std::vector<RecordId>> byTable;
    for (const OutsideChange& change : changes)
        byTable[change.table].push_back(change.id);
    for (const auto& [table, ids] : byTable)
        Q_EMIT changed(table, ids);
}
