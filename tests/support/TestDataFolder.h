#pragma once

#include "DataSource.h"
#include "Settings.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

class ServerSession;
class SqliteDatabase;

// A data folder of its own for one test: a temporary folder with a settings file, and a new, empty
// training database it names: DIKLAT.mdb in the folder, or, on the server, the four tables in a
// schema of the test's own (dropped at the end). Rows go in through plain SQL, not through the code
// under test, and come out the same way, in the texts the program stores on SQLite (dates
// "YYYY-MM-DD[ HH:MM:SS]", booleans 1 and 0) whichever the engine.
class TestDataFolder {
public:
    // With `createDatabase` false there is no DIKLAT.mdb, or no tables on the server.
    explicit TestDataFolder(bool createDatabase = true, DataSource::Engine engine = DataSource::Engine::Sqlite);
    ~TestDataFolder();

    DataSource::Engine engine() const { return engine_; }
    bool onServer() const { return engine_ == DataSource::Engine::Postgresql; }
    // The training database as the settings name it.
    DataSource source() const { return DataSource::fromSettings(*settings_); }
    // On the server: the same with more run-time settings for the server ("-c name=value ...").
    DataSource source(const QString& serverOptions) const;
    QString folder() const;
    QString databasePath() const;
    QString filePath(const QString& name) const;
    Settings& settings() { return *settings_; }

    // Appends rows to a table; each value is bound as given (a null QVariant stores NULL, a bool true/false).
    void insert(const QString& table, const QList<QVariantList>& rows);
    // Runs SQL against the database, for test set-up and for changes "made by another program".
    // Parameters are $1, $2, ... on both engines; names are written in double quotes.
    void exec(const QString& sql, const QVariantList& values = {});
    // All values of a table, as text ("<NULL>" for NULL), row by row in the order of entry.
    QList<QStringList> rows(const QString& table);
    int count(const QString& table);
    // On the server: the rows of any query in the test's own schema, as text ("<NULL>" for NULL).
    QList<QStringList> serverQuery(const QString& sql);
    // The first column of what `sql` selects in any SQLite file (a copy, a back-up), as text.
    static QStringList column(const QString& path, const char* sql);

    // Another program holds the database against writes until release(): every write waits for it
    // as long as the lock time-out and then fails.
    void holdWriteLock();
    void releaseWriteLock();
    // DIKLAT.mdb as a program killed in the middle of a save leaves it: some changed pages already in
    // the file, the journal that undoes them beside it (SQLite applies it at the next open that may
    // write). The save changed every unit's name and added 2,000 participants.
    void leaveSaveHalfDone();

private:
    QString serverAddress(const QString& extraOptions) const;

    QTemporaryDir dir_;
    DataSource::Engine engine_;
    std::unique_ptr<Settings> settings_;
    QString schema_;
    std::unique_ptr<ServerSession> server_;
    std::unique_ptr<ServerSession> lockHolder_;
    std::unique_ptr<SqliteDatabase> fileLockHolder_;
};
