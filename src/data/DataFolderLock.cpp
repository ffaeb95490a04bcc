/*
 * Opens the folder itself, polls a non-blocking flock on that descriptor until it is granted or
 * the wait runs out, and holds the lock for as long as the descriptor stays open.
 */
#include "DataFolderLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataFolderLock::DataFolderLock(const QString& folder, Kind kind, int waitMs) {
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    const int operation = (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd_, operation) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK)
            return;
        if (waited.elapsed() >= waitMs)
            break;
        QThread::msleep(10);
    }
    // Set only when the wait ran out; a failed open or another flock error leaves both flags
    // false.
    busy_ = true;
    release();
}

DataFolderLock::~DataFolderLock() {
    release();
}

void DataFolderLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    held_ = false;
}
