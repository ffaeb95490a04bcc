#include "AdminTool.h"

#include "BackupFolder.h"
#include "Connection.h"
#include "DataError.h"
#include "DataFolderLock.h"
#include "FileProblem.h"
#include "Platform.h"
#include "Schema.h"
#include "Settings.h"
#include "SqliteFile.h"
#include "TrainingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

namespace {
// Ends the restore errors, which are thrown before the rename or when it fails, so the current
// database is still in place. The leading space joins it to a finished sentence.
const QString nothingChanged = QStringLiteral(" Tidak ada yang diubah.");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Gives the absolute path a backup is written to. A named file wins; without one the name is made
// from the current time, and only then is the backup folder made. The name is joined on without a
// separator, so the path from BackupFolder::of has to end in one.
QString backupTarget(const QStringList& args, const Settings& settings) {
    if (!args.isEmpty())
        return QFileInfo(args.first()).absoluteFilePath();
    const QString folder = BackupFolder::of(settings.dataFolder());
    BackupFolder::make(folder);
    return folder + BackupFolder::manualName(QDateTime::currentDateTime());
}

// A copy that is to become DIKLAT.mdb: a regular SQLite file that passes PRAGMA integrity_check.
// Whether its four tables can be read is found by the rebuild.
void checkRestorable(const QString& path) {
    const QString file = shown(path);
    try {
        SqliteFile::requireRegular(path, QStringLiteral("berkas cadangan"));
    } catch (const DataError& error) {
        throw AdminError(error.text() + nothingChanged);
    }
    switch (TrainingDatabase::detectFormat(path)) {
    case TrainingDatabase::FileFormat::Missing:
        throw AdminError(QStringLiteral("berkas cadangan %1 tidak ditemukan.").arg(file) + nothingChanged);
    case TrainingDatabase::FileFormat::Jet:
        throw AdminError(QStringLiteral("%1 adalah basis data Access dari program lama, bukan cadangan. Pindahkan "
                                        "datanya dengan diklat-admin import-mdb.")
                             .arg(file) +
                         nothingChanged);
    case TrainingDatabase::FileFormat::Other:
        if (const int error = FileProblem::openError(path); error != 0) {
            throw AdminError(
                QStringLiteral("berkas cadangan %1 tidak dapat dibuka %2").arg(file, FileProblem::explained(error)) +
                nothingChanged);
        }
        throw AdminError(QStringLiteral("%1 bukan basis data SQLite, jadi bukan cadangan DIKLAT.").arg(file) +
                         nothingChanged);
    case TrainingDatabase::FileFormat::Sqlite:
        break;
    }
    try {
        if (const QStringList problems = SqliteFile::integrityProblems(path); !problems.isEmpty()) {
            throw AdminError(QStringLiteral("berkas cadangan %1 rusak; PRAGMA integrity_check menemukan:\n  %2\n")
                                 .arg(file, problems.join(QStringLiteral("\n  "))) +
                             QStringLiteral("Pilih cadangan lain.") + nothingChanged);
        }
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::Locked || error.kind() == DataError::Kind::OutOfMemory)
            throw;
        // SQLite's own words for a cut or overwritten file; the engine's advice to restore does not fit here.
        throw AdminError(QStringLiteral("berkas cadangan %1 rusak atau terpotong, jadi tidak dapat dipakai. Pilih "
                                        "cadangan lain.")
                             .arg(file) +
                         nothingChanged);
    }
}

// The data folder for the restore alone. Held by the program (shared) or by another restore or an
// import (alone), each is told as it is.
std::unique_ptr<DataFolderLock> holdAlone(const QString& folder, const QString& database) {
    auto alone = std::make_unique<DataFolderLock>(folder, DataFolderLock::Kind::Exclusive);
    if (!alone->busy())
        return alone;
    const DataFolderLock shared(folder, DataFolderLock::Kind::Shared);
    if (shared.held()) {
        throw AdminError(QStringLiteral("%1 sedang dibuka oleh program DIKLAT. Tutup program DIKLAT di setiap komputer "
                                        "yang memakai folder data %2, lalu jalankan perintah ini lagi.")
                             .arg(shown(database), QDir::toNativeSeparators(folder)) +
                         nothingChanged);
    }
    throw AdminError(QStringLiteral("pemulihan lain (diklat-admin restore) atau impor (diklat-admin import-mdb) sedang "
                                    "berjalan di folder data %1. Tunggu sampai selesai, lalu periksa hasilnya sebelum "
                                    "menjalankan perintah ini lagi.")
                         .arg(QDir::toNativeSeparators(folder)) +
                     nothingChanged);
}

// The current file stays where it is until the restored one replaces it, so DIKLAT.mdb is never
// missing: a second name for it (a hard link), or a copy where the file system has no links. The
// name is one no other file has, also when two restores run in the same second.
QString keepAside(const QString& database, const QString& stamp) {
    const QString folder = QFileInfo(database).absolutePath();
    for (int n = 1; n < 100; ++n) {
        QString aside =
            QDir(folder).filePath(n == 1 ? QStringLiteral("DIKLAT-sebelum-pulih-%1.mdb").arg(stamp)
                                         : QStringLiteral("DIKLAT-sebelum-pulih-%1-%2.mdb").arg(stamp).arg(n));
        const int error = Platform::link(database, aside);
        if (error == 0)
            return aside;
        if (error == EEXIST)
            continue;
        if (error == EPERM || error == ENOTSUP || error == EMLINK) {
            if (QFileInfo::exists(aside))
                continue;
            if (TrainingDatabase::detectFormat(database) == TrainingDatabase::FileFormat::Sqlite) {
                SqliteFile::backUp(database, aside);
                return aside;
            }
            if (QFile::copy(database, aside))
                return aside;
        }
        throw AdminError(QStringLiteral("berkas sekarang %1 tidak dapat disimpan sebagai %2 %3")
                             .arg(shown(database), shown(aside), FileProblem::explained(error)) +
                         nothingChanged);
    }
    throw AdminError(QStringLiteral("berkas sekarang %1 tidak dapat disimpan: terlalu banyak berkas "
                                    "DIKLAT-sebelum-pulih-%2*.mdb.")
                         .arg(shown(database), stamp) +
                     nothingChanged);
}
} // namespace

int runBackup(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))))
        throw AdminError(QStringLiteral("pemakaian: diklat-admin backup [BERKAS]"));
    DataSource source = DataSource::fromSettings(settings);
    source.lockTimeoutMs = settings.busyTimeoutMs();
    const QString target = backupTarget(args, settings);
    if (!source.traits().canBackUpItself) {
        // A server's copy is an SQLite file of its four tables, made by copy; pg_dump backs up the rest.
        const int code = runCopy({source.location, target}, settings, io);
        if (code == 0)
            io.out << "Cadangan dibuat: " << shown(target) << '\n';
        return code;
    }
    // A look at the tables, which waits for a busy writer as long as the copy itself does.
    DataSource reading = source;
    reading.lockTimeoutMs = SqliteBackup::patienceMs;
    // The copy is of the file as it is, whatever its schema version.
    reading.keepsSchema = true;
    Connection::open(reading)->requireTables();
    // What backups that were killed left beside their targets, unless a backup still running holds it.
    for (const QString& left :
         SqliteFile::removeLeftovers(QFileInfo(target).absolutePath(), SqliteBackup::partPattern()))
        io.out << "Sisa salinan yang terhenti dihapus: " << shown(left) << '\n';
    SqliteFile::backUp(source.location, target);
    io.out << "Cadangan dibuat: " << shown(target) << " (" << SqliteFile::countRecords(target).described() << " data)\n"
           << "Pulihkan dengan: diklat-admin restore \"" << shown(target) << "\"\n";
    return 0;
}

int runRestore(const QStringList& args, Settings& settings, AdminIo& io) {
    const QString usage = QStringLiteral("pemakaian: diklat-admin restore BERKAS [--allow-empty]");
    QStringList files = args;
    const bool allowEmpty = files.removeAll(QStringLiteral("--allow-empty")) > 0;
    if (files.size() != 1 || files.first().startsWith(QLatin1Char('-')))
        throw AdminError(usage);
    const DataSource source = DataSource::fromSettings(settings);
    if (!source.traits().holdsAFile) {
        throw AdminError(QStringLiteral("data disimpan di %1; restore hanya mengganti berkas DIKLAT.mdb. Untuk "
                                        "server, salin cadangan ke basis data yang kosong dengan diklat-admin copy "
                                        "BERKAS %2, atau pulihkan dari pg_dump dengan pg_restore.")
                             .arg(source.described(), source.location) +
                         nothingChanged);
    }
    const QString database = QFileInfo(source.location).absoluteFilePath();
    const QString file = QFileInfo(files.first()).absoluteFilePath();
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(database).canonicalFilePath() && QFileInfo::exists(file))
        throw AdminError(QStringLiteral("%1 adalah basis data itu sendiri.").arg(shown(file)) + nothingChanged);
    checkRestorable(file);

    const QString folder = QFileInfo(database).absolutePath();
    if (const int error = FileProblem::folderError(folder); error != 0) {
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dipakai %2")
                             .arg(QDir::toNativeSeparators(folder), FileProblem::explained(error)) +
                         nothingChanged);
    }
    const std::unique_ptr<DataFolderLock> alone = holdAlone(folder, database);

    // What a restore (or a backup into the data folder) that was ended midway left; never the copy
    // to be restored, whatever its name.
    for (const QString& pattern : {NewSqliteFile::temporaryPattern(database), SqliteBackup::partPattern()})
        SqliteFile::removeLeftovers(folder, pattern, file);

    // A new file made as init makes one, holding the copy's records by value: whatever else the copy
    // held (triggers, views, indexes, other tables, another journal mode) stays behind.
    TableCounts counts;
    NewSqliteFile restored = [&] {
        try {
            return SqliteFile::rebuild(file, database, counts);
        } catch (const DataError& error) {
            if (error.kind() == DataError::Kind::DiskFull || error.kind() == DataError::Kind::ReadOnly ||
                error.kind() == DataError::Kind::OutOfMemory || error.kind() == DataError::Kind::Locked)
                throw AdminError(error.text() + nothingChanged);
            if (error.kind() == DataError::Kind::BadSchema) {
                throw AdminError(
                    QStringLiteral("%1 bukan cadangan basis data DIKLAT: %2").arg(shown(file), error.text()) +
                    nothingChanged);
            }
            throw AdminError(
                QStringLiteral("berkas cadangan %1 tidak dapat dipulihkan: %2").arg(shown(file), error.text()) +
                nothingChanged);
        }
    }();
    if (!allowEmpty && counts.of(QLatin1String(Schema::tdnp().name)) == 0 &&
        counts.of(QLatin1String(Schema::tspp().name)) == 0) {
        throw AdminError(QStringLiteral("berkas cadangan %1 tidak berisi satu pun peserta (Tdnp) maupun hasil "
                                        "pelatihan (Tspp) (%2 data); memulihkannya akan mengosongkan data. Bila itu "
                                        "memang yang dimaksud, jalankan lagi dengan --allow-empty.")
                             .arg(shown(file), counts.described()) +
                         nothingChanged);
    }

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside;
    if (QFileInfo::exists(database)) {
        // A journal a program ended midway left beside DIKLAT.mdb belongs to that file: SQLite would
        // apply it to whichever file next has the name, so it is applied (or found empty) first.
        try {
            SqliteFile::settle(database);
        } catch (const DataError& error) {
            throw AdminError(error.text() + nothingChanged);
        }
        aside = keepAside(database, stamp);
    }
    try {
        restored.commit(NewSqliteFile::Replace::Existing);
    } catch (const DataError& error) {
        if (!aside.isEmpty())
            QFile::remove(aside);
        throw AdminError(QStringLiteral("%1 tidak dapat diganti: %2").arg(shown(database), error.text()) +
                         nothingChanged);
    }
    io.out << "DIKLAT.mdb dipulihkan dari " << shown(file) << " (" << counts.described() << " data).\n";
    if (aside.isEmpty())
        io.out << "Sebelumnya tidak ada " << shown(database) << ".\n";
    else
        io.out << "Berkas sebelumnya disimpan sebagai " << shown(aside) << "; hapus bila tidak diperlukan lagi.\n";
    return 0;
}
