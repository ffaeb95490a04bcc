#pragma once

#include <QString>

class Settings;

// Where the training database is: DIKLAT.mdb, an SQLite file, or a PostgreSQL server named by a
// libpq connection URI that carries no password (libpq takes it from its password or service file).
struct DataSource {
    enum class Engine { Sqlite, Postgresql };

    Engine engine = Engine::Sqlite;
    // The file's path, or the server's connection URI.
    QString location;
    // How long a write waits for a file or a record that another clerk's program holds.
    int lockTimeoutMs = 5000;
    // The record sources' time-outs: to connect to a server, and for one command.
    int connectTimeoutSeconds = 15;
    int commandTimeoutSeconds = 30;
    // The program's own connections to a file mark its data folder as in use while they are open,
    // so that diklat-admin restore never replaces the file under them.
    bool marksFolderInUse = false;

    static DataSource sqliteFile(const QString& path);
    static DataSource server(const QString& uri);
    // data/engine picks the engine (sqlite unless set); data/folder or data/server says where.
    // Throws DataError for an engine it does not know or a server it is not told.
    static DataSource fromSettings(const Settings& settings);
    // A path, or a postgresql:// (postgres://) URI, as the admin tool's arguments give them.
    static DataSource fromArgument(const QString& text);

    bool isServer() const { return engine == Engine::Postgresql; }
    // How messages name it: "berkas basis data /srv/DIKLAT/DIKLAT.mdb" or "server postgresql://...".
    QString described() const;
};
