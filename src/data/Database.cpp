/*
 * Wraps an SQLite connection, its prepared statements and its transactions in objects that release
 * them on destruction. Failing result codes from running SQL, preparing and stepping go to
 * Database::fail(), which turns them into a DataError. Statement and Transaction keep a reference
 * to the Database object, so it must outlive them and must not be moved from while they are in
 * use.
 */
#include "Database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <sqlite3.h>

#include <utility>

namespace {
QString fileName(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

Database::Database(const QString& path, Mode mode, int busyTimeoutMs) : path_(path) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // Database at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; its message has to be read
        // before the handle is closed.
        const QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close(db_);
        db_ = nullptr;
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas basis data %1 tidak dapat dibuka (%2).").arg(fileName(path), detail));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

// The v2 close tolerates statements that are not yet finalized: the connection is then freed when
// the last of them goes.
Database::~Database() {
    if (db_)
        sqlite3_close_v2(db_);
}

// The moved-from object is left with a null handle, so its destructor closes nothing.
Database::Database(Database&& other) noexcept : path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (db_)
            sqlite3_close_v2(db_);
        path_ = std::move(other.path_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Database::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("menjalankan perintah basis data"));
}

std::int64_t Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

void Database::fail(int rc, const QString& action) const {
    const QString file = fileName(path_);
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db_));
    // Extended codes are switched on, so the low byte is taken to get the primary code:
    // SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 0xff = 5, which is SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Basis data %1 sedang dipakai oleh program lain, sehingga gagal %2. "
                                       "Tunggu sebentar lalu coba lagi.")
                            .arg(file, action));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw DataError(
            DataError::Kind::ReadOnly,
            QStringLiteral("Berkas basis data %1 hanya dapat dibaca, sehingga gagal %2. Minta pengelola komputer "
                           "memberi izin tulis pada berkas itu dan foldernya.")
                .arg(file, action));
    case SQLITE_FULL:
        // The placeholders are filled by number, not by position: %2 is the action although it
        // comes first in this text.
        throw DataError(DataError::Kind::DiskFull,
                        QStringLiteral("Disk penuh: gagal %2 pada berkas basis data %1. Tidak ada data yang berubah. "
                                       "Kosongkan sebagian disk, lalu coba lagi.")
                            .arg(file, action));
    case SQLITE_NOTADB:
        throw DataError(DataError::Kind::NotSqlite, QStringLiteral("Berkas %1 bukan basis data SQLite.").arg(file));
    case SQLITE_CORRUPT:
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Berkas basis data %1 rusak (%2). Pulihkan berkas itu dari cadangan.").arg(file, detail));
    default:
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Gagal %1 pada berkas basis data %2 (%3).").arg(action, file, detail));
    }
}

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("menyiapkan perintah basis data"));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bindText(int index, const QByteArray& utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary from toUtf8() may die right
    // after the call. An empty string is bound as empty text, not as NULL; bindNull() is for that.
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Never returns, which is why no value follows it.
    db_.fail(rc, QStringLiteral("membaca atau menulis data"));
}

// Resetting alone keeps the old bindings; clearing them makes a parameter that is not bound again
// NULL instead of the previous row's value.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string_view Statement::text(int column) const {
    // The text is fetched before its length, because this call may convert the column to UTF-8 and
    // the byte count must be that of the converted text. NULL gives an empty view, so isNull() is
    // needed to tell it from empty text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data)
        return {};
    return {data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::qtext(int column) const {
    const auto view = text(column);
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and not
// halfway through the changes. If it throws, no transaction is open and the destructor does not
// run.
Transaction::Transaction(Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Calls SQLite directly because exec() could throw, and an exception leaving a destructor ends
    // the program.
    if (open_)
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the flag stays set and the destructor
    // rolls back.
    open_ = false;
}
