/*
 * Turns the settings, a command argument, or a given path or URI into a DataSource value. What
 * differs between engines, such as the accepted names, the traits and the wording, is looked up in
 * Engines. fromSettings() throws when the settings name no usable engine or server, while
 * fromArgument() takes whatever text it gets as the location.
 */
#include "DataSource.h"

#include "DataError.h"
#include "Engines.h"
#include "Settings.h"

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
    const QString name = settings.text(Settings::Key::DataEngine).trimmed();
    // A blank setting means SQLite. named() compares exactly, so "SQLite" with capitals gives null
    // and is refused below.
    const ::Engine* engine = name.isEmpty() ? &Engines::of(Engine::Sqlite) : Engines::named(name);
    if (!engine) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Pengaturan data/engine berisi \"%1\", yang tidak dikenal. Isilah sqlite "
                                       "(berkas DIKLAT.mdb di folder data) atau postgresql (server di data/server).")
                            .arg(name));
    }
    DataSource source;
    source.engine = engine->id;
    // The trait, not the engine's id, decides which setting gives the location, so data/server is
    // read only for an engine without a file.
    if (engine->traits.holdsAFile) {
        source.location = settings.databasePath();
    } else {
        source.location = settings.text(Settings::Key::DataServer).trimmed();
        if (source.location.isEmpty()) {
            throw DataError(DataError::Kind::Missing,
                            QStringLiteral("Pengaturan data/engine memilih server PostgreSQL, tetapi data/server "
                                           "kosong. Isi alamat servernya, misalnya dengan perintah:\n"
                                           "diklat-admin config data/server postgresql://diklat@localhost/diklat"));
        }
    }
    source.lockTimeoutMs = settings.busyTimeoutMs();
    return source;
}

DataSource DataSource::fromArgument(const QString& text) {
    DataSource source;
    source.engine = Engines::forArgument(text).id;
    source.location = text;
    return source;
}

const EngineTraits& DataSource::traits() const {
    return Engines::of(engine).traits;
}

QString DataSource::described() const {
    return Engines::of(engine).describe(location);
}
