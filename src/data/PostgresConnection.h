#pragma once

#include "Connection.h"

#include <QDeadlineTimer>
#include <QString>
#include <memory>

#include "SqlBuilder.h"

struct pg_conn;
struct pg_result;
struct PostgresSession;

// The PostgreSQL engine, through libpq. The tables hold the fields in their fixed order, texts as
// text, dates as timestamp(0) and booleans as boolean, and one hidden column more at the end,
// record_id, an identity that numbers the records in their order of entry and is never shown.
//
// Every command has a deadline: the server ends a command after the command time-out
// (statement_timeout), a wait for another clerk's lock after the lock time-out (lock_timeout), and
// the client gives up a few seconds later still, when the server itself no longer answers. A
// connection that broke is made again at the next command, so the clerk can simply try again.
//
// Every wait for the server goes through the thread's AnswerWait, so on the window thread the
// windows stay alive and the clerk may stop waiting. A write is two flights, BEGIN with the write
// and then COMMIT: until COMMIT has gone out nothing is stored, whatever happens to the connection,
// and only an answer lost to the COMMIT itself leaves a write unsettled (UnsettledWrite); the save
// key of a new record settles it. What a session learnt (the schema version, the tables' columns,
// its prepared statements) stays with it while it lies idle for the next connection.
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
    void readSnapshot(const TableRead& read, const std::function<void(RecordId last)>& began,
                      const RowHandler& handle) override;
    void readRecords(const TableSchema& table, const std::vector<int>& fields, const std::vector<RecordId>& ids,
                     const RowHandler& handle) override;
    StoredRecord insert(const TableSchema& table, const StoredValues& values, const SaveKey& key = {}) override;
    SaveOutcome outcomeOf(const TableSchema& table, const SaveKey& key, qint64 session) override;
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
    QStringList optionalColumns() const override;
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
    class Batch;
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
        // The text of a value; empty for NULL.
        const char* value(int row, int column) const;
        bool isNull(int row, int column) const;

    private:
        pg_result* result_ = nullptr;
    };

    // One statement of several sent together; `kept` ones are prepared once on the session and run
    // by name after that.
    struct Statement {
        QByteArray sql;
        std::vector<SqlParameter> parameters = {};
        bool kept = false;
    };

    // One command with text parameters (NULL for a null pointer), under the deadlines above.
    // `action` says, in Indonesian, what was being done. Throws DataError.
    Result run(const QByteArray& sql, const std::vector<const char*>& parameters, const QString& action);
    Result run(const SqlStatement& statement, const QString& action);
    // Several statements in one flight to the server (libpq's pipeline mode), their results in
    // order. A failed statement's result is among them (and those after it aborted); ensure() throws
    // for the first.
    std::vector<Result> runTogether(const std::vector<Statement>& statements, const QString& action);
    void ensure(const std::vector<Result>& results, const QString& action);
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

    // Runs one write of a record, in its own transaction.
    Result write(const SqlStatement& statement, const QString& action);
    // A read through a cursor, after `opening` (whose statement at `beginAt` begins its
    // transaction), in one flight with the first records; `opened` gets the results of `opening`.
    void readThroughCursor(const std::vector<Statement>& opening, size_t beginAt, const TableRead& read,
                           const std::function<void(const std::vector<Result>& opened)>& opened,
                           const RowHandler& handle);
    // The schema version and the tables' columns as this session found them, learnt once, alone or
    // in the flight of a read.
    void learnSchema();
    std::vector<Statement> learningStatements() const;
    void learnFrom(const Result& columns, const Result& version);
    bool keepsSaveKeys(const TableSchema& table);
    void refuseNul(const TableSchema& table, const StoredValues& values) const;

    void connect();
    void ensureConnected();
    // Waits for the socket through the thread's AnswerWait; while it waits this connection takes no command.
    int awaitSocket(bool forWriting, const QDeadlineTimer& deadline);
    void refuseWhileWaiting() const;
    void waitForResult(const QString& action);
    [[noreturn]] void failConnecting(bool timedOut = false);
    [[noreturn]] void failCommand(const pg_result* result, const QString& action);
    [[noreturn]] void lost(const QString& action);
    [[noreturn]] void givenUp(const QString& action);
    QString waitingFor(const QString& action) const;
    void drop();
    pg_conn* conn() const;

    std::unique_ptr<PostgresSession> session_;
    // What the connection was made with (address, options, time-outs): an idle connection is only
    // handed to a connection made with the same.
    QByteArray settingsKey_;
    bool inTransaction_ = false;
    bool changingSchema_ = false;
    bool waiting_ = false;
    // The last failure came without the server's answer: it may have done what it was asked.
    bool answerLost_ = false;
    bool registerSeen_ = false;
};
