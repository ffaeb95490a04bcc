#pragma once

#include <QString>
#include <QTemporaryDir>

class QProcess;

// A folder on which every write fails as it does on a full disk. When this process may mount a file
// system (root), it is a tiny tmpfs filled to the last block, and writes fail with ENOSPC; otherwise
// it is an ordinary folder, and the programs started through run() get a file size limit of 0 bytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored), so their writes fail with EFBIG. Either way files can still be
// made, empty, as on a real full disk.
class FullDisk {
public:
    // With `filled` false, the folder takes writes until fill().
    explicit FullDisk(bool filled = true);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // The full folder; it exists and is empty.
    QString folder() const { return folder_; }
    // How the disk is full, for the test log.
    QString how() const { return mounted_ ? QStringLiteral("tmpfs") : QStringLiteral("RLIMIT_FSIZE"); }
    // Fills the disk: from now on writes fail.
    void fill();
    // Makes room again: later writes succeed.
    void makeRoom();
    // Sets `process` up so that it writes onto the full disk; call before starting it.
    void prepare(QProcess& process) const;

private:
    QTemporaryDir dir_;
    QString folder_;
    bool mounted_ = false;
    bool full_ = false;
};
