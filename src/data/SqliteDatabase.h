#pragma once

#include "DataError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

// The SQLite engine's small interface over the SQLite C API. Values are always bound as parameters;
// no caller ever splices a value into SQL text. Tests and benchmarks use it to write fixture rows
// and to look at a file from outside the code under test.
class SqliteDatabase {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    // Opens an existing file (ReadWrite, ReadOnly) or makes a new one (Create). Throws DataError.
    SqliteDatabase(const QString& path, Mode mode, int busyTimeoutMs = 5000);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;

    const QString& path() const { return path_; }

    void exec(const char* sql);
    int changes() const;
    // PRAGMA integrity_check (or, `quick`, quick_check: without comparing the indexes with their
    // tables): empty when the file is sound, else SQLite's findings (at most 20).
    QStringList integrityProblems(bool quick = false);

    // A deterministic SQL function of one argument, for the engine's own conditions.
    using ScalarFunction = void (*)(sqlite3_context* context, int count, sqlite3_value** values);
    void addFunction(const char* name, ScalarFunction function);

    // Throws a DataError worded for the clerk from an SQLite result code; `action` says what was being done.
    [[noreturn]] void fail(int rc, const QString& action) const;

private:
    friend class SqliteStatement;
    friend class SqliteTransaction;
    friend class SqliteBackup;
    // A refused write whose cause is the folder, the disk or a replaced file rather than the file itself.
    void failReadOnly(int rc, const QString& action) const;

    QString path_;
    sqlite3* db_ = nullptr;
};

// A prepared statement. Column reads return views into SQLite's memory, valid until the next step.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindText(int index, const QByteArray& utf8);
    void bindText(int index, const QString& text) { bindText(index, text.toUtf8()); }
    void bindText(int index, std::string_view utf8);
    // Without a copy: the bytes must stay as they are until reset().
    void bindTextInPlace(int index, std::string_view utf8);
    void bindInt(int index, std::int64_t value);
    void bindNull(int index);

    // True while a row is available; throws DataError on failure.
    bool step();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::string_view text(int column) const;
    std::int64_t integer(int column) const;
    QString qtext(int column) const;

private:
    SqliteDatabase& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, or for Reading a plain BEGIN: the reads inside see one moment of the
// file and keep nobody from writing until the first of them. Rolls back when left without commit().
class SqliteTransaction {
public:
    enum class Kind { Writing, Reading };
    explicit SqliteTransaction(SqliteDatabase& db, Kind kind = Kind::Writing);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& db_;
    bool open_ = true;
};
