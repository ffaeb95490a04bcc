#include "StagedFile.h"

#include "ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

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
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Creates an empty file that did not exist, with the usual permissions (0666 less the umask), so the
// exported file can be read by whoever may read the folder. Returns 0 or the error number.
int createNew(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
#else
    QFile file(path);
    if (file.exists())
        return EEXIST;
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? 0 : EACCES;
#endif
}

bool syncToDisk(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}
} // namespace

StagedFile::StagedFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    const QFileInfo info(target_);
    // Hidden, beside the target: the rename then stays within one file system and cannot half-happen.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                    .arg(info.fileName())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int error = createNew(candidate);
        if (error == 0) {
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
}

QString StagedFile::failure(int error) const {
    return failure(reason(error, QDir::toNativeSeparators(QFileInfo(target_).absolutePath())));
}

QString StagedFile::failure(const QString& cause) const {
    return QStringLiteral("Berkas %1 tidak dapat disimpan: %2. Tidak ada berkas yang ditulis.")
        .arg(shown(target_), cause);
}

void StagedFile::commit() {
    errno = 0;
    if (!syncToDisk(temporary_))
        throw ExportError(failure(errno ? errno : EIO));
    std::error_code error;
    // Replaces an older file of the same name in one step, as QSaveFile does.
    std::filesystem::rename(QFile::encodeName(temporary_).toStdString(), QFile::encodeName(target_).toStdString(),
                            error);
    if (error)
        throw ExportError(failure(error.value()));
    committed_ = true;
#ifdef Q_OS_UNIX
    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#endif
}
