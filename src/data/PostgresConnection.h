#pragma once

#include "Connection.h"

#include <QString>

struct SqlStatement;

struct pg_conn;
struct pg_result;

// The PostgreSQL engine, through libpq. The tables hold the fields in their fixed order, texts as
// text, dates as timestamp(0) and booleans as boolean, and one hidden column more at the end,
// record_id, an identity that numbers the records in their order of entry and is never shown.
//
// Every command has a deadline: the server ends a command after the command time-out
// (statement_timeout), a wait for another clerk's lock after the lock time-out (lock_timeout), and
// the client gives up a few seconds later still, when the server itself no longer answers. A
// connection that broke is made again at the next command, so the clerk can simply try again.
class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const DataSource& source);
    ~PostgresConnection() override;

    // Refuses an address that carries a password or that libpq cannot read. Throws DataError.
    static void checkAddress(const DataSource& source);

    using Connection::count;

    qint64 count(const TableRead& read) override;
    ReadExtent extent(const TableRead& read) override;
    void read(const TableRead& read, const RowHandler& handle) override;
    void readRecords(const TableSchema& table, const std::vector<int>& fields, const std::vector<RecordId>& ids,
                     const RowHandler& handle) override;
    StoredRecord insert(const TableSchema& table, const StoredValues& values) override;
    StoredValues update(const TableSchema& table, RecordId id, const StoredValues& expected,
                        const StoredValues& values) override;
    void remove(const TableSchema& table, RecordId id, const StoredValues& expected) override;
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
    // The history's trigger on each table (entries and the notices of live changes) and the
    // function that brings a record back.
    void addHistory() override;

private:
    class Transaction;
    // The certificate register's steps of an issue (CertificateRegister::Store).
    class Register;
    class Load;
    class Feed;

    // A statement's result, freed with it.
    class Result {
    public:
        Result() = default;
        explicit Result(pg_result* result) : result_(result) {}
        ~Result();
        Result(Result&& other) noexcept;
        Result& operator=(Result&& other) noexcept;
        pg_result* get() const { return result_; }
        int rows() const;

    private:
        pg_result* result_ = nullptr;
    };

    // One command with text parameters (NULL for a null pointer), under the deadlines above.
    // `action` says, in Indonesian, what was being done. Throws DataError.
    Result run(const QByteArray& sql, const std::vector<const char*>& parameters, const QString& action);
    Result run(const SqlStatement& statement, const QString& action);
    // Sends copy data of a COPY FROM STDIN that run() began, or ends it.
    void putCopyData(const QByteArray& data, const QString& action);
    void endCopy(const QString& action);
    // Abandons a COPY FROM STDIN, for a load that is given up.
    void abortCopy();

    // BEGIN ... COMMIT around several commands. While one is open a broken connection is never made
    // again behind its back: the transaction is lost with it, and the next command says so.
    void begin(const QString& action);
    void commit(const QString& action);
    void rollback();

    // Runs one write of a record.
    Result write(const SqlStatement& statement, const QString& action);

private:
    void connect();
    void ensureConnected();
    void waitForResult(const QString& action);
    [[noreturn]] void failConnecting();
    [[noreturn]] void failCommand(const pg_result* result, const QString& action);
    [[noreturn]] void lost(const QString& action);
    void drop();

    pg_conn* conn_ = nullptr;
    // What the connection was made with (address, options, time-outs): an idle connection is only
    // handed to a connection made with the same.
    QByteArray settingsKey_;
    bool inTransaction_ = false;
    bool registerSeen_ = false;
};
