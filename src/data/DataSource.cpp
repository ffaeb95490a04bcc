/*
 * Turns settings or a command argument into a plain description of where the database is; nothing
 * is opened here. Both routes end in sqliteFile() or server(), which set the engine and location
 * and leave the other fields at their defaults. Only fromSettings() then replaces the lock
 * time-out.
 */
#include "DataSource.h"

#include "DataError.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

DataSource DataSource::sqliteFile(const QString& path) {
    DataSource source;
    source.location = path;
    return source;
}

DataSource DataSource::server(const QString& uri) {
    DataSource source;
    source.engine = Engine::Postgresql;
    source.location = uri;
    return source;
}

DataSource DataSource::fromSettings(const Settings& settings) {
    const QString engine = settings.text(Settings::Key::DataEngine).trimmed();
    DataSource source;
    // The comparison is case-sensitive after trimming: " sqlite " is accepted, while "SQLite" ends
    // in the exception below.
    if (engine.isEmpty() || engine == QLatin1String("sqlite")) {
        source = sqliteFile(settings.databasePath());
    } else if (engine == QLatin1String("postgresql")) {
        const QString uri = settings.text(Settings::Key::DataServer).trimmed();
        if (uri.isEmpty()) {
            throw DataError(DataError::Kind::Missing,
                            QStringLiteral("Pengaturan data/engine memilih server PostgreSQL, tetapi data/server "
                                           "kosong. Isi alamat servernya, misalnya dengan perintah:\n"
                                           "diklat-admin config data/server postgresql://diklat@localhost/diklat"));
        }
        source = server(uri);
    } else {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Pengaturan data/engine berisi \"%1\", yang tidak dikenal. Isilah sqlite "
                                       "(berkas DIKLAT.mdb di folder data) atau postgresql (server di data/server).")
                            .arg(engine));
    }
    // Has to follow the branches, because each assigns a whole new DataSource that carries the
    // default of 5000 ms.
    source.lockTimeoutMs = settings.busyTimeoutMs();
    return source;
}

DataSource DataSource::fromArgument(const QString& text) {
    // Anything without one of these two exact lower-case prefixes is taken as a file path and is
    // not checked here.
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://")))
        return server(text);
    return sqliteFile(text);
}

QString DataSource::described() const {
    if (isServer())
        return QStringLiteral("server %1").arg(location);
    return QStringLiteral("berkas basis data %1").arg(QDir::toNativeSeparators(QFileInfo(location).absoluteFilePath()));
}
