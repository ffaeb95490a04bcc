#pragma once

#include "DataError.h"
#include "DataSource.h"
#include "Migrations.h"
#include "RowCondition.h"
#include "Schema.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace CertificateRegister {
struct Issue;
struct Issued;
} // namespace CertificateRegister

// An engine's own identity of a record (a number each engine keeps in its own way). It only
// ever says which record to change or delete: it is never shown and never a position.
using RecordId = std::int64_t;

// One field's value as every engine hands it to the program: the stored text, or NULL. Dates are
// ISO 8601 text ("YYYY-MM-DD", " HH:MM:SS" only with a time of day), booleans "1" or "0", texts as
// typed; each engine keeps its own storage and gives back exactly these texts.
struct StoredValue {
    bool null = true;
    QByteArray bytes;

    static StoredValue text(const QByteArray& bytes) { return {false, bytes}; }
    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};
using StoredValues = std::vector<StoredValue>;

// The key a new record carries for the save that makes it (a UUID as text), so that the same save
// tried again after its answer was lost finds that record instead of storing a second one. An engine
// whose writes are never in doubt (a file on this computer) keeps none; empty for no key.
using SaveKey = QByteArray;

struct StoredRecord {
    RecordId id = 0;
    StoredValues values;
    // Found by its save key: an earlier try of the same save had stored it.
    bool storedBefore = false;
};

// A write whose answer never came back after the server may already have stored it: the connection
// broke, the server stopped answering or the clerk stopped waiting while it committed. Whether it is
// stored is not known yet; Connection::outcomeOf() tells once the server can.
class UnsettledWrite : public DataError {
public:
    UnsettledWrite(const DataError& cause, qint64 session) : DataError(cause), session_(session) {}
    // The server's process that ran the write.
    qint64 session() const { return session_; }

private:
    qint64 session_;
};

// What became of an unsettled new record, as far as the server can tell now.
struct SaveOutcome {
    enum class State { Unknown, Stored, NotStored };
    State state = State::Unknown;
    StoredRecord record; // when Stored
};

// A record as a read delivers it: values by their place in the read's list of fields, valid only
// during the call that hands the row over.
class StoredRow {
public:
    virtual bool isNull(int column) const = 0;
    virtual std::string_view text(int column) const = 0;

protected:
    ~StoredRow() = default;
};

// A row over values the caller holds.
class StoredValuesRow : public StoredRow {
public:
    explicit StoredValuesRow(const StoredValues& values) : values_(values) {}
    bool isNull(int column) const override { return values_[static_cast<size_t>(column)].null; }
    std::string_view text(int column) const override {
        const QByteArray& bytes = values_[static_cast<size_t>(column)].bytes;
        return {bytes.constData(), static_cast<size_t>(bytes.size())};
    }

private:
    const StoredValues& values_;
};

// What a streaming read of one table asks for: some of its fields, for the records it selects, in
// table order. A read in pages goes on after the identity its last page ended with.
struct TableRead {
    const TableSchema& table;
    std::vector<int> fields; // positions in the table, in the order the rows give them
    RowCondition where = {};
    std::optional<RecordId> after = {}; // only records entered after this one
    std::optional<RecordId> upTo = {};  // only records up to this one, itself included
    qint64 skip = 0;                    // leaves out this many of the selected records first
    qint64 limit = -1;                  // at most this many records; -1 for all
};

// How many records a read selects, and the identity of the table's last record then, taken together.
struct ReadExtent {
    qint64 count = 0;
    RecordId last = 0; // 0 on an empty table
};

struct HistoryEntry;
struct HistoryRead;
struct RestoredRecord;

// Appends whole tables, in one transaction: nothing of it stays unless commit() is reached.
class TableLoad {
public:
    virtual ~TableLoad() = default;
    // The next records go into `table`, which the load's tables have in their fixed field order.
    virtual void beginTable(const TableSchema& table) = 0;
    // One record, every field in order.
    virtual void append(const StoredRow& record) = 0;
    // The same for a table begun with beginTableKeepingIdentities(): the record keeps the identity
    // it has in the source (ascending), so that the history's entries still name it.
    virtual void beginTableKeepingIdentities(const TableSchema& table) = 0;
    virtual void appendWithIdentity(RecordId id, const StoredRow& record) = 0;
    // One entry of the history, its number kept; after the tables.
    virtual void appendHistory(const HistoryEntry& entry) = 0;
    virtual void commit() = 0;
};

// New records written together as one transaction: an import of many records. Each goes through
// the engine's ordinary write of a new record (the one insert() makes), so whatever joins every
// write joins each of them; none of them stays unless commit() is reached, and a batch dropped
// before it takes all of them back. An engine may send several at once (the server's pipeline):
// what the database holds of each record reaches the batch's handler in the order they were
// added, by the time commit() returns at the latest. One batch at a time on a connection, and no
// other write on it meanwhile.
class NewRecords {
public:
    // The record as the database now holds it: its identity and every field of its table, valid
    // only during the call. A handler that throws ends the batch: nothing of it stays.
    using Stored = std::function<void(const TableSchema& table, RecordId id, const StoredRow& record)>;
    virtual ~NewRecords() = default;
    // Every field of the table, in order.
    virtual void add(const TableSchema& table, const StoredValues& values) = 0;
    virtual void commit() = 0;
};

// A row read with some of a table's fields, seen as a row of every field: a field the read did not
// take (one an older database lacks) is NULL.
class WholeRow : public StoredRow {
public:
    // `columns[field]` is the read's column of each field of the table, or -1.
    WholeRow(const StoredRow& read, const std::vector<int>& columns) : read_(read), columns_(columns) {}
    bool isNull(int field) const override {
        const int column = columns_[static_cast<size_t>(field)];
        return column < 0 || read_.isNull(column);
    }
    std::string_view text(int field) const override {
        const int column = columns_[static_cast<size_t>(field)];
        return column < 0 ? std::string_view() : read_.text(column);
    }

private:
    const StoredRow& read_;
    const std::vector<int>& columns_;
};

// What bringing a database up to the program's schema version did.
struct SchemaUpgrade {
    int from = 0;
    int to = 0;
    QString backup; // the copy made before, or empty when none was made
    bool upgraded() const { return to > from; }
};

class SqlDialect;

// A record that someone else (another program, another clerk, another tool on the server) added,
// changed or deleted: which one it is, not what happened; reading it again tells.
struct OutsideChange {
    const TableSchema* table;
    RecordId id;
};

// Tells of the changes others commit to the database, as they are committed. Never waits: take()
// gives what has come since it was last called.
class ChangeFeed {
public:
    virtual ~ChangeFeed() = default;
    // Throws DataError when the database cannot be asked now (the feed tries again at the next call).
    virtual std::vector<OutsideChange> take() = 0;
};

// An open connection to the training database, through one engine. The engines keep their SQL (the
// shape of each statement is SqlBuilder's, their own is a SqlDialect), their storage of dates and
// booleans and their record identity to themselves; everything else in the program reads and writes
// through this. Every failure is a DataError worded for the clerk, naming the file or the server.
//
// The database carries a schema version (Migrations). open() refuses one newer than the program
// and brings an older one up to date, after the engine's backup of it, unless the source asks to
// read it as it is; one that cannot take the change (read-only) still serves as long as it lacks
// nothing the program needs.
class Connection {
public:
    // Connects to an existing database. The program never creates one; the admin tool does.
    static std::unique_ptr<Connection> open(const DataSource& source);
    // Connects without looking at the schema first: the caller checks it (refuseNewerSchema(),
    // requireTable()) before it trusts what it reads. For a read whose first round trip to a server
    // brings the schema with the first records (readSnapshot), beside a connection that upgrades.
    static std::unique_ptr<Connection> openUnchecked(const DataSource& source);
    // Makes a new database with the four tables at the program's schema version, filled by `fill`
    // when one is given: a new SQLite file (refusing an existing one), or the tables on a server
    // (refusing when one is there already). A new file appears only when all of it was written: on
    // any failure (a full disk) no file is left behind. Admin tool and tests only.
    static void create(const DataSource& source, const std::function<void(Connection&)>& fill = {});
    // Throws DataError when `source` can never be connected to as given (a password in a server's URI).
    static void check(const DataSource& source);

    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const DataSource& source() const { return source_; }
    const EngineTraits& traits() const;

    // The schema version the database carries (0 for one made before versions were kept).
    int schemaVersion();
    // Throws DataError (NewerSchema) when a newer program made the database.
    void refuseNewerSchema();
    // Upgrades an older database to the program's version: the engine's backup first where it makes
    // one, then every missing migration in one transaction. Throws DataError for a newer database,
    // or one that cannot take a change the program needs.
    SchemaUpgrade bringSchemaUpToDate();

    // The table must exist with its fields in the fixed order (those its schema version has).
    // Throws DataError (BadSchema).
    void requireTable(const TableSchema& table);
    void requireTables();
    // The positions of the table's fields the database has, in order: all of them once it is up to
    // date, fewer in an older database read as it is.
    std::vector<int> storedFields(const TableSchema& table);

    // The records the read selects, leaving its fields, `skip` and `limit` aside.
    virtual qint64 count(const TableRead& read) = 0;
    qint64 count(const TableSchema& table) { return count(TableRead{table, {}}); }
    // The count and the table's last identity, read at one moment: a later read up to that identity
    // with the same condition selects those same records, whatever was appended meanwhile.
    virtual ReadExtent extent(const TableRead& read) = 0;
    // The four tables at the program's version, in one transaction; refused when one of them is there already.
    void createTables();

    // Every record of the table, in table order: the order in which they were entered.
    using RowHandler = std::function<void(RecordId id, const StoredRow& row)>;
    virtual void read(const TableRead& read, const RowHandler& handle) = 0;
    // The records the read selects, for a snapshot that a window keeps: as one moment of the table
    // where the engine can hold one without keeping writers out (a server), else in parts that let
    // a save in between them (a file, where one long read would keep every save waiting). `began`
    // is told, before the first record, the last identity the read covers: a record entered later
    // is not in it.
    virtual void readSnapshot(const TableRead& read, const std::function<void(RecordId last)>& began,
                              const RowHandler& handle) = 0;
    // The fields of the records with these identities (ascending), in that order; an identity whose
    // record is gone is left out.
    virtual void readRecords(const TableSchema& table, const std::vector<int>& fields, const std::vector<RecordId>& ids,
                             const RowHandler& handle) = 0;

    // Each write is one transaction, durable when the call returns; what comes back is what the
    // database now holds. A change or a delete happens only while the record still holds
    // `expected`; else it fails as a Conflict and nothing is written. Each engine runs a write in
    // one place of its own (its write()), where a statement that must join every write (a history
    // entry) goes.
    // With a save key (on an engine that keeps them), a record that an earlier try of the same save
    // stored is given back, marked storedBefore, and nothing is stored again. A write whose answer was
    // lost after the server may have committed it throws UnsettledWrite.
    virtual StoredRecord insert(const TableSchema& table, const StoredValues& values, const SaveKey& key = {}) = 0;
    // What became of the new record of an UnsettledWrite: stored (and as what), not stored, or still
    // unknown while the server's process that ran it lives on.
    virtual SaveOutcome outcomeOf(const TableSchema& table, const SaveKey& key, qint64 session);
    virtual StoredValues update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                const StoredValues& values) = 0;
    virtual void remove(const TableSchema& table, RecordId id, const StoredValues& expected) = 0;

    // A batch of new records in one transaction (NewRecords). Throws DataError.
    virtual std::unique_ptr<NewRecords> insertTogether(NewRecords::Stored stored) = 0;

    virtual std::unique_ptr<TableLoad> load() = 0;

    // The history of changes (History.h), as `read` selects it. A database without one has none.
    virtual void readHistory(const HistoryRead& read, const std::function<void(const HistoryEntry&)>& handle) = 0;
    // The clerks named in the history of `table` (of all four: nullptr), in order.
    virtual QStringList historyClerks(const TableSchema* table) = 0;
    // Brings back what a record held before the change of history entry `number`, as a new change
    // that the history records in turn: a deleted record comes back as a new record, an earlier
    // version over the record that is there (or as a new one when it has gone since). Throws
    // DataError (also when the entry holds nothing to bring back).
    virtual RestoredRecord restoreFromHistory(qint64 number) = 0;
    // Whether the database keeps the history: a write where it does not is refused.
    bool keepsHistory();
    // What others change from now on: the feed then has this connection to itself (it lives as
    // long), or one of its own. A server's feed also tells what was committed in the minutes before
    // it listened. Throws DataError.
    virtual std::unique_ptr<ChangeFeed> changeFeed() = 0;
    // The register of certificates, Tsertifikat (CertificateRegister.h). Makes its table where it is
    // missing; a database that has it keeps it as it is. Where the register is, a change or a delete
    // of a training result (update, remove of Tspp) revokes the result's certificate in the same
    // transaction.
    virtual bool hasCertificateRegister() = 0;
    // Throws DataError when the register is missing: a database the program could not upgrade.
    void prepareCertificateRegister();
    // Issues the certificates of these training results (identities of Tspp) in one transaction, or
    // finds the ones they have; one answer per result, in their order. Needs the register.
    virtual std::vector<CertificateRegister::Issued> issueCertificates(const std::vector<RecordId>& results,
                                                                       const CertificateRegister::Issue& issue) = 0;

    // For the admin tool's copies: the four tables, made when the database holds none of them, all
    // of them empty. Throws DataError naming a table that already holds records.
    void prepareEmptyTarget();

protected:
    explicit Connection(DataSource source) : source_(std::move(source)) {}

    virtual const SqlDialect& dialect() const = 0;
    // The names of the table's columns in their order, hidden ones included; empty when there is no
    // such table.
    virtual QStringList columnsOf(const TableSchema& table) = 0;
    // Columns the engine keeps beside the fields (its identity), which a table must have.
    virtual QStringList hiddenColumns() const = 0;
    // Columns the engine keeps beside the fields that a table may lack (those of a step that is not
    // required, such as the save keys).
    virtual QStringList optionalColumns() const { return {}; }
    // Whether an index (or any relation) of this name exists.
    virtual bool hasIndex(const char* name) = 0;
    virtual int storedSchemaVersion() = 0;
    // Within the write transaction of a migration.
    virtual void setSchemaVersion(int version) = 0;
    // A statement of the schema's own (a table, a column, an index), without parameters.
    virtual void execute(const QByteArray& sql) = 0;
    // Runs `work` in one write transaction: all of it happens, or none.
    virtual void inWriteTransaction(const std::function<void()>& work) = 0;
    // A copy of the database as it is now, made before its upgrade from `version`; returns where.
    virtual QString backUp(int version);
    // Makes the history's table and indexes (SqlBuilder::createHistory), and what the engine keeps it
    // by; taken as done where they are there.
    virtual void addHistory();
    // Throws DataError unless the database keeps the history; before every write of a record.
    void requireHistory();

    DataError conflict() const;
    DataError missingTable(const TableSchema& table) const;
    DataError wrongFields(const QString& table, const QStringList& expected, const QStringList& found) const;

private:
    // Makes the base tables (when `makeTables`) and applies every migration after `from`.
    void migrate(int from, bool makeTables);
    void apply(const SchemaChange& change);
    // Whether a required migration after `version` made a change the database does not have.
    bool lacksRequiredChange(int version);

    DataSource source_;
    std::optional<int> version_;
    std::optional<bool> keepsHistory_;
};
