/*
 * Polls for a lock on an open folder in the constructor and gives it up by closing the descriptor.
 */
#include "DataFolderLock.h"

#include "Platform.h"

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <utility>

DataFolderLock::DataFolderLock(const QString& folder, Kind kind, int waitMs) {
    int error = 0;
    fd_ = Platform::openFolder(folder, error);
    if (fd_ < 0)
        return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int result = Platform::tryLock(fd_, kind == Kind::Exclusive);
        if (result == 0) {
            held_ = true;
            return;
        }
        // Only EWOULDBLOCK means another holder. After another error neither held_ nor busy_ is
        // set, and the descriptor stays open until release().
        if (result != EWOULDBLOCK)
            return;
        if (waited.elapsed() >= waitMs)
            break;
        QThread::msleep(10);
    }
    busy_ = true;
    release();
}

DataFolderLock::~DataFolderLock() {
    release();
}

void DataFolderLock::release() {
    Platform::close(std::exchange(fd_, -1));
    held_ = false;
}
