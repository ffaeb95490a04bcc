#pragma once

#include "Connection.h"
#include "DataFolderLock.h"
#include "History.h"
#include "SqliteDatabase.h"

#include <QByteArray>
#include <ctime>
#include <memory>
#include <unordered_map>

// The SQLite engine: DIKLAT.mdb as a file of plain rowid tables. Texts and dates are TEXT (dates in
// their ISO form), booleans the integers 0 and 1; a record's identity is its rowid, and rowid order
// is the order of entry. The schema version is the file's PRAGMA user_version; before an upgrade
// the file is copied into the data folder's backup/ folder.
class SqliteConnection : public Connection {
public:
    // Opens an existing DIKLAT.mdb; a missing folder or file, an old Access file or another kind of
    // file is each told apart.
    explicit SqliteConnection(const DataSource& source);

    using Connection::count;

    qint64 count(const TableRead& read) override;
    ReadExtent extent(const TableRead& read) override;
    void read(const TableRead& read, const RowHandler& handle) override;
    void readRecords(const TableSchema& table, const std::vector<int>& fields, const std::vector<RecordId>& ids,
                     const RowHandler& handle) override;
    void readSnapshot(const TableRead& read, const std::function<void(RecordId last)>& began,
                      const RowHandler& handle) override;
    // A write here is never in doubt: no save key is kept.
    StoredRecord insert(const TableSchema& table, const StoredValues& values, const SaveKey& key = {}) override;
    StoredValues update(const TableSchema& table, RecordId id, const StoredValues& expected,
                        const StoredValues& values) override;
    void remove(const TableSchema& table, RecordId id, const StoredValues& expected) override;
    std::unique_ptr<NewRecords> insertTogether(NewRecords::Stored stored) override;
    std::unique_ptr<TableLoad> load() override;
    void readHistory(const HistoryRead& read, const std::function<void(const HistoryEntry&)>& handle) override;
    QStringList historyClerks(const TableSchema* table) override;
    RestoredRecord restoreFromHistory(qint64 number) override;
    std::unique_ptr<ChangeFeed> changeFeed() override;
    bool hasCertificateRegister() override;
    std::vector<CertificateRegister::Issued> issueCertificates(const std::vector<RecordId>& results,
                                                               const CertificateRegister::Issue& issue) override;

protected:
    const SqlDialect& dialect() const override;
    QStringList columnsOf(const TableSchema& table) override;
    QStringList hiddenColumns() const override;
    bool hasIndex(const char* name) override;
    int storedSchemaVersion() override;
    void setSchemaVersion(int version) override;
    void execute(const QByteArray& sql) override;
    void inWriteTransaction(const std::function<void()>& work) override;
    QString backUp(int version) override;

private:
    // A statement on this connection alone, such as a pragma that tests use to make it refuse writes.
    friend class SqliteConnectionFaults;
    void exec(const char* sql) { db_.exec(sql); }

    StoredValues current(const TableSchema& table, RecordId id);
    // Runs one write of a record in its transaction (the batch's, within one).
    template <typename Work> auto write(const Work& work);
    // The kept statement that inserts a record of the table, and any other kept by its SQL, each
    // prepared at its first use.
    SqliteStatement& insertStatement(const TableSchema& table);
    SqliteStatement& kept(const QByteArray& sql);
    // The writes and their history entries, inside write().
    StoredRecord insertRecord(const TableSchema& table, const StoredValues& values, qint64 restoredFrom);
    StoredValues changeRecord(const TableSchema& table, RecordId id, const StoredValues& before,
                              const StoredValues& values, qint64 restoredFrom);
    void record(const TableSchema& table, RecordId id, HistoryKind kind, const StoredValues* before,
                const StoredValues* after, qint64 restoredFrom);
    // Who the history names: the session's clerk, or the desktop user.
    QString clerk();
    // The local time as the history writes it.
    QString now();

    // Held from before the file is opened until it is closed (declared first, so it goes last).
    std::unique_ptr<DataFolderLock> inUse_;
    SqliteDatabase db_;
    // The statements every record write runs, prepared once: a batch of many new records would
    // otherwise spend much of its time preparing the same statement again. Declared after the
    // database, so they are finalised before it closes.
    std::unordered_map<const TableSchema*, std::unique_ptr<SqliteStatement>> inserts_;
    std::unordered_map<QByteArray, std::unique_ptr<SqliteStatement>> statements_;
    bool inBatch_ = false;
    QString clerk_;
    QString now_;
    std::time_t nowSecond_ = 0;
};
