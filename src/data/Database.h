#pragma once

#include "DataError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// The project's own small interface over the SQLite C API. Values are always bound as parameters;
// no caller ever splices a value into SQL text.
class Database {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    // Opens an existing file (ReadWrite, ReadOnly) or makes a new one (Create). Throws DataError.
    Database(const QString& path, Mode mode, int busyTimeoutMs = 5000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    void exec(const char* sql);
    std::int64_t lastInsertRowId() const;
    int changes() const;

    // Throws a DataError worded for the clerk from an SQLite result code; `action` says what was being done.
    [[noreturn]] void fail(int rc, const QString& action) const;

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

// A prepared statement. Column reads return views into SQLite's memory, valid until the next step.
class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindText(int index, const QByteArray& utf8);
    void bindText(int index, const QString& text) { bindText(index, text.toUtf8()); }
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
    sqlite3_stmt* handle() const { return stmt_; }

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit().
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};
