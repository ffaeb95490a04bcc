/*
 * Keeps one table of the database engines, each with its traits and the functions that open,
 * create, check and describe its databases. The lookups search that table by id, by setting name
 * or by URI scheme and hand out pointers or references into it, so callers need not branch on the
 * engine themselves.
 */
#include "Engines.h"

#include "PostgresConnection.h"
#include "SqliteConnection.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFileInfo>

namespace Engines {

const std::vector<Engine>& all() {
    // Built on the first call and never changed afterwards, so what of(), named() and
    // forArgument() return stays valid until the program's statics are destroyed.
    static const std::vector<Engine> engines{
        {.id = DataSource::Engine::Sqlite,
         .settingName = "sqlite",
         .schemes = {},
         .traits = {.holdsAFile = true, .canBackUpItself = true, .backsUpBeforeUpgrade = true},
         .open = [](const DataSource& source) -> std::unique_ptr<Connection> {
             return std::make_unique<SqliteConnection>(source);
         },
         .create = [](const DataSource& source,
                      const std::function<void(Connection&)>& fill) { SqliteFile::create(source, fill); },
         .check = [](const DataSource&) {},
         .describe =
             [](const QString& location) {
                 return QStringLiteral("berkas basis data %1")
                     .arg(QDir::toNativeSeparators(QFileInfo(location).absoluteFilePath()));
             }},
        {.id = DataSource::Engine::Postgresql,
         .settingName = "postgresql",
         .schemes = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")},
         .traits = {.holdsAFile = false, .canBackUpItself = false, .backsUpBeforeUpgrade = false},
         .open = [](const DataSource& source) -> std::unique_ptr<Connection> {
             return std::make_unique<PostgresConnection>(source);
         },
         .create =
             [](const DataSource& source, const std::function<void(Connection&)>& fill) {
                 const std::unique_ptr<Connection> server = std::make_unique<PostgresConnection>(source);
                 // The tables come first so that fill finds them. An empty fill is skipped,
                 // because calling an empty std::function throws.
                 server->createTables();
                 if (fill)
                     fill(*server);
             },
         .check = &PostgresConnection::checkAddress,
         .describe = [](const QString& location) { return QStringLiteral("server %1").arg(location); }},
    };
    return engines;
}

const Engine& of(DataSource::Engine id) {
    for (const Engine& engine : all()) {
        if (engine.id == id)
            return engine;
    }
    return all().front();
}

const Engine* named(const QString& settingName) {
    for (const Engine& engine : all()) {
        if (settingName == QLatin1String(engine.settingName))
            return &engine;
    }
    return nullptr;
}

const Engine& forArgument(const QString& argument) {
    for (const Engine& engine : all()) {
        for (const QString& scheme : engine.schemes) {
            // The match is case-sensitive and at the start of the text. SQLite lists no schemes,
            // so it is never matched here; an argument such as data/DIKLAT.mdb passes every entry
            // and gets SQLite from the last line.
            if (argument.startsWith(scheme))
                return engine;
        }
    }
    return of(DataSource::Engine::Sqlite);
}

} // namespace Engines
