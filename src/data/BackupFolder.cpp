/*
 * Builds the names of the database copies, lists the daily ones and makes the folder they go in.
 * Dates are written year first in fixed widths, so sorting names also sorts by time. make() looks
 * at the folder first and creates it only when it is missing; any other trouble becomes a
 * DataError.
 */
#include "BackupFolder.h"

#include "DataError.h"
#include "FileProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <sys/stat.h>

namespace BackupFolder {

QString of(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("backup")) + QLatin1Char('/');
}

QString dailyName(QDate day) {
    return QStringLiteral("DIKLAT-harian-%1.mdb").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString manualName(const QDateTime& moment) {
    return QStringLiteral("DIKLAT-cadangan-%1.mdb").arg(moment.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

QString beforeUpgradeName(int version, const QDateTime& moment) {
    return QStringLiteral("DIKLAT-sebelum-versi-%1-%2.mdb")
        .arg(QString::number(version), moment.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

QStringList dailyCopies(const QString& folder) {
    // The wildcard alone would also take a name such as DIKLAT-harian-lama.mdb. The expression
    // checks digits and their places, not whether the date exists.
    static const QRegularExpression daily(QStringLiteral("^DIKLAT-harian-\\d{4}-\\d{2}-\\d{2}\\.mdb$"));
    QStringList names = QDir(folder).entryList({QStringLiteral("DIKLAT-harian-*.mdb")}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return !daily.match(name).hasMatch(); });
    return names;
}

void make(const QString& folder) {
    const int found = FileProblem::folderError(folder);
    if (found == 0)
        return;
    // ENOTDIR also comes when a folder further up the path is a file. The name is therefore looked
    // for without its trailing slash, with which a plain file would not be found.
    if (found == ENOTDIR && QFileInfo::exists(folder.chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0))) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Di tempat folder cadangan %1 ada sebuah berkas, bukan folder. Pindahkan atau "
                                       "ganti nama berkas itu, agar folder cadangan dapat dibuat.")
                            .arg(QDir::toNativeSeparators(folder)));
    }
    // Only a missing folder goes on to be created.
    if (found != ENOENT) {
        throw DataError(found == EACCES ? DataError::Kind::ReadOnly : DataError::Kind::Other,
                        QStringLiteral("Folder cadangan %1 tidak dapat dipakai %2")
                            .arg(QDir::toNativeSeparators(folder), FileProblem::explained(found)));
    }
    // Makes the last level only: a data folder that is missing itself is reported, not created.
    // The process's umask narrows the mode.
    if (::mkdir(QFile::encodeName(QDir::cleanPath(folder)).constData(), 0777) == 0)
        return;
    // Taken before the message is built, since the calls that build it may change errno.
    const int error = errno;
    throw DataError(error == EROFS || error == EACCES ? DataError::Kind::ReadOnly : DataError::Kind::Other,
                    QStringLiteral("Folder cadangan %1 tidak dapat dibuat %2")
                        .arg(QDir::toNativeSeparators(folder), FileProblem::explained(error)));
}

} // namespace BackupFolder
