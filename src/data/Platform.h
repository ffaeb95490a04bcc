#pragma once

#include <QString>

// The few calls the data side needs from the operating system beyond what Qt offers: moves that
// never replace, syncing to the disk, advisory locks that go with their holder, and what a process
// does about its limits. One file implements them for each desktop system (PlatformLinux.cpp here);
// docs/platform.md says what another one must do. Failures come back as the system's error number
// (errno values), so FileProblem can word them for the clerk.
namespace Platform {

// rename() that never replaces a file at `to`: between the last check and the move another program
// may have made one there. 0, or the error number when the move did not happen (EEXIST for a file
// at `to`).
int renameWithoutReplacing(const QString& from, const QString& to);
// rename() over whatever file stands at `to`, in one step. 0 or the error number.
int renameReplacing(const QString& from, const QString& to);
// A second name for a file (a hard link). 0 or the error number; ENOTSUP, EPERM or EMLINK where the
// file system has no such names.
int link(const QString& existing, const QString& newName);

// Makes a new, empty file that did not exist, with the usual rights (0666 less the umask). Returns
// an open descriptor (for writing) or -1 with `error` set.
int createNew(const QString& path, int& error);
// Opens a file for reading without waiting on it (a FIFO opens at once). -1 with `error` set.
int openForReading(const QString& path, int& error);
void close(int fd);
// The file's data (not its times) on the disk. 0 or the error number.
int syncData(int fd);
// Starts writing the file's changed pages to the disk without waiting for it.
void startWriteBack(int fd);
// A folder's entries (a new name, a removed one) on the disk.
void syncFolder(const QString& folder);

// An advisory lock on an open file or folder, held by this open descriptor until it is closed (and
// so let go of by the system when its holder is killed). Without waiting: 0, EWOULDBLOCK while
// another holder keeps it, or another error (ENOLCK where the file system keeps no such locks).
int tryLock(int fd, bool exclusive);
// Opens a folder for tryLock(). -1 with `error` set.
int openFolder(const QString& folder, int& error);
// Whether another open file (of any process) holds the lock on `path` now. A file that cannot be
// opened counts as held, so it is never taken for a left-over.
bool lockedByAnother(const QString& path);

// What kind of thing stands at `path` (links followed).
enum class Kind { Missing, File, Folder, Other };
Kind kindOf(const QString& path);
// True when `folder` lies on a file system mounted read-only.
bool onReadOnlyDisk(const QString& folder);

// True when the process runs under a file size limit (RLIMIT_FSIZE, ulimit -f): a write that failed
// without a reason most likely met it (SQLite undoes the write, so the file no longer shows it).
bool fileSizeLimited();
// The process's own number, as it names its temporary files.
qint64 processId();
// The name of the desktop account the process runs under, from the system's user database (not
// from the environment); empty when it has none.
QString userName();
// A write past the process's file size limit (RLIMIT_FSIZE) fails like a write to a full disk (EFBIG)
// instead of ending the process (SIGXFSZ). For the start of main().
void treatFileSizeLimitAsFullDisk();
// The calling process ends when its parent does (for a child process that must not outlive it).
void endWithParent();

} // namespace Platform
