#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

struct DataSource;
struct JetColumn;
struct TableSchema;

// Bringing an office's records across, once, from the old program's Access DIKLAT.mdb (Jet 3 or
// Jet 4) into a new SQLite DIKLAT.mdb: the four tables, every record in the source's order, every
// field converted to its kind. The new file is made under a temporary name beside the target as
// `init` makes one (NewSqliteFile); the source is read and the file filled in a child process with a
// stall limit, so a damaged source ends the import with a message in bounded time. One import runs in a data folder at
// a time; files that a killed import left there are removed by the next one. The new file is moved into place only when
// complete; a Jet file at the target is first moved aside as a dated backup, and an SQLite file
// there is refused, also one that appeared while the import ran. On any failure nothing is changed
// and an AdminError or DataError says why.
namespace ImportMdb {

struct Options {
    // Called now and then while records are copied: the table being read, records copied so far
    // over all tables, and the total the tables declare; at the end once with an empty table.
    std::function<void(const QString& table, qint64 done, qint64 total)> progress;
    // The source is read in a process of its own; a read that makes no progress for this long
    // (libmdb hanging on a damaged file) is stopped, and the import fails.
    std::chrono::milliseconds stallLimit{30000};
};

struct Report {
    QString target;
    QString backup;                               // where a Jet file found at the target was moved, or empty
    std::vector<std::pair<QString, qint64>> rows; // records per table, in the order of the tables
    QStringList warnings;                         // columns and tables in the source that were skipped
    QStringList leftovers;                        // files of an import that was killed, now removed
};

Report run(const QString& source, const QString& target, const Options& options = {});
// The same into the tables of a database server: made when it has none, and refused unless empty.
// The records go in in one transaction, so a failure leaves the tables as they were.
Report runToServer(const QString& source, const DataSource& server, const Options& options = {});

// The internal command of diklat-admin that reads the source, in a process of its own; never typed
// by anyone, so not in the help.
inline constexpr const char* readerCommand = "__baca-mdb";
// The reader's side: `args` are what follows readerCommand. Returns its exit code.
int readInChild(const QStringList& args);
// The program started as the reader: this one (diklat-admin) unless set; a test program names the
// admin tool here.
void setReaderProgram(const QString& program);

// Where each field of `table` comes from among a source table's columns, by position; names are
// compared as Access does, without regard to letter case. Columns not used are added to `warnings`.
// Throws AdminError naming a missing field, or a field whose column cannot be converted to its kind.
std::vector<int> mapColumns(const TableSchema& table, const std::vector<JetColumn>& columns, QStringList& warnings);

// The name under which a Jet file at `target` is kept: DIKLAT-jet-YYYYMMDD-HHMMSS.mdb beside it,
// with -2, -3, ... added when that name is taken.
QString backupPath(const QString& target, const QDateTime& when);

} // namespace ImportMdb
