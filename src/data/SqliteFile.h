#pragma once

#include "DataError.h"
#include "DataSource.h"
#include "SqliteDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Connection;
struct sqlite3_backup;

// A new SQLite file while it is being made: under a temporary name beside its final one (the final
// name, ".baru-" and a number), held by this process so that no other run takes it for a left-over,
// and moved to the final name only by commit(), when it is complete and on the disk. Left without
// commit() it goes, with the files SQLite kept beside it. A run that was killed leaves the temporary
// file unheld; SqliteFile::removeLeftovers() takes it away.
class NewSqliteFile {
public:
    enum class Replace { Never, Existing };

    // Makes the temporary file. Throws DataError naming the folder and the cause.
    explicit NewSqliteFile(const QString& finalPath);
    ~NewSqliteFile();
    NewSqliteFile(NewSqliteFile&& other) noexcept;
    NewSqliteFile& operator=(NewSqliteFile&&) = delete;
    NewSqliteFile(const NewSqliteFile&) = delete;
    NewSqliteFile& operator=(const NewSqliteFile&) = delete;

    // The temporary file, for the connections that fill it (all closed before commit()).
    const QString& path() const { return temporary_; }
    const QString& finalPath() const { return final_; }
    // Syncs the file and gives it its final name: never over another file (Never), or in one step
    // over the file that stands there (Existing). Throws DataError; the file then stays temporary.
    void commit(Replace replace = Replace::Never);

    // "DIKLAT.mdb.baru-*": the names of the temporary files for `finalPath`, for removeLeftovers().
    static QString temporaryPattern(const QString& finalPath);

private:
    void discard();

    QString final_;
    QString temporary_;
    int fd_ = -1; // holds the lock that marks the file as in use
};

// How many records each of the four tables holds, in the order of Schema::tables().
struct TableCounts {
    std::vector<std::pair<QString, qint64>> tables;
    // The certificates of the register beside the four tables (0 where there is none).
    qint64 certificates = 0;
    qint64 of(const QString& table) const;
    // "Tdnp 12, Tspp 3, Tmateri 2, Tunit 1"
    QString described() const;
};

// SQLite's own files on the disk: DIKLAT.mdb, its copies and the files SQLite keeps beside each (the
// rollback journal, the write-ahead log and its index). Everything that makes, checks, copies,
// settles or removes such a file goes through here, so the rest of the program (the admin tool, the
// daily copy, the import) never names those side files nor writes SQL of its own.
namespace SqliteFile {

// The suffixes of the side files: "-journal", "-wal", "-shm".
const QStringList& sideSuffixes();
// The paths of `path`'s side files.
QStringList sideFiles(const QString& path);
// Removes the file with its side files; true when the file itself is gone.
bool remove(const QString& path);

// Refuses anything at `path` but a regular file (a FIFO, a device, a folder), without opening it, so
// that nothing waits on it. `what` names it for the message ("berkas cadangan"). Throws DataError
// (Missing when there is nothing there).
void requireRegular(const QString& path, const QString& what);

// Applies a journal that a program killed in the middle of a save left beside the file (undoing
// that save), so the file holds its last commit alone and the journal is gone. Throws DataError,
// also when a side file with content stays (the folder or the file refuses the write).
void settle(const QString& path);

// PRAGMA integrity_check (whole) or quick_check (the pages and records, without comparing the
// indexes with their tables): empty when the file is sound, else SQLite's findings (at most 20).
QStringList integrityProblems(const QString& path);
QStringList quickCheckProblems(const QString& path);

// A new training database as `diklat-admin init` makes it: the four tables with their indexes,
// filled by `fill`, appearing at the source's path only when all of it was written (on any failure
// nothing is left; what a run killed meanwhile left goes at the next). Refuses an existing file.
// Throws DataError.
void create(const DataSource& source, const std::function<void(Connection&)>& fill = {});
// The same into a temporary file that the caller commits (a restore, which then replaces DIKLAT.mdb).
NewSqliteFile createUncommitted(const DataSource& source, const std::function<void(Connection&)>& fill = {});

// The restore's rebuild of a copy: a new file made as create() makes one, holding the records of the
// copy's four tables by value (each field by its name, each record with its identity) and the
// entries of its history of changes (each column by its name; a copy made before there was one has
// none); other tables, fields, indexes, triggers and views of the copy are left behind. It is checked
// (the counts, integrity_check) before the caller commits it. Throws DataError naming what of the
// copy cannot be read.
NewSqliteFile rebuild(const QString& copy, const QString& finalPath, TableCounts& counts);
// The records of each table of a training database.
TableCounts countRecords(const QString& path);

// A consistent copy of `source` into the new file `target` with SQLite's online backup, while other
// programs go on reading and writing it (SqliteBackup::copy). Throws DataError.
void backUp(const QString& source, const QString& target);

// Files in `folder` matching `pattern` (a wildcard, as "*.sebagian-*") that a run ended midway left:
// those no running process holds, with their side files; never `keep`. Returns the paths removed.
QStringList removeLeftovers(const QString& folder, const QString& pattern, const QString& keep = {});

} // namespace SqliteFile

// A consistent copy of a database file into a new file, made with SQLite's online backup while
// other programs go on reading and writing the original. The copy grows under a temporary name
// beside the target (held by this process while it grows) and takes the target's name only when it
// is complete, never over another file; a copy that does not finish leaves nothing behind.
class SqliteBackup {
public:
    enum class Progress { More, Busy, Done };

    // Opens `source` (undoing a save a killed program left half done) and makes the temporary file.
    // Neither connection waits for a lock: a step finds the file busy and says so. Throws DataError.
    SqliteBackup(const QString& source, const QString& target);
    ~SqliteBackup();
    SqliteBackup(const SqliteBackup&) = delete;
    SqliteBackup& operator=(const SqliteBackup&) = delete;

    // Copies up to `pages` more pages (-1: all that are left). Busy: another program holds the
    // file for a moment; step again later. A write to the source from another connection makes the
    // copy start over at its next step, so what is copied is always one moment of the file.
    // Throws DataError.
    Progress step(int pages);
    int pageCount() const;
    // How often a write to the source made the copy start over.
    int restarts() const { return restarts_; }
    // The complete copy on the disk, before it takes its name; slow for a large file (no GUI thread).
    void sync();
    // PRAGMA quick_check of the copy, done before finish(): empty when sound.
    QStringList problems();
    // The complete copy takes its name. Throws DataError (also when a file of that name appeared).
    void finish();
    // The same under another name (a damaged copy, kept under a name that says so).
    void finishAs(const QString& target);

    // Steps until done: pages at a time with room for writers between them, the rest in one step
    // when writers keep starting it over, and waiting as long as another program holds the file
    // with short pauses, up to `patienceMs` on end. Throws DataError.
    void run(int pagesPerStep, int patienceMs);
    // The whole copy at once, made durable and named. Throws DataError.
    static void copy(const QString& source, const QString& target);

    // How long a copy waits for a file that another program holds without a pause: a minute.
    static constexpr int patienceMs = 60000;
    // The temporary files' names: the target's, then this suffix and a number of the process.
    static constexpr const char* partSuffix = ".sebagian-";
    // The names of the temporary files of copies to targets named like `targets`, for removeLeftovers().
    static QString partPattern(const QString& targets = QStringLiteral("*")) {
        return targets + QLatin1String(partSuffix) + QLatin1Char('*');
    }

private:
    void removeTemporary();
    void closeCopy();

    QString source_;
    QString target_;
    QString temporary_;
    int file_ = -1; // the temporary file: to sync it, and its lock marks it as in use (made with copy_)
    SqliteDatabase sourceDb_;
    SqliteDatabase copy_;
    sqlite3_backup* backup_ = nullptr;
    int lastRemaining_ = -1;
    int restarts_ = 0;
    bool done_ = false;
    bool finished_ = false;
};
