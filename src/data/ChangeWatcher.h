#pragma once

#include "Connection.h"
#include "DataSource.h"

#include <QObject>
#include <memory>
#include <vector>

// Hears of the changes that others commit to the training database (another program on the same
// computer, another clerk or tool on the server) and tells them, a moment later, on the thread of
// the object's owner: changed(table, ids). The engine's feed (Connection::changeFeed) is asked on
// a thread of its own a few times a second, so a slow or stopped server never holds up a window,
// nor a window's closing. Nothing committed after the constructor returns is missed: a file's feed
// is made at once, a server's catches up from its history. A feed that fails is made again after a
// pause.
class ChangeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ChangeWatcher(const DataSource& source, QObject* parent = nullptr);
    ~ChangeWatcher() override;
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    bool watches(const DataSource& source) const;

    // How often the feed is asked, and how often the watcher takes what it told.
    static constexpr int intervalMs = 300;
    static constexpr int handOverMs = 100;

Q_SIGNALS:
    void changed(const TableSchema* table, const std::vector<RecordId>& ids);

private:
    struct Shared;
    // Takes what the thread told since the last time.
    void deliver();
    void tell(const std::vector<OutsideChange>& changes);

    DataSource source_;
    std::shared_ptr<Shared> shared_;
};
