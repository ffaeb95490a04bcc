// Platform for Linux (and, apart from renameat2, any POSIX system with flock).
#include "Platform.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {
// Wraps Linux system calls behind plain functions that take Qt paths or open descriptors. Each
// path passes through one helper that encodes it as the file name bytes the kernel expects. Calls
// that can fail mostly hand back errno at once, as the result or through `error`, so callers need
// not read errno themselves. Descriptors returned by the opening functions belong to the caller,
// who ends them with close(); a lock taken through tryLock() lasts no longer than its open file.
QByteArray name(const QString& path) {
    return QFile::encodeName(path);
}
} // namespace

int renameWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, name(from).constData(), AT_FDCWD, name(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // Only "flag not supported" (EINVAL) and "no such call" (ENOSYS) lead to the fallback; EEXIST,
    // for one, is final and goes straight back.
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without RENAME_NOREPLACE: link() refuses an existing name, then the old one goes.
    if (::link(name(from).constData(), name(to).constData()) != 0)
        return errno;
    ::unlink(name(from).constData());
    return 0;
}

int renameReplacing(const QString& from, const QString& to) {
    return ::rename(name(from).constData(), name(to).constData()) == 0 ? 0 : errno;
}

int link(const QString& existing, const QString& newName) {
    return ::link(name(existing).constData(), name(newName).constData()) == 0 ? 0 : errno;
}

int createNew(const QString& path, int& error) {
    // O_EXCL makes the existence check and the creation one step: of two programs creating the
    // same name, one gets EEXIST.
    const int fd = ::open(name(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}

int openForReading(const QString& path, int& error) {
    const int fd = ::open(name(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    error = fd < 0 ? errno : 0;
    return fd;
}

void close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

int syncData(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

void startWriteBack(int fd) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void syncFolder(const QString& folder) {
    const int fd = ::open(name(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int tryLock(int fd, bool exclusive) {
    return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno;
}

int openFolder(const QString& folder, int& error) {
    const int fd = ::open(name(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    return fd;
}

bool lockedByAnother(const QString& path) {
    int error = 0;
    const int fd = openForReading(path, error);
    // A file that is gone (ENOENT) has no holder; EACCES, for example, gives true.
    if (fd < 0)
        return error != ENOENT;
    // An exclusive try collides with shared holders too, and with another open of the file in this
    // same process. If it succeeds, the close below lets go of it again.
    const bool held = tryLock(fd, true) == EWOULDBLOCK;
    ::close(fd);
    return held;
}

Kind kindOf(const QString& path) {
    struct stat info {};
    // A dangling link gives Missing, while a path that may not be searched (EACCES) gives Other,
    // so it does not pass for a free name.
    if (::stat(name(path).constData(), &info) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Other;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

bool onReadOnlyDisk(const QString& folder) {
    struct statvfs disk {};
    return ::statvfs(name(folder).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
}

bool fileSizeLimited() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

qint64 processId() {
    return ::getpid();
}

QString userName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The call also returns 0 when the user has no entry, so `found` must be checked as well.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return {};
}

void treatFileSizeLimitAsFullDisk() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace Platform
