#include "SqliteFile.h"

#include "FileProblem.h"
#include "History.h"
#include "Migrations.h"
#include "Platform.h"
#include "Schema.h"
#include "SqliteConnection.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <sqlite3.h>
#include <utility>

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString folderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

DataError::Kind kindOf(int error) {
    if (error == EROFS || error == EACCES || error == EPERM)
        return DataError::Kind::ReadOnly;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return DataError::Kind::DiskFull;
    return DataError::Kind::Other;
}

// The new file itself is made here, so a folder that refuses it is told by the system's own reason.
// The descriptor stays open and holds the file's lock until the file is named or removed.
int createHeld(const QString& path, const QString& what) {
    int error = 0;
    const int fd = Platform::createNew(path, error);
    if (fd < 0) {
        throw DataError(kindOf(error), QStringLiteral("%1 tidak dapat dibuat di folder %2 %3")
                                           .arg(what, folderOf(path), FileProblem::explained(error)));
    }
    Platform::tryLock(fd, true);
    return fd;
}

// The copy only reads, but a journal that a program killed in the middle of a save left beside
// the file must be undone first, which takes a connection that may write; a file this user may
// not write is read as it is.
SqliteDatabase openToRead(const QString& path, int busyTimeoutMs) {
    if (!QFileInfo(path).isWritable())
        return SqliteDatabase(path, SqliteDatabase::Mode::ReadOnly, busyTimeoutMs);
    return SqliteDatabase(path, SqliteDatabase::Mode::ReadWrite, busyTimeoutMs);
}

QString quoted(const char* name) {
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

// The four tables, their indexes and what `fill` adds, into a file made empty beforehand: the one
// way a training database is made, for init, the copies into a new file, the import and a restore.
void makeTables(const QString& path, const DataSource& source, const std::function<void(Connection&)>& fill) {
    DataSource made = source;
    made.location = path;
    made.marksFolderInUse = false;
    SqliteConnection connection(made);
    connection.createTables();
    if (fill)
        fill(connection);
}

// The SELECT that reads a table of a copy by its fields' names, in the table's field order, after
// the record's identity where the table has one (then in the order of entry). Throws DataError
// naming what the copy lacks.
struct CopySelect {
    std::string sql;
    bool identities = false;
};

QStringList columnsOf(SqliteDatabase& copy, const char* table) {
    SqliteStatement info(copy, "SELECT name FROM pragma_table_info(?1)");
    info.bindText(1, QByteArray(table));
    QStringList found;
    while (info.step())
        found << info.qtext(0);
    return found;
}

// Whether the copy has a relation of this name, and that it is a table. Throws DataError for another kind.
bool hasTable(SqliteDatabase& copy, const char* name) {
    SqliteStatement type(copy, "SELECT type, name FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
    type.bindText(1, QByteArray(name));
    if (!type.step())
        return false;
    if (type.qtext(0) != QLatin1String("table")) {
        throw DataError(
            DataError::Kind::BadSchema,
            QStringLiteral("%1 di dalamnya bukan tabel, melainkan %2.").arg(QLatin1String(name), type.qtext(0)));
    }
    return true;
}

CopySelect copySelect(SqliteDatabase& copy, const TableSchema& table) {
    if (!hasTable(copy, table.name)) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("tabel %1 tidak ada di dalamnya.").arg(QLatin1String(table.name)));
    }
    const QStringList found = columnsOf(copy, table.name);
    // A field a migration added since is not in an older copy: it is restored as NULL.
    QStringList missing;
    for (int field = 0; field < table.fieldCount(); ++field) {
        const QString name = QLatin1String(table.fields[size_t(field)].name);
        if (!found.contains(name, Qt::CaseInsensitive) && Migrations::hasField(0, table, field))
            missing << name;
    }
    if (!missing.isEmpty()) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("tabel %1 di dalamnya tidak memiliki field %2.")
                            .arg(QLatin1String(table.name), missing.join(QStringLiteral(", "))));
    }
    QString fields;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const char* name = table.fields[size_t(i)].name;
        fields += (i > 0 ? QStringLiteral(", ") : QString()) +
                  (found.contains(QLatin1String(name), Qt::CaseInsensitive) ? quoted(name) : QStringLiteral("NULL"));
    }
    const QString from = QStringLiteral(" FROM ") + quoted(table.name);
    // A table WITHOUT ROWID has no order of entry: it is read in the order of its key, and its
    // records take new identities.
    try {
        const QString sql = QStringLiteral("SELECT rowid, ") + fields + from + QStringLiteral(" ORDER BY rowid");
        SqliteStatement ordered(copy, sql.toStdString());
        return {sql.toStdString(), true};
    } catch (const DataError&) {
        return {(QStringLiteral("SELECT ") + fields + from).toStdString(), false};
    }
}

// The history of a copy, every entry by its columns' names; none from a copy made before it was kept.
std::optional<std::string> historySelect(SqliteDatabase& copy) {
    if (!hasTable(copy, History::tableName))
        return std::nullopt;
    const QStringList found = columnsOf(copy, History::tableName);
    const QStringList wanted{QStringLiteral("id"),      QStringLiteral("waktu"),   QStringLiteral("pengguna"),
                             QStringLiteral("tabel"),   QStringLiteral("data"),    QStringLiteral("jenis"),
                             QStringLiteral("sebelum"), QStringLiteral("sesudah"), QStringLiteral("asal")};
    QStringList missing;
    for (const QString& column : wanted) {
        if (!found.contains(column, Qt::CaseInsensitive))
            missing << column;
    }
    if (!missing.isEmpty()) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("riwayat perubahan %1 di dalamnya tidak memiliki kolom %2.")
                            .arg(QLatin1String(History::tableName), missing.join(QStringLiteral(", "))));
    }
    return (QStringLiteral("SELECT ") + wanted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            quoted(History::tableName) + QStringLiteral(" ORDER BY id"))
        .toStdString();
}

// The copy's current row from column `first` on.
class OffsetRow : public StoredRow {
public:
    OffsetRow(const SqliteStatement& statement, int first) : statement_(statement), first_(first) {}
    bool isNull(int column) const override { return statement_.isNull(first_ + column); }
    std::string_view text(int column) const override { return statement_.text(first_ + column); }

private:
    const SqliteStatement& statement_;
    int first_;
};
} // namespace

// --- NewSqliteFile ---

NewSqliteFile::NewSqliteFile(const QString& finalPath) : final_(QFileInfo(finalPath).absoluteFilePath()) {
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        const QString candidate =
            final_ + QStringLiteral(".baru-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        int error = 0;
        fd_ = Platform::createNew(candidate, error);
        if (fd_ >= 0) {
            temporary_ = candidate;
            Platform::tryLock(fd_, true);
        } else if (error != EEXIST) {
            throw DataError(kindOf(error),
                            QStringLiteral("Berkas sementara untuk %1 tidak dapat dibuat di folder %2 %3")
                                .arg(shown(final_), folderOf(final_), FileProblem::explained(error)));
        }
    }
    if (fd_ < 0)
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas sementara untuk %1 tidak dapat dibuat.").arg(shown(final_)));
}

NewSqliteFile::NewSqliteFile(NewSqliteFile&& other) noexcept
    : final_(std::move(other.final_)), temporary_(std::exchange(other.temporary_, QString())),
      fd_(std::exchange(other.fd_, -1)) {}

NewSqliteFile::~NewSqliteFile() {
    discard();
}

void NewSqliteFile::discard() {
    if (!temporary_.isEmpty())
        SqliteFile::remove(temporary_);
    temporary_.clear();
    Platform::close(std::exchange(fd_, -1));
}

QString NewSqliteFile::temporaryPattern(const QString& finalPath) {
    return QFileInfo(finalPath).fileName() + QStringLiteral(".baru-*");
}

void NewSqliteFile::commit(Replace replace) {
    if (const int error = Platform::syncData(fd_); error != 0) {
        throw DataError(kindOf(error), QStringLiteral("Berkas %1 tidak dapat ditulis ke disk %2")
                                           .arg(shown(final_), FileProblem::explained(error)));
    }
    // The side files went with the last connection; one that stayed would belong to the old name.
    for (const QString& side : SqliteFile::sideFiles(temporary_))
        QFile::remove(side);
    const int error = replace == Replace::Existing ? Platform::renameReplacing(temporary_, final_)
                                                   : Platform::renameWithoutReplacing(temporary_, final_);
    if (error == EEXIST) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas %1 sudah ada; berkas itu tidak diubah.").arg(shown(final_)));
    }
    if (error != 0) {
        throw DataError(kindOf(error), QStringLiteral("Berkas %1 tidak dapat diberi nama itu %2")
                                           .arg(shown(final_), FileProblem::explained(error)));
    }
    temporary_.clear();
    Platform::close(std::exchange(fd_, -1));
    Platform::syncFolder(QFileInfo(final_).absolutePath());
}

// --- TableCounts ---

qint64 TableCounts::of(const QString& table) const {
    for (const auto& [name, count] : tables) {
        if (name == table)
            return count;
    }
    return 0;
}

QString TableCounts::described() const {
    QStringList counts;
    for (const auto& [name, count] : tables)
        counts << QStringLiteral("%1 %2").arg(name).arg(count);
    return counts.join(QStringLiteral(", "));
}

// --- SqliteFile ---

namespace SqliteFile {

const QStringList& sideSuffixes() {
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

QStringList sideFiles(const QString& path) {
    QStringList files;
    for (const QString& suffix : sideSuffixes())
        files << path + suffix;
    return files;
}

bool remove(const QString& path) {
    for (const QString& side : sideFiles(path))
        QFile::remove(side);
    return QFile::remove(path) || !QFileInfo::exists(path);
}

void requireRegular(const QString& path, const QString& what) {
    switch (Platform::kindOf(path)) {
    case Platform::Kind::File:
        return;
    case Platform::Kind::Missing:
        throw DataError(DataError::Kind::Missing, QStringLiteral("%1 %2 tidak ditemukan.").arg(what, shown(path)));
    case Platform::Kind::Folder:
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("%1 %2 adalah sebuah folder, bukan berkas.").arg(what, shown(path)));
    case Platform::Kind::Other:
        break;
    }
    if (const int error = FileProblem::openError(path); error != 0 && error != ENXIO) {
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("%1 %2 tidak dapat dibuka %3").arg(what, shown(path), FileProblem::explained(error)));
    }
    throw DataError(
        DataError::Kind::Other,
        QStringLiteral("%1 %2 bukan berkas biasa (melainkan pipa, perangkat atau soket), jadi tidak dibaca. "
                       "Pilih berkas basis data yang sebenarnya.")
            .arg(what, shown(path)));
}

void settle(const QString& path) {
    if (TrainingDatabase::detectFormat(path) == TrainingDatabase::FileFormat::Sqlite) {
        // The first read of a connection that may write applies what a killed program left.
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
        db.exec("SELECT count(*) FROM sqlite_master");
    }
    for (const QString& side : sideFiles(path)) {
        // The write-ahead log's index holds nothing of its own: SQLite makes it again from the log.
        if (side.endsWith(sideSuffixes().last()))
            continue;
        const QFileInfo left(side);
        if (left.exists() && left.size() > 0) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("%1 masih memiliki berkas %2 dari program yang terhenti, dan berkas itu "
                                           "tidak dapat diselesaikan. Buka program DIKLAT sekali, tutup lagi, lalu "
                                           "jalankan perintah ini lagi.")
                                .arg(shown(path), left.fileName()));
        }
    }
}

QStringList integrityProblems(const QString& path) {
    return SqliteDatabase(path, SqliteDatabase::Mode::ReadOnly).integrityProblems();
}

QStringList quickCheckProblems(const QString& path) {
    return SqliteDatabase(path, SqliteDatabase::Mode::ReadOnly).integrityProblems(true);
}

NewSqliteFile createUncommitted(const DataSource& source, const std::function<void(Connection&)>& fill) {
    NewSqliteFile file(source.location);
    makeTables(file.path(), source, fill);
    return file;
}

void create(const DataSource& source, const std::function<void(Connection&)>& fill) {
    if (QFileInfo::exists(source.location) || QFileInfo(source.location).isSymLink()) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas %1 sudah ada; berkas itu tidak diubah.").arg(shown(source.location)));
    }
    // What a run killed while it made this file left beside it.
    removeLeftovers(QFileInfo(source.location).absolutePath(), NewSqliteFile::temporaryPattern(source.location));
    createUncommitted(source, fill).commit();
}

TableCounts countRecords(const QString& path) {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    TableCounts counts;
    for (const TableSchema* table : Schema::tables()) {
        SqliteStatement count(db, ("SELECT count(*) FROM " + quoted(table->name)).toStdString());
        counts.tables.emplace_back(QLatin1String(table->name), count.step() ? count.integer(0) : 0);
    }
    SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Tsertifikat'");
    if (exists.step()) {
        SqliteStatement count(db, R"(SELECT count(*) FROM "Tsertifikat")");
        counts.certificates = count.step() ? count.integer(0) : 0;
    }
    return counts;
}

namespace {
qint64 countHistory(const QString& path) {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    SqliteStatement count(db, ("SELECT count(*) FROM " + quoted(History::tableName)).toStdString());
    return count.step() ? count.integer(0) : 0;
}
} // namespace

NewSqliteFile rebuild(const QString& copy, const QString& finalPath, TableCounts& counts) {
    const QString file = shown(copy);
    requireRegular(copy, QStringLiteral("Berkas cadangan"));
    SqliteDatabase source = openToRead(copy, 5000);
    // Nothing the copy holds runs here: its triggers and views are never used, its functions never called.
    source.exec("PRAGMA trusted_schema = OFF");
    std::vector<CopySelect> selects;
    for (const TableSchema* table : Schema::tables())
        selects.push_back(copySelect(source, *table));
    const std::optional<std::string> history = historySelect(source);
    qint64 entries = 0;
    // The certificate register goes with the records it certifies: without it the running numbers
    // would start again, and certificates given out would be told unregistered. A copy made before
    // there was a register has none to bring.
    std::optional<CopySelect> registerSelect;
    {
        SqliteStatement exists(source, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Tsertifikat'");
        if (exists.step())
            registerSelect = copySelect(source, Schema::tsertifikat());
    }
    qint64 certificates = 0;

    counts = {};
    NewSqliteFile made = createUncommitted(DataSource::sqliteFile(finalPath), [&](Connection& target) {
        // One moment of the copy, whatever another program does to it meanwhile.
        SqliteTransaction moment(source, SqliteTransaction::Kind::Reading);
        const std::unique_ptr<TableLoad> load = target.load();
        for (size_t t = 0; t < Schema::tables().size(); ++t) {
            const TableSchema& table = *Schema::tables()[t];
            // Each record keeps its identity, which the history's entries name.
            const bool identities = selects[t].identities;
            if (identities)
                load->beginTableKeepingIdentities(table);
            else
                load->beginTable(table);
            qint64 records = 0;
            SqliteStatement select(source, selects[t].sql);
            const OffsetRow row(select, identities ? 1 : 0);
            for (;;) {
                bool more = false;
                try {
                    more = select.step();
                } catch (const DataError& error) {
                    if (error.kind() == DataError::Kind::OutOfMemory || error.kind() == DataError::Kind::Locked)
                        throw;
                    throw DataError(DataError::Kind::Other,
                                    QStringLiteral("data tabel %1 dalam %2 tidak dapat dibaca setelah %3 data: %4")
                                        .arg(QLatin1String(table.name), file)
                                        .arg(records)
                                        .arg(error.text()));
                }
                if (!more)
                    break;
                if (identities)
                    load->appendWithIdentity(select.integer(0), row);
                else
                    load->append(row);
                ++records;
            }
            counts.tables.emplace_back(QLatin1String(table.name), records);
        }
        if (registerSelect) {
            const bool identities = registerSelect->identities;
            if (identities)
                load->beginTableKeepingIdentities(Schema::tsertifikat());
            else
                load->beginTable(Schema::tsertifikat());
            SqliteStatement select(source, registerSelect->sql);
            const OffsetRow row(select, identities ? 1 : 0);
            while (select.step()) {
                if (identities)
                    load->appendWithIdentity(select.integer(0), row);
                else
                    load->append(row);
                ++certificates;
            }
        }
        if (history) {
            SqliteStatement select(source, *history);
            const OffsetRow row(select, 0);
            while (select.step()) {
                const HistoryEntry entry = History::entryFrom(row);
                if (entry.table) {
                    load->appendHistory(entry);
                    ++entries;
                }
            }
        }
        load->commit();
        moment.commit();
    });
    // The new file holds what was read, and SQLite finds nothing wrong with it.
    const TableCounts stored = countRecords(made.path());
    if (stored.tables != counts.tables) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("salinan baru dari %1 tidak memuat semua data (%2 terbaca, "
                                       "%3 tersimpan).")
                            .arg(file, counts.described(), stored.described()));
    }
    if (const qint64 kept = countHistory(made.path()); kept != entries) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("salinan baru dari %1 tidak memuat seluruh riwayat perubahan (%2 terbaca, "
                                       "%3 tersimpan).")
                            .arg(file)
                            .arg(entries)
                            .arg(kept));
    }
    if (certificates > 0 && stored.certificates != certificates) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("salinan baru dari %1 tidak memuat seluruh register sertifikat (%2 terbaca, "
                                       "%3 tersimpan).")
                            .arg(file)
                            .arg(certificates)
                            .arg(stored.certificates));
    }
    if (const QStringList problems = integrityProblems(made.path()); !problems.isEmpty()) {
        throw DataError(DataError::Kind::Other, QStringLiteral("salinan baru dari %1 tidak lolos PRAGMA "
                                                               "integrity_check: %2")
                                                    .arg(file, problems.join(QStringLiteral("; "))));
    }
    return made;
}

void backUp(const QString& source, const QString& target) {
    SqliteBackup::copy(source, target);
}

QStringList removeLeftovers(const QString& folder, const QString& pattern, const QString& keep) {
    QStringList removed;
    const QDir dir(folder);
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    auto isSide = [](const QString& name) {
        for (const QString& suffix : sideSuffixes()) {
            if (name.endsWith(suffix))
                return true;
        }
        return false;
    };
    const QStringList names =
        dir.entryList({pattern, pattern + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (path == kept || Platform::lockedByAnother(path))
            continue;
        if (isSide(name)) {
            // A side file whose own file is gone (or goes below) belongs to nobody.
            const QString owner = path.left(path.lastIndexOf(QLatin1Char('-')));
            if (owner != kept && (!QFileInfo::exists(owner) || !Platform::lockedByAnother(owner)) &&
                QFile::remove(path))
                removed << path;
            continue;
        }
        if (!QDir::match(pattern, name))
            continue;
        QStringList sides = sideFiles(path);
        sides.removeIf([](const QString& side) { return !QFileInfo::exists(side); });
        if (remove(path))
            removed << path << sides;
    }
    return removed;
}

} // namespace SqliteFile

// --- SqliteBackup ---

SqliteBackup::SqliteBackup(const QString& source, const QString& target)
    : source_(source), target_(QFileInfo(target).absoluteFilePath()),
      temporary_(target_ + QLatin1String(partSuffix) + QString::number(Platform::processId())),
      sourceDb_(openToRead(source, 0)), copy_([this] {
          file_ = createHeld(temporary_, QStringLiteral("Salinan basis data"));
          try {
              return SqliteDatabase(temporary_, SqliteDatabase::Mode::ReadWrite, 0);
          } catch (...) {
              QFile::remove(temporary_);
              Platform::close(std::exchange(file_, -1));
              throw;
          }
      }()) {
    if (QFileInfo::exists(target_)) {
        removeTemporary();
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Berkas %1 sudah ada; berkas itu tidak ditimpa.").arg(shown(target_)));
    }
    // The copy is made durable once, by sync(), instead of by SQLite at its last step.
    copy_.exec("PRAGMA synchronous = OFF");
    backup_ = sqlite3_backup_init(copy_.db_, "main", sourceDb_.db_, "main");
    if (!backup_) {
        const int rc = sqlite3_errcode(copy_.db_);
        removeTemporary();
        copy_.fail(rc, QStringLiteral("memulai salinan"));
    }
}

SqliteBackup::~SqliteBackup() {
    if (!finished_)
        removeTemporary();
}

void SqliteBackup::closeCopy() {
    if (backup_)
        sqlite3_backup_finish(std::exchange(backup_, nullptr));
    if (copy_.db_) {
        sqlite3_close_v2(copy_.db_);
        copy_.db_ = nullptr;
    }
}

void SqliteBackup::removeTemporary() {
    closeCopy();
    SqliteFile::remove(temporary_);
    Platform::close(std::exchange(file_, -1));
}

SqliteBackup::Progress SqliteBackup::step(int pages) {
    const int rc = sqlite3_backup_step(backup_, pages);
    const int left = sqlite3_backup_remaining(backup_);
    if (lastRemaining_ >= 0 && left > lastRemaining_)
        ++restarts_;
    lastRemaining_ = left;
    switch (rc) {
    case SQLITE_OK:
        // The pages written so far go to the disk meanwhile, so sync() has little left to wait for.
        Platform::startWriteBack(file_);
        return Progress::More;
    case SQLITE_DONE:
        done_ = true;
        return Progress::Done;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Progress::Busy;
    default:
        break;
    }
    const QString action = QStringLiteral("membuat salinan");
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        sourceDb_.fail(rc, action);
    default:
        copy_.fail(rc, action);
    }
}

int SqliteBackup::pageCount() const {
    return sqlite3_backup_pagecount(backup_);
}

void SqliteBackup::sync() {
    if (backup_) {
        const int rc = sqlite3_backup_finish(std::exchange(backup_, nullptr));
        if (rc != SQLITE_OK)
            copy_.fail(rc, QStringLiteral("menyelesaikan salinan"));
    }
    closeCopy();
    if (const int error = Platform::syncData(file_); error != 0) {
        throw DataError(kindOf(error), QStringLiteral("Salinan %1 tidak dapat ditulis ke disk %2")
                                           .arg(shown(target_), FileProblem::explained(error)));
    }
}

QStringList SqliteBackup::problems() {
    sync();
    try {
        return SqliteFile::quickCheckProblems(temporary_);
    } catch (const DataError& error) {
        return {error.text()};
    }
}

void SqliteBackup::finish() {
    finishAs(target_);
}

void SqliteBackup::finishAs(const QString& target) {
    sync();
    const int error = Platform::renameWithoutReplacing(temporary_, target);
    if (error != 0) {
        throw DataError(kindOf(error),
                        QStringLiteral("Salinan tidak dapat diberi nama %1 %2")
                            .arg(shown(target), error == EEXIST ? QStringLiteral("(berkas dengan nama itu sudah ada).")
                                                                : FileProblem::explained(error)));
    }
    finished_ = true;
    SqliteFile::remove(temporary_); // only its side files are left, if any
    Platform::close(std::exchange(file_, -1));
    Platform::syncFolder(QFileInfo(target).absolutePath());
}

void SqliteBackup::run(int pagesPerStep, int patience) {
    // After this many restarts the rest goes in one step: writers wait for it rather than start it over.
    constexpr int restartsBeforeWholeStep = 3;
    QElapsedTimer busy;
    for (;;) {
        const int pages = restarts_ < restartsBeforeWholeStep ? pagesPerStep : -1;
        const Progress progress = step(pages);
        if (progress == Progress::Done)
            return;
        if (progress == Progress::Busy) {
            // A writer holds the file for the moment of its commit: look again soon, so that the
            // short pauses between its commits are found however busy the machine is.
            if (!busy.isValid()) {
                busy.start();
            } else if (busy.hasExpired(patience)) {
                throw DataError(DataError::Kind::Locked,
                                QStringLiteral("Basis data %1 dipakai terus-menerus oleh program lain selama %2 detik "
                                               "tanpa jeda, sehingga salinan tidak dibuat. Tunggu sampai program itu "
                                               "selesai menyimpan, lalu coba lagi.")
                                    .arg(shown(source_))
                                    .arg(patience / 1000));
            }
            sqlite3_sleep(1);
            continue;
        }
        busy.invalidate();
        // Room for a writer between two steps.
        sqlite3_sleep(1);
    }
}

void SqliteBackup::copy(const QString& source, const QString& target) {
    SqliteBackup backup(source, target);
    // 1,024 pages (4 MiB at SQLite's usual page size) a step: the file is held only that long at a time.
    backup.run(1024, patienceMs);
    backup.finish();
}
