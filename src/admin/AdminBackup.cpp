#include "AdminTool.h"

#include "BackupFolder.h"
#include "Connection.h"
#include "DataError.h"
#include "DataFolderLock.h"
#include "FileProblem.h"
#include "Schema.h"
#include "Settings.h"
#include "SqliteDatabase.h"
#include "TrainingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString nothingChanged = QStringLiteral(" Tidak ada yang diubah.");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// How many records each table of a training database holds, as "Tdnp 12, Tspp 3, ...".
QString recordCounts(Connection& db) {
    QStringList counts;
    for (const TableSchema* table : Schema::tables())
        counts << QStringLiteral("%1 %2").arg(QLatin1String(table->name)).arg(db.count(*table));
    return counts.join(QStringLiteral(", "));
}

QString backupTarget(const QStringList& args, const Settings& settings) {
    if (!args.isEmpty())
        return QFileInfo(args.first()).absoluteFilePath();
    const QString folder = BackupFolder::of(settings.dataFolder());
    BackupFolder::make(folder);
    return folder + BackupFolder::manualName(QDateTime::currentDateTime());
}

// A file that is to become DIKLAT.mdb: an SQLite file that passes PRAGMA integrity_check and holds
// the four tables with their fields. Returns its record counts.
QString checkRestorable(const QString& path, int busyTimeoutMs) {
    const QString file = shown(path);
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
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly, busyTimeoutMs);
        if (const QStringList problems = db.integrityProblems(); !problems.isEmpty()) {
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
    // An older backup is restored as it is; the program upgrades it at its next open, after a copy.
    DataSource candidate = DataSource::sqliteFile(path);
    candidate.keepsSchema = true;
    const std::unique_ptr<Connection> db = Connection::open(candidate);
    try {
        db->requireTables();
    } catch (const DataError& error) {
        if (error.kind() != DataError::Kind::BadSchema)
            throw;
        throw AdminError(QStringLiteral("%1 bukan cadangan basis data DIKLAT: %2").arg(file, error.text()) +
                         nothingChanged);
    }
    return recordCounts(*db);
}

// A journal or write-ahead log left beside DIKLAT.mdb by a program that was ended midway belongs to
// that file: SQLite applies it when the file is next opened. It must be applied (or found empty)
// before another file takes the name, or SQLite would apply it to that one.
void settleCurrent(const QString& database) {
    if (TrainingDatabase::detectFormat(database) == TrainingDatabase::FileFormat::Sqlite) {
        SqliteDatabase db(database, SqliteDatabase::Mode::ReadWrite);
        db.exec("SELECT count(*) FROM sqlite_master");
    }
    for (const char* suffix : {"-journal", "-wal"}) {
        const QFileInfo left(database + QLatin1String(suffix));
        if (left.exists() && left.size() > 0) {
            throw AdminError(QStringLiteral("%1 masih memiliki berkas %2 dari program yang terhenti, dan berkas itu "
                                            "tidak dapat diselesaikan. Buka program DIKLAT sekali, tutup lagi, lalu "
                                            "jalankan perintah ini lagi.")
                                 .arg(shown(database), left.fileName()) +
                             nothingChanged);
        }
    }
}

// The current file stays where it is until the restored one replaces it, so DIKLAT.mdb is never
// missing: a second name for it (a hard link), or a copy where the file system has no links.
void keepAside(const QString& database, const QString& aside) {
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(aside).constData()) == 0)
        return;
    const int error = errno;
    if (error == EPERM || error == ENOTSUP || error == EMLINK) {
        if (TrainingDatabase::detectFormat(database) == TrainingDatabase::FileFormat::Sqlite) {
            SqliteBackup::copy(database, aside);
            return;
        }
        if (QFile::copy(database, aside))
            return;
    }
    throw AdminError(QStringLiteral("berkas sekarang %1 tidak dapat disimpan sebagai %2 %3")
                         .arg(shown(database), shown(aside), FileProblem::explained(error)) +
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
    // The copy is of the file as it is, whatever its schema version.
    source.keepsSchema = true;
    const std::unique_ptr<Connection> db = Connection::open(source);
    db->requireTables();
    SqliteBackup::copy(source.location, target, source.lockTimeoutMs);
    DataSource made = DataSource::sqliteFile(target);
    made.keepsSchema = true;
    const std::unique_ptr<Connection> copy = Connection::open(made);
    io.out << "Cadangan dibuat: " << shown(target) << " (" << recordCounts(*copy) << " data)\n"
           << "Pulihkan dengan: diklat-admin restore \"" << shown(target) << "\"\n";
    return 0;
}

int runRestore(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        throw AdminError(QStringLiteral("pemakaian: diklat-admin restore BERKAS"));
    const DataSource source = DataSource::fromSettings(settings);
    if (!source.traits().holdsAFile) {
        throw AdminError(QStringLiteral("data disimpan di %1; restore hanya mengganti berkas DIKLAT.mdb. Untuk "
                                        "server, salin cadangan ke basis data yang kosong dengan diklat-admin copy "
                                        "BERKAS %2, atau pulihkan dari pg_dump dengan pg_restore.")
                             .arg(source.described(), source.location) +
                         nothingChanged);
    }
    const QString database = QFileInfo(source.location).absoluteFilePath();
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(database).canonicalFilePath() && QFileInfo::exists(file))
        throw AdminError(QStringLiteral("%1 adalah basis data itu sendiri.").arg(shown(file)) + nothingChanged);
    const QString counts = checkRestorable(file, settings.busyTimeoutMs());

    const QString folder = QFileInfo(database).absolutePath();
    if (const int error = FileProblem::folderError(folder); error != 0) {
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dipakai %2")
                             .arg(QDir::toNativeSeparators(folder), FileProblem::explained(error)) +
                         nothingChanged);
    }
    const DataFolderLock alone(folder, DataFolderLock::Kind::Exclusive);
    if (alone.busy()) {
        throw AdminError(QStringLiteral("%1 sedang dibuka oleh program DIKLAT (atau diklat-admin import-mdb sedang "
                                        "berjalan di folder itu). Tutup program DIKLAT di setiap komputer yang "
                                        "memakai folder data %2, lalu jalankan perintah ini lagi.")
                             .arg(shown(database), QDir::toNativeSeparators(folder)) +
                         nothingChanged);
    }

    // What a restore that was ended midway left; with the folder held, no other restore is running.
    QDir here(folder);
    for (const QString& left : here.entryList({QStringLiteral("DIKLAT-dipulihkan-*.mdb*")}, QDir::Files | QDir::Hidden))
        here.remove(left);

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString incoming = QDir(folder).filePath(QStringLiteral("DIKLAT-dipulihkan-%1.mdb").arg(stamp));
    SqliteBackup::copy(file, incoming, settings.busyTimeoutMs());
    QString aside;
    try {
        if (QFileInfo::exists(database)) {
            settleCurrent(database);
            aside = QDir(folder).filePath(QStringLiteral("DIKLAT-sebelum-pulih-%1.mdb").arg(stamp));
            keepAside(database, aside);
        }
        if (::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(database).constData()) != 0) {
            const int error = errno;
            if (!aside.isEmpty())
                QFile::remove(aside);
            throw AdminError(
                QStringLiteral("%1 tidak dapat diganti %2").arg(shown(database), FileProblem::explained(error)) +
                nothingChanged);
        }
    } catch (...) {
        QFile::remove(incoming);
        throw;
    }
    if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    io.out << "DIKLAT.mdb dipulihkan dari " << shown(file) << " (" << counts << " data).\n";
    if (aside.isEmpty())
        io.out << "Sebelumnya tidak ada " << shown(database) << ".\n";
    else
        io.out << "Berkas sebelumnya disimpan sebagai " << shown(aside) << "; hapus bila tidak diperlukan lagi.\n";
    return 0;
}
