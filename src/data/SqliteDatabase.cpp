/*
 * Wraps SQLite's C interface in three owning types: a connection, a prepared statement and a
 * transaction. Statements and transactions keep a reference to their database object, so it must
 * stay alive and unmoved while they exist. A failed open, prepare, step or command ends in a
 * thrown DataError, whose kind and Indonesian message come mostly from the central translation in
 * fail(). The usual path is open, begin, prepare, bind, step until false, then commit; a
 * transaction left without a commit is rolled back by its destructor.
 */
#include "SqliteDatabase.h"

#include "FileProblem.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <utility>

namespace {
QString fileName(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// SQLite counts every allocation it makes under one lock of the whole process, for figures the
// program never asks for: a tenth of a batch of new records went to that lock. Set once, before
// SQLite starts; once it has started (another library started it) the setting is simply refused.
void configureSqlite() {
    // A static local is initialised once even when two threads open databases together. It has to
    // come before sqlite3_open_v2, which starts the library.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured);
}
} // namespace

SqliteDatabase::SqliteDatabase(const QString& path, Mode mode, int busyTimeoutMs) : path_(path) {
    configureSqlite();
    // Without SQLite's own mutex, one connection and its statements must not be used by two
    // threads at the same time; separate connections may run in parallel.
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
        // A failed open normally still yields a handle, which holds the reason and must be closed;
        // it is null only when SQLite had no memory for it. Both the text and the system error are
        // therefore read before the close.
        const QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        const int error = db_ ? sqlite3_system_errno(db_) : 0;
        sqlite3_close(db_);
        db_ = nullptr;
        if (error != 0) {
            throw DataError(DataError::Kind::Other, QStringLiteral("Berkas basis data %1 tidak dapat dibuka %2")
                                                        .arg(fileName(path), FileProblem::explained(error)));
        }
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas basis data %1 tidak dapat dibuka (%2).").arg(fileName(path), detail));
    }
    // From here on results carry the detailed cause in their upper bits, which failReadOnly()
    // needs to tell one read-only case from another.
    sqlite3_extended_result_codes(db_, 1);
    // SQLite retries a locked file for this long before it reports SQLITE_BUSY; zero or less means
    // no waiting.
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

// A moved-from object has no handle and closes nothing. The v2 close tolerates statements not yet
// finalised: the connection then lingers until the last of them is gone.
SqliteDatabase::~SqliteDatabase() {
    if (db_)
        sqlite3_close_v2(db_);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    // Without this test, assigning an object to itself would close the connection it is about to
    // keep.
    if (this != &other) {
        if (db_)
            sqlite3_close_v2(db_);
        path_ = std::move(other.path_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// Takes one or several statements separated by semicolons and stops at the first that fails; rows
// they return are discarded.
void SqliteDatabase::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("menjalankan perintah basis data"));
}

// The function takes exactly one argument. It must give the same result for the same input, since
// SQLite may reuse a result, and it can be called only from top-level SQL, not from triggers,
// views or the schema.
void SqliteDatabase::addFunction(const char* name, ScalarFunction function) {
    const int rc = sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                              nullptr, function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("menyiapkan basis data"));
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE. Other statements leave the
// figure as it was, so read it straight after the write.
int SqliteDatabase::changes() const {
    return sqlite3_changes(db_);
}

// Never returns: each case throws, calls itself with another code, or falls through to one that
// throws. Call it before anything else uses the connection, because the message and system error
// are those of the latest failure.
void SqliteDatabase::fail(int rc, const QString& action) const {
    const QString file = fileName(path_);
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db_));
    // The low byte is the primary code: SQLITE_READONLY_DIRECTORY is 1544, and 1544 & 0xff gives
    // 8, SQLITE_READONLY. The full code is still passed on where the detail matters.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Basis data %1 sedang dipakai oleh program lain, sehingga gagal %2. "
                                       "Tunggu sebentar lalu coba lagi.")
                            .arg(file, action));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        // Throws if it finds a more exact cause; if it returns, the general message below applies.
        failReadOnly(rc, action);
        throw DataError(
            DataError::Kind::ReadOnly,
            QStringLiteral("Berkas basis data %1 hanya dapat dibaca, sehingga gagal %2. Minta pengelola komputer "
                           "memberi izin tulis pada berkas itu dan foldernya.")
                .arg(file, action));
    case SQLITE_FULL:
        throw DataError(DataError::Kind::DiskFull,
                        QStringLiteral("Disk penuh: gagal %2 pada berkas basis data %1. Tidak ada data yang berubah. "
                                       "Kosongkan sebagian disk, lalu coba lagi.")
                            .arg(file, action));
    case SQLITE_NOMEM:
        throw DataError(DataError::Kind::OutOfMemory,
                        QStringLiteral("Memori komputer tidak cukup untuk %2 pada berkas basis data %1. Tutup jendela "
                                       "atau program lain, lalu coba lagi.")
                            .arg(file, action));
    // Opening does not read the file's header, so a file of another kind is noticed only by the
    // first statement that reads it.
    case SQLITE_NOTADB:
        throw DataError(DataError::Kind::NotSqlite, QStringLiteral("Berkas %1 bukan basis data SQLite.").arg(file));
    case SQLITE_CORRUPT:
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Berkas basis data %1 rusak (%2). Pulihkan berkas itu dari cadangan.").arg(file, detail));
    case SQLITE_IOERR:
        // SQLite keeps no reason for a write refused at the file size limit (ulimit -f): it is a full disk.
        if (sqlite3_system_errno(db_) == 0 && Platform::fileSizeLimited())
            fail(SQLITE_FULL, action);
        [[fallthrough]];
    case SQLITE_CANTOPEN:
        // The system's own reason says more than SQLite's ("disk I/O error", "unable to open").
        if (const int error = sqlite3_system_errno(db_); error != 0) {
            // No space, an exceeded quota and a file grown too large are all reported as a full
            // disk, through the SQLITE_FULL case.
            if (error == ENOSPC || error == EDQUOT || error == EFBIG)
                fail(SQLITE_FULL, action);
            throw DataError(error == EROFS || error == EACCES ? DataError::Kind::ReadOnly : DataError::Kind::Other,
                            QStringLiteral("Gagal %1 pada berkas basis data %2 %3")
                                .arg(action, file, FileProblem::explained(error)));
        }
        [[fallthrough]];
    default:
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Gagal %1 pada berkas basis data %2 (%3).").arg(action, file, detail));
    }
}

// Tries the exact causes in turn, folder, replaced file, then read-only disk, and returns normally
// when none fits. The first two rest on the extended code, the last on asking about the folder
// itself.
void SqliteDatabase::failReadOnly(int rc, const QString& action) const {
    const QString file = fileName(path_);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path_).absolutePath());
    // The file itself may be writable: SQLite also needs to make its journal beside it, in the folder.
    if (rc == SQLITE_READONLY_DIRECTORY) {
        throw DataError(DataError::Kind::ReadOnly,
                        QStringLiteral("Folder %1 hanya dapat dibaca, sehingga gagal %2 pada berkas basis data %3. "
                                       "Berkas itu sendiri boleh ditulis, tetapi setiap penyimpanan perlu membuat "
                                       "berkas jurnal sementara di foldernya. Minta pengelola komputer memberi izin "
                                       "tulis pada folder itu.")
                            .arg(folder, action, file));
    }
    if (rc == SQLITE_READONLY_DBMOVED) {
        throw DataError(DataError::Kind::ReadOnly,
                        QStringLiteral("Berkas basis data %1 dipindahkan, dihapus atau diganti (misalnya dipulihkan "
                                       "dari cadangan) sejak dibuka, sehingga gagal %2. Tutup lalu buka kembali "
                                       "jendela ini.")
                            .arg(file, action));
    }
    if (FileProblem::onReadOnlyDisk(QFileInfo(path_).absolutePath())) {
        throw DataError(DataError::Kind::ReadOnly,
                        QStringLiteral("Disk tempat folder %1 berada hanya dapat dibaca (dipasang read-only), sehingga "
                                       "gagal %2 pada berkas basis data %3. Pasang ulang disk itu agar dapat ditulis, "
                                       "atau pindahkan folder data ke disk lain (diklat-admin config data/folder).")
                            .arg(folder, action, file));
    }
}

// The length is passed along because a view need not end in a null byte. Only the first statement
// in the text is compiled.
SqliteStatement::SqliteStatement(SqliteDatabase& db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db.db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("menyiapkan perintah basis data"));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

// Parameters are numbered from 1, while result columns count from 0. SQLite copies the bytes, so
// the caller may free them at once.
void SqliteStatement::bindText(int index, const QByteArray& utf8) {
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindText(int index, std::string_view utf8) {
    sqlite3_bind_text(stmt_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Saves the copy that bindText() makes: the bytes must stay alive and unchanged until the
// parameter is bound again, reset() clears it or the statement is destroyed.
void SqliteStatement::bindTextInPlace(int index, std::string_view utf8) {
    // An empty view may have no data at all; SQLite takes a null pointer for NULL.
    sqlite3_bind_text(stmt_, index, utf8.data() ? utf8.data() : "", static_cast<int>(utf8.size()), SQLITE_STATIC);
}

void SqliteStatement::bindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}

// True means a row is ready to read, false that the statement has finished. A write without result
// rows does its work in a single call that returns false.
bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.fail(rc, QStringLiteral("membaca atau menulis data"));
}

// Readies the statement for another run and ends any read it still holds open. Clearing the
// bindings keeps one run's values from slipping into the next: a parameter not bound again is
// NULL. The result of sqlite3_reset only repeats an error that step() has already thrown.
void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

// Ask this before text() or integer() on the same column, since a conversion can leave the
// reported type undefined.
bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// The view points into SQLite's memory and lasts only until the next step(), reset() or conversion
// of that column; qtext() makes a lasting copy. NULL and empty text both come out empty, and
// isNull() tells them apart.
std::string_view SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data)
        return {};
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size.
    return {data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

// NULL and text that does not begin with a number read as 0.
std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString SqliteStatement::qtext(int column) const {
    const auto view = text(column);
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// A writer takes the write lock at once, so waiting for another program happens here and not
// halfway through the work. A plain BEGIN locks nothing until its first read. Transactions do not
// nest: a second BEGIN on the connection fails.
SqliteTransaction::SqliteTransaction(SqliteDatabase& db, Kind kind) : db_(db) {
    db_.exec(kind == Kind::Writing ? "BEGIN IMMEDIATE" : "BEGIN");
}

// Bypasses exec(), because throwing from a destructor during another exception would end the
// program. The result is ignored: after some errors, such as a full disk, SQLite may have rolled
// back already.
SqliteTransaction::~SqliteTransaction() {
    if (open_)
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the transaction still counts as open
    // and the destructor rolls it back.
    open_ = false;
}

// An empty list means no problem was found; otherwise it holds at most 20 messages. The quick
// check is faster because it does not compare the indexes with their tables.
QStringList SqliteDatabase::integrityProblems(bool quick) {
    SqliteStatement check(*this, quick ? "PRAGMA quick_check(20)" : "PRAGMA integrity_check(20)");
    QStringList found;
    while (check.step())
        found << check.qtext(0);
    // SQLite reports success as a single row reading "ok", which is turned into the empty list.
    if (found == QStringList{QStringLiteral("ok")})
        return {};
    return found;
}
