#pragma once

#include <QString>

// Marks a data folder as in use with the system's lock on the folder itself (flock), so nothing is
// left behind when a holder is killed. The program holds it shared while it has the database open;
// a restore, or an import, holds it alone. On a file system without such locks nothing is held and
// nothing is refused.
class DataFolderLock {
public:
    enum class Kind { Shared, Exclusive };

    // Takes the lock, waiting up to `waitMs` for a holder of the other kind to let go.
    DataFolderLock(const QString& folder, Kind kind, int waitMs = 0);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool held() const { return held_; }
    // Someone else holds it in a way that keeps this one out.
    bool busy() const { return busy_; }
    // Lets go of this process's hold (also in a child process, whose copy would outlive a killed parent).
    void release();

private:
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
};
