#include "Connection.h"

#include "DataError.h"
#include "PostgresConnection.h"
#include "SqliteConnection.h"
#include "SqliteFile.h"

std::unique_ptr<Connection> Connection::open(const DataSource& source) {
    if (source.isServer())
        return std::make_unique<PostgresConnection>(source);
    return std::make_unique<SqliteConnection>(source);
}

void Connection::create(const DataSource& source, const std::function<void(Connection&)>& fill) {
    if (!source.isServer()) {
        SqliteFile::create(source, fill);
        return;
    }
    const std::unique_ptr<Connection> server = open(source);
    server->createTables();
    if (fill)
        fill(*server);
}

void Connection::check(const DataSource& source) {
    if (source.isServer())
        PostgresConnection::checkAddress(source);
}

Connection::~Connection() = default;

void Connection::requireTables() {
    for (const TableSchema* table : Schema::tables())
        requireTable(*table);
}

void Connection::prepareEmptyTarget() {
    try {
        requireTables();
    } catch (const DataError& missing) {
        if (missing.kind() != DataError::Kind::BadSchema)
            throw;
        // Only a database that holds none of the tables gets them; a half-made one is told as it is.
        try {
            createTables();
        } catch (const DataError&) {
            throw missing;
        }
    }
    prepareIndexes();
    for (const TableSchema* table : Schema::tables()) {
        if (const qint64 records = count(*table); records > 0) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("Tabel %1 dalam %2 sudah berisi %3 data. Tujuan salinan harus kosong, jadi "
                                           "tidak ada yang disalin.")
                                .arg(QLatin1String(table->name), source_.described(), QString::number(records)));
        }
    }
}

DataError Connection::conflict() const {
    return DataError(DataError::Kind::Conflict,
                     QStringLiteral("Data ini sudah diubah atau dihapus di tempat lain sejak jendela ini membacanya, "
                                    "jadi perubahan tidak disimpan. Tutup lalu buka kembali jendela ini untuk "
                                    "melihat data terbaru."));
}

DataError Connection::missingTable(const TableSchema& table) const {
    return DataError(
        DataError::Kind::BadSchema,
        QStringLiteral("Tabel %1 tidak ada dalam %2: itu bukan basis data DIKLAT. Periksa pengaturan data/folder "
                       "atau data/server (diklat-admin config).")
            .arg(QLatin1String(table.name), source_.described()));
}

DataError Connection::wrongFields(const QString& table, const QStringList& expected, const QStringList& found) const {
    return DataError(
        DataError::Kind::BadSchema,
        QStringLiteral("Tabel %1 dalam %2 tidak memiliki field yang diharapkan.\n"
                       "Seharusnya: %3\nTernyata: %4")
            .arg(table, source_.described(), expected.join(QStringLiteral(", ")), found.join(QStringLiteral(", "))));
}
