#pragma once

#include <QString>

// The file an export writes, built under a temporary name in the target's own folder and moved over
// the target only once it is complete and on the disk. A failed or cancelled export leaves neither
// a half-written file nor the temporary one, and an older file of that name stays as it was. Only a
// regular file is ever replaced: a link is followed to the file it names, and a device, a FIFO or a
// folder at the target is refused. What an export that was killed left beside the file (its hidden
// temporary file, which no running export holds) goes when the next export to that file starts.
class StagedFile {
public:
    // Makes the temporary file. Throws ExportError (no such folder, no right to write there, disk full,
    // something other than a file at the target).
    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& temporaryPath() const { return temporary_; }
    // Syncs the temporary file to the disk and renames it to the target. Throws ExportError.
    void commit();

    // The clerk's message for a failed write of the target, from the system's error number.
    QString failure(int error) const;
    // The same message with the cause in words.
    QString failure(const QString& reason) const;

private:
    QString target_;
    QString written_; // the target, or the file its link names
    QString temporary_;
    int fd_ = -1; // the temporary file, held while the export runs
    bool committed_ = false;
};
