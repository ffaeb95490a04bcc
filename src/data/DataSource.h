#pragma once

#include <QString>

class Settings;

// What an engine is, for the code that treats engines differently. Engines.cpp lists them.
struct EngineTraits {
    // The database is one file in the data folder: the program makes its daily copy, restore puts
    // a copy in its place, and the program marks the folder in use while it has the file open.
    bool holdsAFile;
    // diklat-admin backup copies it as it is, with the engine's own online copy; a database that
    // cannot is copied into a new SQLite file instead (and backed up with its server's own tools).
    bool canBackUpItself;
    // It makes a copy of itself before its layout is upgraded.
    bool backsUpBeforeUpgrade;
};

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
    // Opens an older database as it is, without upgrading its layout: the source of a copy, a file
    // offered to restore. It is read with the fields it has.
    bool keepsSchema = false;
    // Another connection to it has just checked its schema version: a second connection of the
    // same window (its table's read) need not ask again.
    bool schemaChecked = false;
    // Who changes the records through this source (the session's signed-in clerk, or the desktop
    // user), for the engines to name in what they record of a change; empty when nobody said.
    QString clerk;

    static DataSource sqliteFile(const QString& path);
    static DataSource server(const QString& uri);
    // data/engine picks the engine (sqlite unless set); data/folder or data/server says where.
    // Throws DataError for an engine it does not know or a server it is not told.
    static DataSource fromSettings(const Settings& settings);
    // A path, or a postgresql:// (postgres://) URI, as the admin tool's arguments give them.
    static DataSource fromArgument(const QString& text);

    // What its engine is and can do (Engines.cpp).
    const EngineTraits& traits() const;
    // How messages name it: "berkas basis data /srv/DIKLAT/DIKLAT.mdb" or "server postgresql://...".
    QString described() const;
};
