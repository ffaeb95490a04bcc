#include "TrainingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TrainingDatabase {

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void checkTable(Database& db, const TableSchema& table) {
    Statement info(db, "SELECT name FROM pragma_table_info(?1)");
    info.bindText(1, QByteArray(table.name));
    QStringList actual;
    while (info.step())
        actual << info.qtext(0);
    if (actual.isEmpty()) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("Tabel %1 tidak ada dalam berkas basis data %2. Berkas itu bukan "
                                       "basis data DIKLAT; periksa folder data "
                                       "(diklat-admin config data/folder).")
                            .arg(QLatin1String(table.name), shown(db.path())));
    }
    const QStringList expected = table.fieldNames();
    if (actual != expected) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("Tabel %1 dalam berkas basis data %2 tidak memiliki field yang diharapkan.\n"
                                       "Seharusnya: %3\nTernyata: %4")
                            .arg(QLatin1String(table.name), shown(db.path()), expected.join(QStringLiteral(", ")),
                                 actual.join(QStringLiteral(", "))));
    }
}
} // namespace

FileFormat detectFormat(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return FileFormat::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileFormat::Other;
    const QByteArray head = file.read(32);
    if (head.startsWith("SQLite format 3"))
        return FileFormat::Sqlite;
    // A Jet (Access 97/2000/2003) or ACE file carries its signature at byte 4.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return FileFormat::Jet;
    // A zero-length file is what SQLite itself would treat as empty; it holds no tables.
    return head.isEmpty() ? FileFormat::Sqlite : FileFormat::Other;
}

Database open(const QString& path, const TableSchema& table, int busyTimeoutMs) {
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        throw DataError(
            DataError::Kind::Missing,
            QStringLiteral("Folder data %1 tidak ditemukan. Buat folder dan basis datanya dengan perintah "
                           "diklat-admin init, atau pilih folder lain dengan diklat-admin config data/folder FOLDER.")
                .arg(QDir::toNativeSeparators(info.absolutePath())));
    }
    switch (detectFormat(path)) {
    case FileFormat::Missing:
        throw DataError(DataError::Kind::Missing,
                        QStringLiteral("Berkas basis data %1 tidak ditemukan. Buat basis data kosong dengan "
                                       "perintah diklat-admin init, atau pindahkan data program lama dengan "
                                       "diklat-admin import-mdb BERKAS.")
                            .arg(shown(path)));
    case FileFormat::Jet:
        throw DataError(DataError::Kind::JetFile,
                        QStringLiteral("Berkas %1 adalah basis data Access dari program lama. "
                                       "Pindahkan datanya dulu dengan perintah:\n"
                                       "diklat-admin import-mdb \"%1\"")
                            .arg(shown(path)));
    case FileFormat::Other:
        if (!info.isReadable()) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("Berkas basis data %1 tidak dapat dibaca (tidak ada izin). Minta pengelola "
                                           "komputer memberi izin baca dan tulis pada berkas itu dan foldernya.")
                                .arg(shown(path)));
        }
        throw DataError(DataError::Kind::NotSqlite,
                        QStringLiteral("Berkas %1 bukan basis data SQLite. Periksa folder data "
                                       "(diklat-admin config data/folder) atau pulihkan berkas itu dari cadangan.")
                            .arg(shown(path)));
    case FileFormat::Sqlite:
        break;
    }
    Database db(path, Database::Mode::ReadWrite, busyTimeoutMs);
    // Every write is durable once the call returns.
    db.exec("PRAGMA synchronous = FULL");
    checkTable(db, table);
    return db;
}

void verify(Database& db) {
    for (const auto* table : Schema::tables())
        checkTable(db, *table);
}

void create(const QString& path) {
    if (QFileInfo::exists(path)) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas %1 sudah ada; berkas itu tidak diubah.").arg(shown(path)));
    }
    // Build the file beside its final name and move it into place, so no half-made database is ever left.
    const QString temporary = path + QStringLiteral(".baru");
    QFile::remove(temporary);
    {
        Database db(temporary, Database::Mode::Create);
        Transaction transaction(db);
        for (const auto* table : Schema::tables())
            db.exec(table->createSql().constData());
        transaction.commit();
    }
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw DataError(DataError::Kind::Other, QStringLiteral("Berkas %1 tidak dapat dibuat.").arg(shown(path)));
    }
}

} // namespace TrainingDatabase
