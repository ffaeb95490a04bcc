/*
 * Opens a connection through the source's engine and settles whether the database layout fits the
 * program. open() refuses a newer layout and, unless the source keeps its schema, brings an older
 * one up to date through migrate() and apply(). Each connection remembers the version and whether
 * there is a history, and both must be forgotten after a migration. Which databases are current,
 * and which refused an upgrade, is remembered for the whole process under locks. The remaining
 * methods check tables before work that relies on them.
 */
#include "Connection.h"

#include "DataError.h"
#include "Engines.h"
#include "History.h"
#include "Migrations.h"
#include "SqlBuilder.h"

#include <QSet>
#include <algorithm>
#include <mutex>

namespace {
// The databases this run found at the program's schema version: every window, report and table read
// opens a connection of its own, and on a distant server each look at the version is two round trips.
class UpToDate {
public:
    static bool contains(const DataSource& source) {
        const std::lock_guard lock(mutex());
        return known().contains(key(source));
    }
    // Nothing takes an entry out again, so a source may go in only once its version has been seen
    // to equal the program's.
    static void insert(const DataSource& source) {
        const std::lock_guard lock(mutex());
        known().insert(key(source));
    }

private:
    // The engine is part of the key, so equal locations under two engines stay apart.
    static QString key(const DataSource& source) { return QString::number(int(source.engine)) + source.location; }
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    static QSet<QString>& known() {
        static QSet<QString> sources;
        return sources;
    }
};
} // namespace

// Returns a connection whose version is current, or an older one that could not be upgraded but
// lacks nothing required. A source that keeps its schema may come back at any older version.
// Throws when the layout is newer or the upgrade fails for good.
std::unique_ptr<Connection> Connection::open(const DataSource& source) {
    std::unique_ptr<Connection> connection = Engines::of(source.engine).open(source);
    if (source.schemaChecked || UpToDate::contains(source)) {
        // Another connection of this run found it at the program's version.
        connection->version_ = Migrations::current();
        return connection;
    }
    // Such a source is never altered here: an older layout is accepted as it stands.
    if (source.keepsSchema)
        connection->refuseNewerSchema();
    else
        connection->bringSchemaUpToDate();
    // An older database left as it is stays out of the set, so the next open looks at it again.
    if (connection->schemaVersion() == Migrations::current())
        UpToDate::insert(source);
    return connection;
}

// Leaves the version unread, so the first schemaVersion() on this connection asks the database,
// and neither an upgrade nor a refusal happens.
std::unique_ptr<Connection> Connection::openUnchecked(const DataSource& source) {
    return Engines::of(source.engine).open(source);
}

void Connection::create(const DataSource& source, const std::function<void(Connection&)>& fill) {
    Engines::of(source.engine).create(source, fill);
}

void Connection::check(const DataSource& source) {
    Engines::of(source.engine).check(source);
}

Connection::~Connection() = default;

const EngineTraits& Connection::traits() const {
    return source_.traits();
}

// Asks the database once and keeps the answer. Whoever changes the layout has to reset version_,
// or the old number is returned from then on.
int Connection::schemaVersion() {
    if (!version_)
        version_ = storedSchemaVersion();
    return *version_;
}

namespace {
bool holdsAll(const QStringList& columns, const QStringList& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&columns](const QString& c) { return columns.contains(c); });
}

// The description with a capital first letter, for messages that begin with it. An empty
// description stays empty.
QString databaseNamed(const DataSource& source) {
    const QString described = source.described();
    return described.left(1).toUpper() + described.mid(1);
}
} // namespace

void Connection::refuseNewerSchema() {
    const int found = schemaVersion();
    if (found > Migrations::current()) {
        throw DataError(
            DataError::Kind::NewerSchema,
            QStringLiteral("%1 memakai susunan basis data versi %2, yang dibuat oleh DIKLAT yang lebih baru; program "
                           "ini hanya mengenal sampai versi %3. Pasang DIKLAT versi terbaru di komputer ini. Basis "
                           "data itu tidak diubah.")
                .arg(databaseNamed(source_))
                .arg(found)
                .arg(Migrations::current()));
    }
}

// Upgrades in place and tells what was done. A database that is current, has no tables or takes no
// change for now comes back with from and to equal.
SchemaUpgrade Connection::bringSchemaUpToDate() {
    refuseNewerSchema();
    SchemaUpgrade upgrade;
    // Set equal first, so every early return says that nothing changed; only a finished migration
    // reads `to` again.
    upgrade.from = upgrade.to = schemaVersion();
    if (upgrade.from == Migrations::current())
        return upgrade;
    // A database without the tables (a file being made) has nothing to upgrade.
    if (columnsOf(Schema::tdnp()).isEmpty())
        return upgrade;
    // A database that refused its upgrade for want of the right to write is not asked again in this
    // run: every window and report opens a connection of its own.
    static std::mutex refusedLock;
    static QSet<QString> refused;
    const QString key = source_.described();
    {
        const std::lock_guard lock(refusedLock);
        // A refused database that lacks something required still goes on to the attempt, so the
        // caller gets the real error instead of a connection the program cannot work with.
        if (refused.contains(key) && !lacksRequiredChange(upgrade.from))
            return upgrade;
    }
    try {
        // The copy comes before the first change. If making it throws, migrate() is not reached,
        // so the layout is not touched without its backup.
        if (traits().backsUpBeforeUpgrade)
            upgrade.backup = backUp(upgrade.from);
        migrate(upgrade.from, false);
    } catch (const DataError& error) {
        // A database that takes no change now (a read-only file, a user without the right, another
        // program holding it) serves as it is while it lacks nothing the program needs; the next
        // open tries again, or, without the right, the next run.
        const bool readOnly = error.kind() == DataError::Kind::ReadOnly;
        // ReadOnly and Locked are the two kinds that can be lived with, and only while nothing
        // required is lacking. Any other kind is thrown on.
        if ((!readOnly && error.kind() != DataError::Kind::Locked) || lacksRequiredChange(upgrade.from))
            throw;
        if (readOnly) {
            const std::lock_guard lock(refusedLock);
            refused.insert(key);
        }
        return upgrade;
    }
    // Both answers date from before the migration. Kept, they would report the old version, and
    // open() would not mark the database as current.
    version_.reset();
    keepsHistory_.reset();
    upgrade.to = schemaVersion();
    return upgrade;
}

// For an engine that makes no backup; the empty name goes into SchemaUpgrade::backup.
QString Connection::backUp(int) {
    return {};
}

void Connection::addHistory() {
    for (const QByteArray& statement : SqlBuilder(dialect()).createHistory())
        execute(statement);
}

// An older database is judged by whether it has an index under the history table's name. The
// answer is kept until a migration resets it.
bool Connection::keepsHistory() {
    // A database at the version that made it has it, which costs no question; an older one that
    // could not be upgraded is asked.
    if (!keepsHistory_)
        keepsHistory_ = schemaVersion() >= Migrations::historyVersion() || hasIndex(History::tableName);
    return *keepsHistory_;
}

// An older database may be open without a history because its upgrade was refused. Reading it
// still works; this check turns a change down with BadSchema.
void Connection::requireHistory() {
    if (keepsHistory())
        return;
    throw DataError(DataError::Kind::BadSchema,
                    QStringLiteral("%1 belum memiliki riwayat perubahan data, jadi perubahan tidak disimpan: setiap "
                                   "perubahan harus tercatat. Jalankan diklat-admin upgrade (pada server: sebagai "
                                   "pemilik basis data), lalu coba lagi.")
                        .arg(databaseNamed(source_)));
}

SaveOutcome Connection::outcomeOf(const TableSchema&, const SaveKey&, qint64) {
    // An engine that never leaves a write in doubt has none to settle.
    return {SaveOutcome::State::NotStored, {}};
}

// Starts from version 0, so a new database gets its base tables and then goes through the
// migrations like an old one.
void Connection::createTables() {
    migrate(0, true);
    version_.reset();
    keepsHistory_.reset();
}

// With makeTables the tables must not exist yet and `from` is the starting version. Without it
// `from` is only a first guess, replaced by the version read inside the transaction.
void Connection::migrate(int from, bool makeTables) {
    const SqlBuilder sql(dialect());
    // Table changes and the new version number go through one write transaction, so that the
    // number is stored together with the layout it describes.
    inWriteTransaction([&] {
        int version = from;
        if (makeTables) {
            for (const TableSchema* table : Schema::tables()) {
                // One table already there stops the making. prepareEmptyTarget() relies on this to
                // leave a half-made database alone.
                if (!columnsOf(*table).isEmpty()) {
                    throw DataError(DataError::Kind::Other,
                                    QStringLiteral("Tabel %1 sudah ada dalam %2; tidak ada yang diubah.")
                                        .arg(QLatin1String(table->name), source_.described()));
                }
                // Only the base fields: those added since come from the AddField steps below.
                execute(sql.createTable(*table, Migrations::baseFields(*table)));
            }
        } else {
            // Another program may have upgraded it meanwhile.
            version = storedSchemaVersion();
        }
        // Leaves the transaction with nothing to do, as when another program finished the same
        // upgrade first.
        if (version >= Migrations::current())
            return;
        for (const Migration* migration : Migrations::after(version)) {
            for (const SchemaChange& change : migration->changes)
                apply(change);
        }
        // Written last and once for all the migrations above, so a step that throws leaves the
        // number unset.
        setSchemaVersion(Migrations::current());
    });
}

// Carries out one step of a migration. Every kind but AddHistory first looks whether its result is
// there and then does nothing, so a step met a second time does no harm.
void Connection::apply(const SchemaChange& change) {
    const SqlBuilder sql(dialect());
    switch (change.kind) {
    case SchemaChange::Kind::AddIdentity: {
        // An empty statement means that this dialect adds no identity column.
        const QByteArray added = sql.addIdentity(*change.table);
        if (!added.isEmpty() && !holdsAll(columnsOf(*change.table), hiddenColumns()))
            execute(added);
        return;
    }
    case SchemaChange::Kind::AddIndex:
        // Looked for first: making one that is there may still need a right the user lacks.
        if (!hasIndex(change.index->name))
            execute(sql.createIndex(*change.index));
        return;
    case SchemaChange::Kind::AddHistory:
        addHistory();
        // keepsHistory() may have answered no on this connection before this step.
        keepsHistory_.reset();
        return;
    case SchemaChange::Kind::AddSaveKey: {
        const QByteArray column = dialect().saveKeyColumn();
        // A dialect without a save key column names none, and the step is passed over.
        if (!column.isEmpty() && !columnsOf(*change.table).contains(QLatin1String(column))) {
            for (const QByteArray& statement : sql.addSaveKey(*change.table))
                execute(statement);
        }
        return;
    }
    case SchemaChange::Kind::AddField:
        if (!columnsOf(*change.table)
                 .contains(QLatin1String(change.table->fields[static_cast<size_t>(change.field)].name)))
            execute(sql.addField(*change.table, change.field));
        return;
    case SchemaChange::Kind::AddTable:
        // A table made here gets all the fields the program knows now, not just its first ones. A
        // later AddField for it then finds the column and adds nothing.
        if (columnsOf(*change.table).isEmpty()) {
            std::vector<int> fields(static_cast<size_t>(change.table->fieldCount()));
            for (int i = 0; i < change.table->fieldCount(); ++i)
                fields[static_cast<size_t>(i)] = i;
            execute(sql.createTable(*change.table, fields));
            // createTable() leaves the identity out, so it is added by a statement of its own
            // where the dialect has one.
            if (const QByteArray identity = sql.addIdentity(*change.table); !identity.isEmpty())
                execute(identity);
        }
        return;
    }
}

// Makes nothing here: it only stops with BadSchema when the register's table is absent, as in an
// older database whose upgrade was refused.
void Connection::prepareCertificateRegister() {
    if (!hasCertificateRegister()) {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("Register sertifikat (tabel Tsertifikat) belum ada dalam %1, jadi sertifikat "
                                       "tidak dapat diterbitkan. Perbarui basis data dengan diklat-admin upgrade "
                                       "oleh pengguna yang boleh mengubahnya.")
                            .arg(source_.described()));
    }
}

// Looks at the columns actually present, so a required change already made does not count as
// lacking. Only identity columns and fields are checked; a missing index, history, save key or
// table does not make this true.
bool Connection::lacksRequiredChange(int version) {
    for (const Migration* migration : Migrations::after(version)) {
        if (!migration->required)
            continue;
        for (const SchemaChange& change : migration->changes) {
            const QStringList columns = columnsOf(*change.table);
            if (change.kind == SchemaChange::Kind::AddIdentity && !holdsAll(columns, hiddenColumns()))
                return true;
            if (change.kind == SchemaChange::Kind::AddField &&
                !columns.contains(QLatin1String(change.table->fields[static_cast<size_t>(change.field)].name)))
                return true;
        }
    }
    return false;
}

// Compares the columns found with the fields this database's version should have. Optional columns
// may be there or not, hidden ones must be there, and anything else left over is an error.
void Connection::requireTable(const TableSchema& table) {
    const QStringList found = columnsOf(table);
    if (found.isEmpty())
        throw missingTable(table);
    QStringList expected;
    for (const int field : storedFields(table))
        expected << QLatin1String(table.fields[static_cast<size_t>(field)].name);
    QStringList fields = found;
    for (const QString& column : optionalColumns())
        fields.removeAll(column);
    bool hidden = true;
    // One missing hidden column makes this false for good, whatever the later ones give.
    for (const QString& column : hiddenColumns())
        hidden = fields.removeAll(column) > 0 && hidden;
    // Lists are compared in order, so a field in the wrong place fails like a missing or an extra
    // one. The message shows the columns as found, hidden and optional ones included.
    if (fields != expected || !hidden)
        throw wrongFields(QLatin1String(table.name), expected + hiddenColumns(), found);
}

void Connection::requireTables() {
    for (const TableSchema* table : Schema::tables())
        requireTable(*table);
}

// Gives the positions in table.fields, in rising order, of the fields that exist at this
// database's version. An older database that serves without its upgrade is thus not faulted for
// fields added later.
std::vector<int> Connection::storedFields(const TableSchema& table) {
    std::vector<int> fields;
    const int version = schemaVersion();
    for (int field = 0; field < table.fieldCount(); ++field) {
        if (Migrations::hasField(version, table, field))
            fields.push_back(field);
    }
    return fields;
}

// Readies the target of a copy: tables are made if there are none, then every table and the
// history must be empty. Throws otherwise, before any record is copied.
void Connection::prepareEmptyTarget() {
    try {
        requireTables();
    } catch (const DataError& missing) {
        // Other errors say nothing about the tables, so they must not lead to making any.
        if (missing.kind() != DataError::Kind::BadSchema)
            throw;
        // Only a database that holds none of the tables gets them; a half-made one is told as it is.
        try {
            createTables();
        } catch (const DataError&) {
            // The first error names the table or fields that are wrong; the one from
            // createTables() would only say that a table exists already or that making it failed.
            throw missing;
        }
    }
    for (const TableSchema* table : Schema::tables()) {
        if (const qint64 records = count(*table); records > 0) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("Tabel %1 dalam %2 sudah berisi %3 data. Tujuan salinan harus kosong, jadi "
                                           "tidak ada yang disalin.")
                                .arg(QLatin1String(table->name), source_.described(), QString::number(records)));
        }
    }
    // The history a copy brings keeps its numbers: it must not mix with one the target has.
    bool recorded = false;
    // One entry is enough to know that the history is not empty.
    readHistory({.limit = 1}, [&recorded](const HistoryEntry&) { recorded = true; });
    if (recorded) {
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Riwayat perubahan dalam %1 sudah berisi catatan. Tujuan salinan harus kosong, "
                                       "jadi tidak ada yang disalin.")
                            .arg(source_.described()));
    }
}

// Builds the error and leaves throwing it to the caller, as the two below do.
DataError Connection::conflict() const {
    return DataError(DataError::Kind::Conflict,
                     QStringLiteral("Data ini sudah diubah atau dihapus di tempat lain sejak jendela ini membacanya, "
                                    "jadi perubahan tidak disimpan. Tutup lalu buka kembali jendela ini untuk "
                                    "melihat data terbaru."));
}

DataError Connection::missingTable(const TableSchema& table) const {
    return DataError(
        DataError::Kind::BadSchema,
        QStringLiteral("Tabel %1 tidak ada dalam %2: itu bukan basis data DIKLAT. Periksa pengaturan data/folder "
                       "atau data/server (diklat-admin config).")
            .arg(QLatin1String(table.name), source_.described()));
}

DataError Connection::wrongFields(const QString& table, const QStringList& expected, const QStringList& found) const {
    return DataError(
        DataError::Kind::BadSchema,
        QStringLiteral("Tabel %1 dalam %2 tidak memiliki field yang diharapkan.\n"
                       "Seharusnya: %3\nTernyata: %4")
            .arg(table, source_.described(), expected.join(QStringLiteral(", ")), found.join(QStringLiteral(", "))));
}
