#pragma once

#include "DataError.h"
#include "DataSource.h"
#include "RowCondition.h"
#include "Schema.h"

#include <QByteArray>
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

struct StoredRecord {
    RecordId id = 0;
    StoredValues values;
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

// Appends whole tables, in one transaction: nothing of it stays unless commit() is reached.
class TableLoad {
public:
    virtual ~TableLoad() = default;
    // The next records go into `table`, which the load's tables have in their fixed field order.
    virtual void beginTable(const TableSchema& table) = 0;
    // One record, every field in order.
    virtual void append(const StoredRow& record) = 0;
    virtual void commit() = 0;
};

// An open connection to the training database, through one engine. The engines keep their SQL,
// their storage of dates and booleans and their record identity to themselves; everything else in
// the program reads and writes through this. Every failure is a DataError worded for the clerk,
// naming the file or the server.
class Connection {
public:
    // Connects to an existing database. The program never creates one; the admin tool does.
    static std::unique_ptr<Connection> open(const DataSource& source);
    // Makes a new database with the four tables, filled by `fill` when one is given: a new SQLite
    // file (refusing an existing one), or the tables on a server (refusing when one is there
    // already). A new file appears only when all of it was written: on any failure (a full disk)
    // no file is left behind. Admin tool and tests only.
    static void create(const DataSource& source, const std::function<void(Connection&)>& fill = {});
    // Throws DataError when `source` can never be connected to as given (a password in a server's URI).
    static void check(const DataSource& source);

    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const DataSource& source() const { return source_; }

    // The table must exist with its fields in the fixed order. Throws DataError (BadSchema).
    virtual void requireTable(const TableSchema& table) = 0;
    void requireTables();
    // The records the read selects, leaving its fields, `skip` and `limit` aside.
    virtual qint64 count(const TableRead& read) = 0;
    qint64 count(const TableSchema& table) { return count(TableRead{table, {}}); }
    // The count and the table's last identity, read at one moment: a later read up to that identity
    // with the same condition selects those same records, whatever was appended meanwhile.
    virtual ReadExtent extent(const TableRead& read) = 0;
    // The four tables, in one transaction; refused when one of them is there already.
    virtual void createTables() = 0;

    // Every record of the table, in table order: the order in which they were entered.
    using RowHandler = std::function<void(RecordId id, const StoredRow& row)>;
    virtual void read(const TableRead& read, const RowHandler& handle) = 0;
    // The fields of the records with these identities (ascending), in that order; an identity whose
    // record is gone is left out.
    virtual void readRecords(const TableSchema& table, const std::vector<int>& fields, const std::vector<RecordId>& ids,
                             const RowHandler& handle) = 0;

    // The indexes that make a participant's or a result's NIP a lookup instead of a full read, made
    // where they are missing. Only where the connection may write: a file or a server that refuses
    // (read-only, locked, no right to make an index) is left as it is and works without them.
    virtual void prepareIndexes() = 0;

    // Each write is one transaction, durable when the call returns; what comes back is what the
    // database now holds. A change or a delete happens only while the record still holds
    // `expected`; else it fails as a Conflict and nothing is written.
    virtual StoredRecord insert(const TableSchema& table, const StoredValues& values) = 0;
    virtual StoredValues update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                const StoredValues& values) = 0;
    virtual void remove(const TableSchema& table, RecordId id, const StoredValues& expected) = 0;

    virtual std::unique_ptr<TableLoad> load() = 0;

    // The register of certificates, Tsertifikat (CertificateRegister.h). Makes its table where it is
    // missing; a database that has it keeps it as it is. Where the register is, a change or a delete
    // of a training result (update, remove of Tspp) revokes the result's certificate in the same
    // transaction.
    virtual void prepareCertificateRegister() = 0;
    virtual bool hasCertificateRegister() = 0;
    // Issues the certificates of these training results (identities of Tspp) in one transaction, or
    // finds the ones they have; one answer per result, in their order. Needs the register.
    virtual std::vector<CertificateRegister::Issued> issueCertificates(const std::vector<RecordId>& results,
                                                                       const CertificateRegister::Issue& issue) = 0;

    // For the admin tool's copies: the four tables, made when the database holds none of them, all
    // of them empty. Throws DataError naming a table that already holds records.
    void prepareEmptyTarget();

protected:
    explicit Connection(DataSource source) : source_(std::move(source)) {}
    DataError conflict() const;
    DataError missingTable(const TableSchema& table) const;
    DataError wrongFields(const QString& table, const QStringList& expected, const QStringList& found) const;

private:
    DataSource source_;
};
