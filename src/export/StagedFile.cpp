#include "StagedFile.h"

#include "ExportError.h"
#include "FileProblem.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString reason(int error, const QString& folder) {
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return QStringLiteral("disk penuh");
    case EACCES:
    case EPERM:
        return QStringLiteral("tidak ada izin menulis di folder %1").arg(folder);
    case EROFS:
        return QStringLiteral("folder %1 hanya dapat dibaca").arg(folder);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("folder %1 tidak ada").arg(folder);
    default:
        return FileProblem::cause(error);
    }
}

// Where the export really writes: a link is followed to the file it names (its folder gets the
// temporary file, so the rename replaces that file and leaves the link as it is).
QString resolved(const QString& target, int& error) {
    QString path = target;
    for (int hops = 0; QFileInfo(path).isSymLink(); ++hops) {
        if (hops == 40) {
            error = ELOOP;
            return target;
        }
        path = QFileInfo(path).symLinkTarget();
    }
    error = 0;
    return path;
}

// Only a regular file (or nothing) is ever replaced; a device, a FIFO or a folder is refused.
QString notAFile(const QString& path) {
    switch (Platform::kindOf(path)) {
    case Platform::Kind::Missing:
    case Platform::Kind::File:
        return {};
    case Platform::Kind::Folder:
        return QStringLiteral("di tempat itu ada sebuah folder");
    case Platform::Kind::Other:
        break;
    }
    return QStringLiteral("di tempat itu ada perangkat, pipa (FIFO) atau soket, bukan berkas biasa; hanya berkas biasa "
                          "yang ditulis. Pilih nama berkas lain");
}
} // namespace

StagedFile::StagedFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    int error = 0;
    written_ = resolved(target_, error);
    if (error != 0)
        throw ExportError(failure(error));
    if (const QString refused = notAFile(written_); !refused.isEmpty())
        throw ExportError(failure(refused));
    const QFileInfo info(written_);
    // What exports killed midway left beside this file, unless an export still running holds it.
    const QString pattern = QStringLiteral(".%1.*.tmp").arg(info.fileName());
    for (const QString& left : info.dir().entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = info.dir().filePath(left);
        if (!Platform::lockedByAnother(path))
            QFile::remove(path);
    }
    // Hidden, beside the file: the rename then stays within one file system and cannot half-happen.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                    .arg(info.fileName())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd_ = Platform::createNew(candidate, error);
        if (fd_ >= 0) {
            // Held while the export runs, so another export does not take it for a left-over.
            Platform::tryLock(fd_, true);
            temporary_ = candidate;
            return;
        }
        if (error != EEXIST)
            throw ExportError(failure(error));
    }
    throw ExportError(failure(EEXIST));
}

StagedFile::~StagedFile() {
    if (!committed_ && !temporary_.isEmpty())
        QFile::remove(temporary_);
    Platform::close(fd_);
}

QString StagedFile::failure(int error) const {
    return failure(reason(error, QDir::toNativeSeparators(QFileInfo(target_).absolutePath())));
}

QString StagedFile::failure(const QString& cause) const {
    return QStringLiteral("Berkas %1 tidak dapat disimpan: %2. Tidak ada berkas yang ditulis.")
        .arg(shown(target_), cause);
}

void StagedFile::commit() {
    if (const int error = Platform::syncData(fd_); error != 0)
        throw ExportError(failure(error));
    // Another program may have put something else there meanwhile.
    if (const QString refused = notAFile(written_); !refused.isEmpty())
        throw ExportError(failure(refused));
    // Replaces an older file of the same name in one step, as QSaveFile does.
    if (const int error = Platform::renameReplacing(temporary_, written_); error != 0)
        throw ExportError(failure(error));
    committed_ = true;
    // The rename itself reaches the disk with the folder's entry.
    Platform::syncFolder(QFileInfo(written_).absolutePath());
}
