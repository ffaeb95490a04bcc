#include "PostgresConnection.h"

#include "AnswerWait.h"
#include "CertificateRegister.h"
#include "DataError.h"
#include "FieldText.h"
#include "LibPq.h"
#include "SqlBuilder.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {
// The hidden last column of every table: the record's identity and its place in the order of entry.
constexpr const char* identityColumn = "record_id";
// The hidden column of each new record's save key.
constexpr const char* saveKeyName = "save_key";
// A read hands over its first records in a small batch, so a window shows them at once, then in
// batches that grow to the largest: each batch is one round trip to the server.
constexpr int firstFetchSize = 200;
constexpr int nextFetchSize = 10000;
constexpr int largestFetchSize = 80000;
// A read of at most this many records is one statement.
constexpr int pageSize = 5000;
// Statements a session keeps prepared, at most.
constexpr size_t keptStatements = 64;

// The server's text forms, read with DateStyle ISO, turned into the ones every engine gives: a date
// without its time of day when it has none, and a boolean as 1 or 0.
std::string_view fromServer(FieldKind kind, std::string_view stored) {
    // The view returned points into `stored` or at a literal; nothing is copied, so it lasts no
    // longer than the result behind it.
    switch (kind) {
    case FieldKind::Date:
        // "2024-05-01 00:00:00" becomes "2024-05-01", while "2024-05-01 08:30:00" stays whole.
        if (stored.size() == 19 && stored.substr(10) == " 00:00:00")
            return stored.substr(0, 10);
        return stored;
    case FieldKind::Boolean:
        if (stored == "t")
            return "1";
        if (stored == "f")
            return "0";
        return stored;
    case FieldKind::Text:
        break;
    }
    return stored;
}

// The reverse of fromServer() for values on their way in. A boolean is parsed from its stored text
// and sent as t or f; other kinds go unchanged. NULL must be handled by the caller, since an empty
// view here would be an ordinary value.
QByteArray toServer(FieldKind kind, std::string_view text) {
    if (kind == FieldKind::Boolean)
        return FieldText::parseStoredBoolean(QString::fromUtf8(text.data(), qsizetype(text.size()))) ? "t" : "f";
    return {text.data(), qsizetype(text.size())};
}

// The server's side of the shared SQL: $n parameters, the record_id column, the "C" collation for
// comparing texts byte for byte whatever the database's own collation, and real booleans.
class PostgresDialect : public SqlDialect {
public:
    QByteArray placeholder(int number) const override { return "$" + QByteArray::number(number); }
    QByteArray identity() const override { return identityColumn; }
    QByteArray identityDeclaration() const override { return "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"; }
    QByteArray columnType(FieldKind kind) const override {
        switch (kind) {
        case FieldKind::Text:
            return "text";
        case FieldKind::Date:
            return "timestamp(0) without time zone";
        case FieldKind::Boolean:
            return "boolean";
        }
        return "text";
    }
    QByteArray textColumn(const QByteArray& column) const override { return column + " COLLATE \"C\""; }
    QByteArray booleanIs(const QByteArray& column, bool value) const override {
        return "(" + column + (value ? " IS TRUE)" : " IS NOT TRUE)");
    }
    QByteArray trueLiteral() const override { return "TRUE"; }
    QByteArray falseLiteral() const override { return "FALSE"; }
    QByteArray noLimit() const override { return "ALL"; }
    QByteArray identityIn(const QByteArray& parameter) const override {
        return QByteArray(identityColumn) + " = ANY(" + parameter + "::bigint[])";
    }
    QByteArray identityList(const std::vector<RecordId>& ids) const override {
        QByteArray list = "{";
        for (const RecordId id : ids)
            list += (list.size() > 1 ? "," : "") + QByteArray::number(id);
        return list + "}";
    }
    SqlParameter written(FieldKind kind, const StoredValue& value) const override {
        if (value.null)
            return {};
        return SqlParameter::ofText(toServer(kind, {value.bytes.constData(), static_cast<size_t>(value.bytes.size())}));
    }
    QByteArray saveKeyColumn() const override { return saveKeyName; }
    QByteArray saveKeyType() const override { return "uuid"; }
};

const PostgresDialect postgresDialect;

// A statement's parameters as libpq takes them: texts that outlive the pointers, NULL as a null pointer.
class ServerParameters {
public:
    explicit ServerParameters(const std::vector<SqlParameter>& parameters) {
        for (const SqlParameter& parameter : parameters) {
            if (parameter.kind == SqlParameter::Kind::Integer)
                texts_.emplace_back(QByteArray::number(parameter.integer));
            else if (parameter.kind == SqlParameter::Kind::Text)
                texts_.emplace_back(parameter.text);
            else
                texts_.emplace_back();
        }
        for (const auto& text : texts_)
            pointers_.push_back(text ? text->constData() : nullptr);
    }
    const std::vector<const char*>& pointers() const { return pointers_; }

private:
    std::vector<std::optional<QByteArray>> texts_;
    std::vector<const char*> pointers_;
};

// The table holding the database's schema version, one row.
constexpr const char* versionTable = "diklat_schema";
// The advisory lock an upgrade of the layout holds ("DIKL").
constexpr qint64 schemaLock = 0x44494B4C;

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Text that is no number, or one too large for the type, leaves the id at 0.
RecordId recordId(const char* text) {
    RecordId id = 0;
    std::from_chars(text, text + std::strlen(text), id);
    return id;
}

// Row `row` of a result whose first `offset` columns are not fields.
class ResultRow : public StoredRow {
public:
    ResultRow(const PGresult* result, std::vector<FieldKind> kinds, int offset)
        : result_(result), kinds_(std::move(kinds)), offset_(offset) {}
    int row = 0;
    bool isNull(int column) const override { return libpq().PQgetisnull(result_, row, column + offset_) != 0; }
    std::string_view text(int column) const override {
        const std::string_view stored(libpq().PQgetvalue(result_, row, column + offset_),
                                      static_cast<size_t>(libpq().PQgetlength(result_, row, column + offset_)));
        return fromServer(kinds_[static_cast<size_t>(column)], stored);
    }

private:
    const PGresult* result_;
    std::vector<FieldKind> kinds_;
    int offset_;
};

// Kinds in the order of `fields`: for fields {4, 1}, column 0 of the result has the kind of table
// field 4.
std::vector<FieldKind> kindsOf(const TableSchema& table, const std::vector<int>& fields) {
    std::vector<FieldKind> kinds;
    kinds.reserve(fields.size());
    for (const int field : fields)
        kinds.push_back(table.fields[static_cast<size_t>(field)].kind);
    return kinds;
}

StoredValues valuesOf(const PGresult* result, const TableSchema& table, int offset) {
    ResultRow row(result, kindsOf(table, SqlBuilder::allFields(table)), offset);
    StoredValues values(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (!row.isNull(i)) {
            const std::string_view text = row.text(i);
            values[static_cast<size_t>(i)] = StoredValue::text(QByteArray(text.data(), qsizetype(text.size())));
        }
    }
    return values;
}

// libpq's own handler prints notices to stderr. CREATE INDEX IF NOT EXISTS, for one, raises a
// notice when the index is already there.
void ignoreNotice(void*, const char*) {}

// "server postgresql://..." at the start of a sentence.
QString atStart(const QString& text) {
    return text.left(1).toUpper() + text.mid(1);
}

// COPY's text format: backslash escapes for the characters that end a value or a line, \N for NULL.
void appendCopyValue(QByteArray& line, bool null, std::string_view text) {
    if (null) {
        line += "\\N";
        return;
    }
    // Going byte by byte is sound in UTF-8, because the escaped characters are ASCII and do not
    // occur inside a longer sequence. Doubling the backslash also keeps a text that reads \N from
    // being loaded as NULL.
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

PostgresConnection::Result::~Result() {
    if (result_)
        libpq().PQclear(result_);
}

// Leaves the source null, so that one object alone clears the PGresult.
PostgresConnection::Result::Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PostgresConnection::Result& PostgresConnection::Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        if (result_)
            libpq().PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PostgresConnection::Result::rows() const {
    return result_ ? libpq().PQntuples(result_) : 0;
}

const char* PostgresConnection::Result::value(int row, int column) const {
    return libpq().PQgetvalue(result_, row, column);
}

bool PostgresConnection::Result::isNull(int row, int column) const {
    return libpq().PQgetisnull(result_, row, column) != 0;
}

// A server session and what this program learnt on it, which holds while the session lives: the
// schema version and the tables' columns it found, and the statements it prepared.
struct PostgresSession {
    explicit PostgresSession(PGconn* connection) : conn(connection) {}
    ~PostgresSession() {
        if (conn)
            libpq().PQfinish(conn);
    }
    PostgresSession(const PostgresSession&) = delete;
    PostgresSession& operator=(const PostgresSession&) = delete;

    PGconn* conn;
    bool learnt = false;
    int version = 0;
    std::map<QByteArray, QStringList> columns; // by table name; no entry for a table not there
    std::map<QByteArray, QByteArray> prepared; // statement names by their SQL
    int namesGiven = 0;
};

namespace {
// The tables a session learns the columns of: the four and the certificate register.
const std::vector<const TableSchema*>& learntTables() {
    static const std::vector<const TableSchema*> tables = [] {
        std::vector<const TableSchema*> all = Schema::tables();
        all.push_back(&Schema::tsertifikat());
        return all;
    }();
    return tables;
}

// Whether an idle connection can still be used. An idle session hears nothing from its server; one
// the server ended (a restart, an administrator) has its farewell waiting, and the end of the
// stream after it, which may still be on its way.
bool stillOpen(PGconn* conn) {
    bool heard = false;
    for (int reads = 0; reads < 4 && libpq().PQstatus(conn) == CONNECTION_OK; ++reads) {
        pollfd socket{libpq().PQsocket(conn), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0)
            break;
        heard = true;
        if (!libpq().PQconsumeInput(conn))
            break;
    }
    return !heard && libpq().PQstatus(conn) == CONNECTION_OK && libpq().PQtransactionStatus(conn) == PQTRANS_IDLE;
}
} // namespace

// Connections that a closed window, a finished report or a finished read left behind, kept open a
// short while for the next one to the same server: logging in (SCRAM) costs more than most reads,
// and every report and window opens a connection of its own.
namespace {
class IdleSessions {
public:
    using Session = std::unique_ptr<PostgresSession>;

    static IdleSessions& instance() {
        static IdleSessions idle;
        return idle;
    }
    IdleSessions(const IdleSessions&) = delete;
    IdleSessions& operator=(const IdleSessions&) = delete;

    // The newest live one made with `key`; dead ones met on the way (after a server restart or a
    // cut network) are closed, and the next one is tried.
    Session take(const QByteArray& key) {
        for (;;) {
            Session found;
            std::vector<Session> old;
            {
                const std::lock_guard lock(mutex_);
                closeOld(old);
                for (auto idle = idle_.rbegin(); idle != idle_.rend(); ++idle) {
                    if (idle->key == key) {
                        found = std::move(idle->session);
                        idle_.erase(std::next(idle).base());
                        break;
                    }
                }
            }
            if (!found || stillOpen(found->conn))
                return found;
        }
    }
    void park(const QByteArray& key, Session session) {
        std::vector<Session> old;
        const std::lock_guard lock(mutex_);
        closeOld(old);
        if (idle_.size() >= maxIdle) {
            old.push_back(std::move(idle_.front().session));
            idle_.erase(idle_.begin());
        }
        idle_.push_back({key, std::move(session), ::getpid(), Clock::now()});
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Idle {
        QByteArray key;
        Session session;
        // The process that parked the connection, since a fork copies this list along with the
        // sockets in it.
        pid_t process;
        Clock::time_point since;
    };
    // A window's record source, its thread's read, a dialog's two lists and a report at once.
    static constexpr size_t maxIdle = 6;
    static constexpr std::chrono::seconds keptFor{60};

    IdleSessions() = default;
    ~IdleSessions() {
        // A forked child forgets its parent's connections: closing one would end the parent's session.
        for (Idle& idle : idle_) {
            if (idle.process != ::getpid())
                (void)idle.session.release();
        }
    }
    void closeOld(std::vector<Session>& old) {
        for (auto idle = idle_.begin(); idle != idle_.end();) {
            if (idle->process != ::getpid()) {
                (void)idle->session.release();
                idle = idle_.erase(idle);
            } else {
                ++idle;
            }
        }
        const Clock::time_point now = Clock::now();
        while (!idle_.empty() && now - idle_.front().since > keptFor) {
            old.push_back(std::move(idle_.front().session));
            idle_.erase(idle_.begin());
        }
    }

    std::mutex mutex_;
    std::vector<Idle> idle_;
};
} // namespace

// BEGIN ... COMMIT around several commands; rolled back when left without commit(). One begun
// already (in one flight with what follows it) is taken over.
class PostgresConnection::Transaction {
public:
    Transaction(PostgresConnection& connection, const QString& action) : connection_(connection), action_(action) {
        connection_.begin(action_);
    }
    struct Begun {};
    Transaction(PostgresConnection& connection, const QString& action, Begun)
        : connection_(connection), action_(action) {}
    ~Transaction() {
        if (open_)
            connection_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        open_ = false;
        connection_.commit(action_);
    }

private:
    PostgresConnection& connection_;
    QString action_;
    bool open_ = true;
};

class PostgresConnection::Load : public TableLoad {
public:
    explicit Load(PostgresConnection& connection) : connection_(connection), transaction_(connection, action()) {}
    ~Load() override {
        if (table_)
            connection_.abortCopy();
    }
    void beginTable(const TableSchema& table) override {
        finishTable();
        const SqlBuilder sql(postgresDialect);
        connection_.run("COPY " + SqlBuilder::quoted(table.name) + " (" +
                            sql.fieldList(table, SqlBuilder::allFields(table)) + ") FROM STDIN",
                        {}, action());
        table_ = &table;
        loaded_.push_back(&table);
    }
    void append(const StoredRow& record) override {
        for (int i = 0; i < table_->fieldCount(); ++i) {
            if (i > 0)
                buffer_ += '\t';
            const bool null = record.isNull(i);
            const FieldKind kind = table_->fields[i].kind;
            const std::string_view text = null ? std::string_view() : record.text(i);
            if (!null && kind == FieldKind::Boolean)
                appendCopyValue(buffer_, false, view(toServer(kind, text)));
            else
                appendCopyValue(buffer_, null, text);
        }
        buffer_ += '\n';
        if (buffer_.size() >= qsizetype(256) * 1024)
            flush();
    }
    void commit() override {
        finishTable();
        // The planner's figures for the tables just filled: without them a lookup by NIP right after
        // an import or a copy may scan the whole table until autovacuum gets round to it.
        for (const TableSchema* table : loaded_)
            connection_.run("ANALYZE " + SqlBuilder::quoted(table->name), {}, action());
        transaction_.commit();
    }

private:
    static QString action() { return QStringLiteral("menyalin data"); }
    void flush() {
        connection_.putCopyData(buffer_, action());
        buffer_.clear();
    }
    // Does nothing when no table is open, so beginTable() can call it before the first table and
    // commit() after none.
    void finishTable() {
        if (!table_)
            return;
        if (!buffer_.isEmpty())
            flush();
        // Cleared before endCopy(), so that if this throws, the destructor does not try to abort a
        // copy that has already been ended.
        table_ = nullptr;
        connection_.endCopy(action());
    }

    PostgresConnection& connection_;
    Transaction transaction_;
    const TableSchema* table_ = nullptr;
    std::vector<const TableSchema*> loaded_;
    QByteArray buffer_;
};

PostgresConnection::PostgresConnection(const DataSource& source) : Connection(source) {
    connect();
}

PostgresConnection::~PostgresConnection() {
    // A connection with nothing under way serves the next one to the same server.
    if (session_ && !inTransaction_ && !waiting_ && stillOpen(session_->conn))
        IdleSessions::instance().park(settingsKey_, std::move(session_));
    drop();
}

pg_conn* PostgresConnection::conn() const {
    return session_ ? session_->conn : nullptr;
}

void PostgresConnection::checkAddress(const DataSource& source) {
    char* error = nullptr;
    PQconninfoOption* options = libpq().PQconninfoParse(source.location.toUtf8().constData(), &error);
    if (!options) {
        const QString detail = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("memori tidak cukup");
        libpq().PQfreemem(error);
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Alamat server basis data pada pengaturan data/server tidak dapat dibaca (%1). "
                                       "Tulislah seperti postgresql://diklat@localhost:5432/diklat.")
                            .arg(detail));
    }
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    }
    libpq().PQconninfoFree(options);
    if (password) {
        // Not even named back: the address holds a secret.
        throw DataError(DataError::Kind::Other,
                        QStringLiteral("Alamat server basis data pada pengaturan data/server memuat kata sandi. "
                                       "Program ini tidak pernah menyimpan kata sandi: hapus kata sandi dari alamat "
                                       "itu dan simpanlah di berkas kata sandi PostgreSQL (~/.pgpass, hanya dapat "
                                       "dibaca pemiliknya) atau di berkas layanan (~/.pg_service.conf)."));
    }
}

QString PostgresConnection::waitingFor(const QString& action) const {
    return QStringLiteral("Menunggu jawaban %1 untuk %2.").arg(source().described(), action);
}

void PostgresConnection::refuseWhileWaiting() const {
    // Only while this connection waits can the windows run and ask it for something else.
    if (waiting_) {
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Jendela ini masih menunggu jawaban %1 untuk pekerjaan sebelumnya. Tunggu "
                                       "sampai selesai, atau tekan Batal pada kotak \"Mohon tunggu\", lalu coba lagi.")
                            .arg(source().described()));
    }
}

int PostgresConnection::awaitSocket(bool forWriting, const QDeadlineTimer& deadline) {
    waiting_ = true;
    const AnswerWait::Outcome outcome =
        AnswerWait::ofThisThread().waitFor(libpq().PQsocket(conn()), forWriting, deadline);
    waiting_ = false;
    return int(outcome);
}

void PostgresConnection::connect() {
    drop();
    checkAddress(source());
    const QByteArray address = source().location.toUtf8();
    // Settings the address itself gives (a search_path, say) stay; ours follow and win.
    QByteArray options;
    if (PQconninfoOption* parsed = libpq().PQconninfoParse(address.constData(), nullptr)) {
        for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
            if (qstrcmp(option->keyword, "options") == 0 && option->val)
                options = option->val;
        }
        libpq().PQconninfoFree(parsed);
    }
    const QByteArray commandMs = QByteArray::number(qint64(source().commandTimeoutSeconds) * 1000);
    options += " -c statement_timeout=" + commandMs + " -c lock_timeout=" + QByteArray::number(source().lockTimeoutMs) +
               " -c DateStyle=ISO,YMD";
    const QByteArray connectTimeout = QByteArray::number(source().connectTimeoutSeconds);
    settingsKey_ = address + '\n' + options + '\n' + connectTimeout;
    if (std::unique_ptr<PostgresSession> idle = IdleSessions::instance().take(settingsKey_)) {
        session_ = std::move(idle);
        return;
    }
    const char* keys[] = {"dbname",
                          "connect_timeout",
                          "options",
                          "client_encoding",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_count",
                          "keepalives_interval",
                          "tcp_user_timeout",
                          "fallback_application_name",
                          nullptr};
    const char* values[] = {address.constData(),
                            connectTimeout.constData(),
                            options.constData(),
                            "UTF8",
                            "1",
                            "10",
                            "3",
                            "5",
                            commandMs.constData(),
                            "DIKLAT",
                            nullptr};
    // Connected step by step, each wait through the thread's AnswerWait: the windows stay alive while
    // a server is slow to let the program in, and the connect time-out holds for the whole of it.
    const Errand errand(waitingFor(QStringLiteral("tersambung")));
    PGconn* started = libpq().PQconnectStartParams(keys, values, 1);
    if (!started)
        throw DataError(
            DataError::Kind::OutOfMemory,
            QStringLiteral("Memori komputer tidak cukup untuk tersambung ke %1.").arg(source().described()));
    session_ = std::make_unique<PostgresSession>(started);
    if (libpq().PQstatus(started) == CONNECTION_BAD)
        failConnecting();
    const QDeadlineTimer deadline(qint64(source().connectTimeoutSeconds) * 1000);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED)
            failConnecting();
        switch (AnswerWait::Outcome(awaitSocket(polling == PGRES_POLLING_WRITING, deadline))) {
        case AnswerWait::Outcome::Ready:
            break;
        case AnswerWait::Outcome::TimedOut:
            failConnecting(true);
        case AnswerWait::Outcome::GivenUp:
            givenUp(QStringLiteral("tersambung"));
        }
        polling = libpq().PQconnectPoll(started);
    }
    libpq().PQsetNoticeProcessor(started, ignoreNotice, nullptr);
}

void PostgresConnection::drop() {
    session_.reset();
}

void PostgresConnection::ensureConnected() {
    // A server that ended the session while it lay idle is noticed now, before a command is lost on it.
    if (conn() && libpq().PQstatus(conn()) == CONNECTION_OK && !inTransaction_ && !stillOpen(conn()))
        drop();
    if (conn() && libpq().PQstatus(conn()) == CONNECTION_OK)
        return;
    if (inTransaction_)
        lost(QStringLiteral("menyelesaikan transaksi"));
    connect();
}

void PostgresConnection::failConnecting(bool timedOut) {
    const QString detail = timedOut
                               ? QStringLiteral("tidak menjawab dalam %1 detik").arg(source().connectTimeoutSeconds)
                               : QString::fromUtf8(libpq().PQerrorMessage(conn())).simplified();
    const bool needsPassword = !timedOut && libpq().PQconnectionNeedsPassword(conn()) != 0;
    const bool usedPassword = !timedOut && libpq().PQconnectionUsedPassword(conn()) != 0;
    drop();
    const QString server = source().described();
    if (needsPassword) {
        throw DataError(DataError::Kind::LoginRefused,
                        QStringLiteral("%1 meminta kata sandi, tetapi tidak ada yang tersimpan untuk pengguna ini. "
                                       "Simpan kata sandinya di berkas kata sandi PostgreSQL (~/.pgpass, hanya dapat "
                                       "dibaca pemiliknya) atau pakai berkas layanan (~/.pg_service.conf); program "
                                       "ini tidak menyimpan kata sandi.")
                            .arg(atStart(server)));
    }
    if (usedPassword || detail.contains(QLatin1String("FATAL"))) {
        throw DataError(DataError::Kind::LoginRefused,
                        QStringLiteral("%1 menolak login (%2). Periksa nama pengguna dan nama basis data pada "
                                       "pengaturan data/server, dan kata sandinya di berkas kata sandi PostgreSQL "
                                       "(~/.pgpass).")
                            .arg(atStart(server), detail));
    }
    throw DataError(DataError::Kind::Unreachable,
                    QStringLiteral("%1 tidak dapat dihubungi (%2). Periksa bahwa server itu menyala, bahwa alamat "
                                   "dan portanya pada pengaturan data/server benar, dan bahwa jaringan tersambung; "
                                   "lalu coba lagi.")
                        .arg(atStart(server), detail));
}

void PostgresConnection::lost(const QString& action) {
    const QString detail = conn() ? QString::fromUtf8(libpq().PQerrorMessage(conn())).simplified() : QString();
    answerLost_ = true;
    drop();
    const QString server = source().described();
    throw DataError(DataError::Kind::Unreachable,
                    QStringLiteral("Sambungan ke %1 terputus, sehingga gagal %2%3. Periksa bahwa server itu menyala "
                                   "dan jaringan tersambung, lalu coba lagi.")
                        .arg(server, action, detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
}

void PostgresConnection::givenUp(const QString& action) {
    // The session may still be busy with what it was sent: it is not used again.
    answerLost_ = true;
    drop();
    throw DataError(DataError::Kind::Abandoned,
                    QStringLiteral("Penantian jawaban %1 dihentikan (Batal), sehingga gagal %2.")
                        .arg(source().described(), action));
}

void PostgresConnection::waitForResult(const QString& action) {
    // The server ends a command at the command time-out; this waits a little longer for its answer.
    const int seconds = source().commandTimeoutSeconds + 2 + source().commandTimeoutSeconds / 10;
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    while (libpq().PQisBusy(conn())) {
        switch (AnswerWait::Outcome(awaitSocket(false, deadline))) {
        case AnswerWait::Outcome::Ready:
            break;
        case AnswerWait::Outcome::TimedOut:
            answerLost_ = true;
            drop();
            throw DataError(DataError::Kind::Unreachable,
                            QStringLiteral("%1 tidak menjawab dalam %2 detik, sehingga gagal %3. Periksa bahwa server "
                                           "itu menyala dan jaringan tersambung, lalu coba lagi.")
                                .arg(atStart(source().described()), QString::number(seconds), action));
        case AnswerWait::Outcome::GivenUp:
            givenUp(action);
        }
        if (!libpq().PQconsumeInput(conn()))
            lost(action);
    }
}

PostgresConnection::Result PostgresConnection::run(const QByteArray& sql, const std::vector<const char*>& parameters,
                                                   const QString& action) {
    refuseWhileWaiting();
    ensureConnected();
    answerLost_ = false;
    const Errand errand(waitingFor(action));
    if (!libpq().PQsendQueryParams(conn(), sql.constData(), int(parameters.size()), nullptr, parameters.data(), nullptr,
                                   nullptr, 0))
        lost(action);
    Result last;
    for (;;) {
        waitForResult(action);
        PGresult* next = libpq().PQgetResult(conn());
        if (!next)
            break;
        if (libpq().PQresultStatus(next) == PGRES_COPY_IN)
            return Result(next);
        last = Result(next);
    }
    if (!last.get())
        lost(action);
    const ExecStatusType status = libpq().PQresultStatus(last.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        failCommand(last.get(), action);
    return last;
}

PostgresConnection::Result PostgresConnection::run(const SqlStatement& statement, const QString& action) {
    const ServerParameters parameters(statement.parameters);
    return run(statement.sql, parameters.pointers(), action);
}

std::vector<PostgresConnection::Result> PostgresConnection::runTogether(const std::vector<Statement>& statements,
                                                                        const QString& action) {
    refuseWhileWaiting();
    ensureConnected();
    answerLost_ = false;
    const Errand errand(waitingFor(action));
    PGconn* connection = conn();
    if (!libpq().PQenterPipelineMode(connection))
        lost(action);
    // What goes out, in order: each statement, after its preparation when it is to be kept and the
    // session has not prepared it yet.
    struct Sent {
        const Statement* statement;
        QByteArray prepares; // the name a preparation gives, or empty for the statement itself
    };
    std::vector<Sent> sent;
    for (const Statement& statement : statements) {
        const ServerParameters parameters(statement.parameters);
        const int count = int(parameters.pointers().size());
        QByteArray name;
        if (statement.kept) {
            const auto known = session_->prepared.find(statement.sql);
            if (known != session_->prepared.end()) {
                name = known->second;
            } else if (session_->prepared.size() < keptStatements) {
                name = "diklat_" + QByteArray::number(++session_->namesGiven);
                if (!libpq().PQsendPrepare(connection, name.constData(), statement.sql.constData(), count, nullptr))
                    lost(action);
                sent.push_back({&statement, name});
            }
        }
        const bool sentOne = name.isEmpty()
                                 ? libpq().PQsendQueryParams(connection, statement.sql.constData(), count, nullptr,
                                                             parameters.pointers().data(), nullptr, nullptr, 0) != 0
                                 : libpq().PQsendQueryPrepared(connection, name.constData(), count,
                                                               parameters.pointers().data(), nullptr, nullptr, 0) != 0;
        if (!sentOne)
            lost(action);
        sent.push_back({&statement, {}});
    }
    if (!libpq().PQpipelineSync(connection))
        lost(action);
    std::vector<Result> results;
    Result failedPreparation;
    for (const Sent& one : sent) {
        Result last;
        for (;;) {
            waitForResult(action);
            PGresult* next = libpq().PQgetResult(connection);
            if (!next)
                break;
            last = Result(next);
        }
        if (!last.get())
            lost(action);
        if (!one.prepares.isEmpty()) {
            if (libpq().PQresultStatus(last.get()) == PGRES_COMMAND_OK)
                session_->prepared.emplace(one.statement->sql, one.prepares);
            else
                failedPreparation = std::move(last);
            continue;
        }
        // A statement whose preparation failed (waiting for a lock, say) fails for that reason.
        if (failedPreparation.get()) {
            results.push_back(std::move(failedPreparation));
            failedPreparation = Result();
        } else {
            results.push_back(std::move(last));
        }
    }
    // The end of the flight: the server is ready for the next.
    waitForResult(action);
    const Result sync(libpq().PQgetResult(connection));
    if (!sync.get() || libpq().PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC ||
        !libpq().PQexitPipelineMode(connection))
        lost(action);
    return results;
}

void PostgresConnection::ensure(const std::vector<Result>& results, const QString& action) {
    for (const Result& result : results) {
        const ExecStatusType status = libpq().PQresultStatus(result.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            failCommand(result.get(), action);
    }
}

void PostgresConnection::putCopyData(const QByteArray& data, const QString& action) {
    if (libpq().PQputCopyData(conn(), data.constData(), int(data.size())) != 1)
        lost(action);
}

void PostgresConnection::endCopy(const QString& action) {
    if (libpq().PQputCopyEnd(conn(), nullptr) != 1)
        lost(action);
    Result last;
    for (;;) {
        waitForResult(action);
        PGresult* next = libpq().PQgetResult(conn());
        if (!next)
            break;
        last = Result(next);
    }
    if (!last.get())
        lost(action);
    if (libpq().PQresultStatus(last.get()) != PGRES_COMMAND_OK)
        failCommand(last.get(), action);
}

void PostgresConnection::abortCopy() {
    if (!conn() || libpq().PQputCopyEnd(conn(), "dibatalkan") != 1)
        return;
    try {
        for (;;) {
            waitForResult(QStringLiteral("membatalkan penyalinan"));
            PGresult* next = libpq().PQgetResult(conn());
            if (!next)
                break;
            libpq().PQclear(next);
        }
    } catch (const DataError&) {
        // The connection is gone, and the transaction with it.
    }
}

void PostgresConnection::begin(const QString& action) {
    run("BEGIN", {}, action);
    // Set after BEGIN has succeeded, so run() may still reconnect for BEGIN itself.
    inTransaction_ = true;
}

void PostgresConnection::commit(const QString& action) {
    // The transaction ends here whatever the answer: committed, refused, or lost with the connection.
    // Until the answer it is open: a connection broken meanwhile is not made again for the COMMIT.
    try {
        run("COMMIT", {}, action);
    } catch (const DataError&) {
        inTransaction_ = false;
        throw;
    }
    inTransaction_ = false;
}

void PostgresConnection::rollback() {
    try {
        if (conn() && libpq().PQstatus(conn()) == CONNECTION_OK && !waiting_)
            run("ROLLBACK", {}, QStringLiteral("membatalkan transaksi"));
        else
            drop();
    } catch (const DataError&) {
        // A broken connection takes its transaction with it.
    }
    inTransaction_ = false;
}

void PostgresConnection::failCommand(const PGresult* result, const QString& action) {
    if (!conn() || libpq().PQstatus(conn()) != CONNECTION_OK)
        lost(action);
    const QByteArray state = libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* primary = libpq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = QString::fromUtf8(primary ? primary : libpq().PQresultErrorMessage(result)).simplified();
    const QString server = source().described();
    if (state == "55P03" || state == "40P01") {
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Data di %1 sedang dipakai oleh pengguna lain, sehingga gagal %2. Tunggu "
                                       "sebentar lalu coba lagi.")
                            .arg(server, action));
    }
    if (state == "57014") {
        throw DataError(DataError::Kind::Unreachable,
                        QStringLiteral("%1 tidak selesai %2 dalam %3 detik, jadi perintahnya dibatalkan. Coba lagi "
                                       "sebentar lagi.")
                            .arg(atStart(server), action, QString::number(source().commandTimeoutSeconds)));
    }
    if (state.startsWith("08") || state.startsWith("57P"))
        lost(action);
    // The server as a whole takes no writes (a standby, or read-only by its settings): no right of
    // this user would help.
    if (state == "25006") {
        throw DataError(
            DataError::Kind::ReadOnly,
            QStringLiteral("Basis data di %1 hanya menerima pembacaan (server cadangan, atau diatur hanya-baca), "
                           "sehingga gagal %2. Arahkan data/server ke server utama (diklat-admin config "
                           "data/server), atau minta pengelola server mengizinkan penulisan.")
                .arg(server, action));
    }
    if (state == "42501") {
        throw DataError(DataError::Kind::ReadOnly,
                        QStringLiteral("Pengguna ini tidak berhak menulis di %1, sehingga gagal %2 (%3). Minta "
                                       "pengelola server memberi hak tulis pada tabel DIKLAT.")
                            .arg(server, action, detail));
    }
    if (state == "53100") {
        throw DataError(DataError::Kind::DiskFull,
                        QStringLiteral("Disk %1 penuh: gagal %2. Tidak ada data yang berubah.").arg(server, action));
    }
    if (state == "53200") {
        throw DataError(DataError::Kind::OutOfMemory,
                        QStringLiteral("Memori %1 tidak cukup, sehingga gagal %2.").arg(server, action));
    }
    if (state == "42P01") {
        throw DataError(DataError::Kind::BadSchema,
                        QStringLiteral("Tabel yang diperlukan tidak ada di %1 (%2). Tabel-tabelnya dibuat dengan "
                                       "perintah diklat-admin init --server.")
                            .arg(server, detail));
    }
    throw DataError(DataError::Kind::Other, QStringLiteral("Gagal %1 pada %2 (%3).").arg(action, server, detail));
}

bool PostgresConnection::hasCertificateRegister() {
    // Once there, the register stays; until then every write of a result asks again, as another
    // program may make it meanwhile (what the session learnt says only that it is there).
    if (!registerSeen_ && session_ && session_->learnt && session_->columns.count(Schema::tsertifikat().name) > 0)
        registerSeen_ = true;
    if (!registerSeen_) {
        const Result found = run("SELECT to_regclass('\"Tsertifikat\"') IS NOT NULL", {},
                                 QStringLiteral("memeriksa register sertifikat"));
        registerSeen_ = qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") == 0;
    }
    return registerSeen_;
}

namespace {
void addValue(std::vector<SqlParameter>& parameters, FieldKind kind, const StoredValue& value) {
    parameters.push_back(value.null ? SqlParameter{} : SqlParameter::ofText(toServer(kind, view(value.bytes))));
}

QByteArray nextParameter(const std::vector<SqlParameter>& parameters, const char* cast = "") {
    return "$" + QByteArray::number(parameters.size()) + cast;
}

// The register's fields that copy a result, each not distinct from the next parameters.
QByteArray sameCopy(const StoredValues& copied, std::vector<SqlParameter>& parameters) {
    QByteArray sql;
    const TableSchema& table = Schema::tsertifikat();
    for (size_t i = 0; i < copied.size(); ++i) {
        const FieldSchema& field = table.fields[size_t(CertificateRegister::copiedFields()[i])];
        addValue(parameters, field.kind, copied[i]);
        sql += (sql.isEmpty() ? "" : " AND ") + SqlBuilder::quoted(field.name) + " IS NOT DISTINCT FROM " +
               nextParameter(parameters, field.kind == FieldKind::Date ? "::timestamp" : "::text");
    }
    return sql;
}

QByteArray allOf(const TableSchema& table) {
    QByteArray list;
    for (const FieldSchema& field : table.fields)
        list += (list.isEmpty() ? "" : ", ") + SqlBuilder::quoted(field.name);
    return list;
}

// `write` (an update or delete of a Tspp record, RETURNING) made to revoke, in the same statement,
// the certificates that copied the result as it stood: only when the write went through.
SqlStatement revokingWith(PostgresConnection& connection, const TableSchema& table, const StoredValues& before,
                          SqlStatement write, const QString& reason) {
    if (&table != &Schema::tspp() || !connection.hasCertificateRegister())
        return write;
    std::vector<SqlParameter>& parameters = write.parameters;
    parameters.push_back(SqlParameter::ofText(FieldText::storedDate(QDate::currentDate()).toUtf8()));
    const QByteArray day = nextParameter(parameters, "::timestamp");
    parameters.push_back(SqlParameter::ofText(reason.toUtf8()));
    const QByteArray why = nextParameter(parameters, "::text");
    const QByteArray same = sameCopy(CertificateRegister::copiedValues(before), parameters);
    write.sql = "WITH written AS (" + write.sql + R"(), revoked AS (UPDATE "Tsertifikat" SET "Dicabut" = true, )" +
                R"("Tanggal_Dicabut" = )" + day + R"(, "Alasan_Dicabut" = )" + why + " WHERE " + same +
                R"( AND NOT "Dicabut" AND EXISTS (SELECT 1 FROM written)) SELECT * FROM written)";
    return write;
}

} // namespace

// The register's steps of an issue, inside the transaction the issue holds.
class PostgresConnection::Register : public CertificateRegister::Store {
public:
    explicit Register(PostgresConnection& connection) : connection_(connection) {}

    qint64 lastSerial() override {
        const Result last = connection_.run(QByteArray(R"(SELECT max("Urut") FROM "Tsertifikat")"), {}, action_);
        return libpq().PQgetisnull(last.get(), 0, 0)
                   ? 0
                   : CertificateRegister::serialOf(libpq().PQgetvalue(last.get(), 0, 0));
    }
    bool result(RecordId id, StoredValues& values) override {
        const TableSchema& table = Schema::tspp();
        const Result found =
            connection_.run(SqlStatement{"SELECT " + allOf(table) + " FROM " + SqlBuilder::quoted(table.name) +
                                             " WHERE " + identityColumn + " = $1",
                                         {SqlParameter::ofInteger(id)}},
                            action_);
        if (found.rows() != 1)
            return false;
        values = valuesOf(found.get(), table, 0);
        return true;
    }
    RecordId validCertificate(const StoredValues& copied) override {
        std::vector<SqlParameter> parameters;
        const QByteArray same = sameCopy(copied, parameters);
        const Result found =
            connection_.run(SqlStatement{"SELECT " + QByteArray(identityColumn) + R"( FROM "Tsertifikat" WHERE )" +
                                             same + R"( AND NOT "Dicabut" ORDER BY )" + identityColumn + " LIMIT 1",
                                         parameters},
                            action_);
        if (found.rows() != 1)
            return 0;
        return recordId(libpq().PQgetvalue(found.get(), 0, 0));
    }
    RecordId insert(const StoredValues& values) override {
        const TableSchema& table = Schema::tsertifikat();
        QByteArray placeholders;
        std::vector<SqlParameter> parameters;
        for (int i = 0; i < table.fieldCount(); ++i) {
            addValue(parameters, table.fields[size_t(i)].kind, values[size_t(i)]);
            placeholders += (i > 0 ? ", " : "") + nextParameter(parameters);
        }
        const Result stored =
            connection_.run(SqlStatement{R"(INSERT INTO "Tsertifikat" ()" + allOf(table) + ") VALUES (" + placeholders +
                                             ") RETURNING " + identityColumn,
                                         parameters},
                            action_);
        return recordId(libpq().PQgetvalue(stored.get(), 0, 0));
    }
    void revokeEarlier(RecordId result, const QByteArray& nip, const QDate& day) override {
        connection_.run(SqlStatement{R"(UPDATE "Tsertifikat" SET "Dicabut" = true, "Tanggal_Dicabut" = $1::timestamp, )"
                                     R"("Alasan_Dicabut" = $2 WHERE "Hasil" = $3 AND "NIP" = $4 AND NOT "Dicabut")",
                                     {SqlParameter::ofText(FieldText::storedDate(day).toUtf8()),
                                      SqlParameter::ofText(CertificateRegister::differsReason.toUtf8()),
                                      SqlParameter::ofText(QByteArray::number(result)), SqlParameter::ofText(nip)}},
                        action_);
    }

private:
    PostgresConnection& connection_;
    const QString action_ = QStringLiteral("menerbitkan sertifikat");
};

std::vector<CertificateRegister::Issued>
PostgresConnection::issueCertificates(const std::vector<RecordId>& results, const CertificateRegister::Issue& issue) {
    const QString action = QStringLiteral("menerbitkan sertifikat");
    prepareCertificateRegister();
    Transaction transaction(*this, action);
    // One issue at a time across the office: each running number is taken once.
    run(QByteArray(R"(LOCK TABLE "Tsertifikat" IN SHARE ROW EXCLUSIVE MODE)"), {}, action);
    Register store(*this);
    std::vector<CertificateRegister::Issued> issued = CertificateRegister::issue(store, results, issue);
    transaction.commit();
    return issued;
}

const SqlDialect& PostgresConnection::dialect() const {
    return postgresDialect;
}

std::vector<PostgresConnection::Statement> PostgresConnection::learningStatements() const {
    // The columns of the four tables, and the schema version; neither fails on a database from before
    // versions were kept, which has no version table (query_to_xml reads it only where it is).
    QByteArray tables;
    std::vector<SqlParameter> names;
    for (const TableSchema* table : learntTables()) {
        names.push_back(SqlParameter::ofText(SqlBuilder::quoted(table->name)));
        tables += (tables.isEmpty() ? "to_regclass($" : ", to_regclass($") + QByteArray::number(names.size()) + ")";
    }
    const QByteArray version = QByteArray(versionTable);
    return {{"SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE "
             "a.attrelid = ANY(ARRAY[" +
                 tables + "]) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum",
             names, true},
            {"SELECT CASE WHEN to_regclass('" + version +
                 "') IS NOT NULL THEN (xpath('/row/v/text()', query_to_xml("
                 "'SELECT max(version) AS v FROM " +
                 version + "', false, true, '')))[1]::text END",
             {},
             true}};
}

void PostgresConnection::learnFrom(const Result& columns, const Result& version) {
    session_->columns.clear();
    for (int row = 0; row < columns.rows(); ++row)
        session_->columns[columns.value(row, 0)] << QString::fromUtf8(columns.value(row, 1));
    session_->version = version.isNull(0, 0) ? 0 : QByteArray(version.value(0, 0)).toInt();
    session_->learnt = true;
}

void PostgresConnection::learnSchema() {
    if (session_ && session_->learnt)
        return;
    // Once a session, in one flight.
    const QString action = QStringLiteral("memeriksa tabel");
    const std::vector<Result> found = runTogether(learningStatements(), action);
    ensure(found, action);
    learnFrom(found[0], found[1]);
}

QStringList PostgresConnection::columnsOf(const TableSchema& table) {
    // While the layout is being changed (a migration) the columns are read afresh.
    const std::vector<const TableSchema*>& learnt = learntTables();
    if (!changingSchema_ && std::find(learnt.begin(), learnt.end(), &table) != learnt.end()) {
        ensureConnected();
        learnSchema();
        const auto found = session_->columns.find(table.name);
        return found == session_->columns.end() ? QStringList() : found->second;
    }
    const QByteArray name = SqlBuilder::quoted(table.name);
    const Result columns = run("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
                               "AND NOT attisdropped ORDER BY attnum",
                               {name.constData()}, QStringLiteral("memeriksa tabel %1").arg(QLatin1String(table.name)));
    QStringList found;
    for (int row = 0; row < columns.rows(); ++row)
        found << QString::fromUtf8(columns.value(row, 0));
    return found;
}

QStringList PostgresConnection::hiddenColumns() const {
    return {QLatin1String(identityColumn)};
}

QStringList PostgresConnection::optionalColumns() const {
    return {QLatin1String(saveKeyName)};
}

bool PostgresConnection::hasIndex(const char* name) {
    const QByteArray quoted = SqlBuilder::quoted(name);
    const Result found =
        run("SELECT to_regclass($1) IS NOT NULL", {quoted.constData()}, QStringLiteral("memeriksa indeks"));
    return qstrcmp(found.value(0, 0), "t") == 0;
}

int PostgresConnection::storedSchemaVersion() {
    if (!changingSchema_) {
        ensureConnected();
        learnSchema();
        return session_->version;
    }
    const QString action = QStringLiteral("membaca versi susunan basis data");
    if (!hasIndex(versionTable))
        return 0;
    const Result version = run("SELECT max(version) FROM " + QByteArray(versionTable), {}, action);
    return version.isNull(0, 0) ? 0 : QByteArray(version.value(0, 0)).toInt();
}

void PostgresConnection::setSchemaVersion(int version) {
    const QString action = QStringLiteral("mencatat versi susunan basis data");
    run("CREATE TABLE IF NOT EXISTS " + QByteArray(versionTable) + " (version integer NOT NULL)", {}, action);
    run("DELETE FROM " + QByteArray(versionTable), {}, action);
    const QByteArray number = QByteArray::number(version);
    run("INSERT INTO " + QByteArray(versionTable) + " (version) VALUES ($1)", {number.constData()}, action);
    if (session_)
        session_->learnt = false;
}

void PostgresConnection::execute(const QByteArray& sql) {
    run(sql, {}, QStringLiteral("memperbarui susunan basis data"));
    if (session_)
        session_->learnt = false;
}

void PostgresConnection::inWriteTransaction(const std::function<void()>& work) {
    const QString action = QStringLiteral("memperbarui susunan basis data");
    Transaction transaction(*this, action);
    // One upgrade at a time on the server: another program (or this one's other connection) that
    // began one meanwhile has finished it when this one goes on, and this one finds it done.
    run("SELECT pg_advisory_xact_lock(" + QByteArray::number(schemaLock) + ")", {}, action);
    changingSchema_ = true;
    try {
        work();
    } catch (...) {
        changingSchema_ = false;
        throw;
    }
    changingSchema_ = false;
    transaction.commit();
    // What the session knew of the tables is learnt again.
    if (session_)
        session_->learnt = false;
}

qint64 PostgresConnection::count(const TableRead& read) {
    const Result count = run(SqlBuilder(postgresDialect).count(read),
                             QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    return QByteArray(count.value(0, 0)).toLongLong();
}

ReadExtent PostgresConnection::extent(const TableRead& read) {
    // One statement, so both figures come from one snapshot.
    const Result figures = run(SqlBuilder(postgresDialect).extent(read),
                               QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    ReadExtent extent;
    if (!figures.isNull(0, 0))
        extent.last = recordId(figures.value(0, 0));
    extent.count = QByteArray(figures.value(0, 1)).toLongLong();
    return extent;
}

void PostgresConnection::readThroughCursor(const std::vector<Statement>& opening, size_t beginAt, const TableRead& read,
                                           const std::function<void(const std::vector<Result>& opened)>& opened,
                                           const RowHandler& handle) {
    const QString action = QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name));
    const SqlStatement select = SqlBuilder(postgresDialect).select(read);
    const std::vector<FieldKind> kinds = kindsOf(read.table, read.fields);
    // The transaction, the cursor and the first records in one flight: a window shows its first
    // records after one round trip.
    std::vector<Statement> first = opening;
    first.push_back({"DECLARE diklat_read NO SCROLL CURSOR FOR " + select.sql, select.parameters});
    first.push_back({"FETCH FORWARD " + QByteArray::number(firstFetchSize) + " FROM diklat_read"});
    std::vector<Result> results = runTogether(first, action);
    const bool begun = libpq().PQresultStatus(results[beginAt].get()) == PGRES_COMMAND_OK;
    inTransaction_ = begun;
    Transaction transaction(*this, action, Transaction::Begun{});
    ensure(results, action);
    opened(results);
    Result batch = std::move(results.back());
    int asked = firstFetchSize;
    int next = nextFetchSize;
    for (;;) {
        ResultRow row(batch.get(), kinds, 1);
        for (row.row = 0; row.row < batch.rows(); ++row.row)
            handle(recordId(batch.value(row.row, 0)), row);
        // Fewer than asked for: the cursor is at its end.
        if (batch.rows() < asked)
            break;
        asked = next;
        next = std::min(next * 2, largestFetchSize);
        batch = run("FETCH FORWARD " + QByteArray::number(asked) + " FROM diklat_read", {}, action);
    }
    transaction.commit();
}

void PostgresConnection::read(const TableRead& read, const RowHandler& handle) {
    if (read.limit >= 0 && read.limit <= pageSize) {
        // A page of records in one exchange with the server, kept prepared: it is asked for again.
        const QString action = QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name));
        const SqlStatement select = SqlBuilder(postgresDialect).select(read);
        std::vector<Result> records = runTogether({{select.sql, select.parameters, true}}, action);
        ensure(records, action);
        ResultRow row(records[0].get(), kindsOf(read.table, read.fields), 1);
        for (row.row = 0; row.row < records[0].rows(); ++row.row)
            handle(recordId(records[0].value(row.row, 0)), row);
        return;
    }
    readThroughCursor(
        {{"BEGIN"}}, 0, read, [](const std::vector<Result>&) {}, handle);
}

void PostgresConnection::readSnapshot(const TableRead& read, const std::function<void(RecordId last)>& began,
                                      const RowHandler& handle) {
    // One moment of the table for the whole read, and the table's last identity of that moment; a
    // session new to this program learns the schema in the same flight.
    ensureConnected();
    const bool learning = !session_->learnt;
    std::vector<Statement> opening{{"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"}};
    if (learning) {
        for (Statement& statement : learningStatements())
            opening.push_back(std::move(statement));
    }
    opening.push_back({"SELECT max(" + QByteArray(identityColumn) + ") FROM " + SqlBuilder::quoted(read.table.name)});
    readThroughCursor(
        opening, 0, read,
        [this, &began, learning](const std::vector<Result>& opened) {
            if (learning)
                learnFrom(opened[1], opened[2]);
            const Result& last = opened[learning ? 3 : 1];
            began(last.isNull(0, 0) ? 0 : recordId(last.value(0, 0)));
        },
        handle);
}

void PostgresConnection::readRecords(const TableSchema& table, const std::vector<int>& fields,
                                     const std::vector<RecordId>& ids, const RowHandler& handle) {
    const Result records = run(SqlBuilder(postgresDialect).selectRecords(table, fields, ids),
                               QStringLiteral("membaca tabel %1").arg(QLatin1String(table.name)));
    ResultRow row(records.get(), kindsOf(table, fields), 1);
    for (row.row = 0; row.row < records.rows(); ++row.row)
        handle(recordId(records.value(row.row, 0)), row);
}

PostgresConnection::Result PostgresConnection::write(const SqlStatement& statement, const QString& action) {
    // Every write of a record is this transaction: it writes only while the record still holds what
    // the clerk saw, and waits for another clerk's lock at most the lock time-out. A statement that
    // must go with each write joins it here. It goes in two flights, so that until the second one
    // (COMMIT) has gone out nothing can be stored: a session whose client is gone rolls back.
    const Errand errand(waitingFor(action));
    std::vector<Result> done;
    try {
        done = runTogether({{"BEGIN"}, {statement.sql, statement.parameters, true}}, action);
    } catch (const DataError& error) {
        if (!answerLost_)
            throw;
        // Its session rolls the write back once it finds the connection gone: that much is known.
        throw DataError(error.kind(),
                        error.text() + QStringLiteral(" Tidak ada yang tersimpan: penyimpanan itu belum sampai "
                                                      "diselesaikan, jadi server membatalkannya."),
                        error.detail());
    }
    inTransaction_ = libpq().PQresultStatus(done.front().get()) == PGRES_COMMAND_OK;
    {
        Transaction transaction(*this, action, Transaction::Begun{});
        ensure(done, action);
        const qint64 session = libpq().PQbackendPID(conn());
        try {
            transaction.commit();
        } catch (const DataError& error) {
            if (answerLost_)
                throw UnsettledWrite(error, session);
            throw;
        }
    }
    return std::move(done.back());
}

void PostgresConnection::refuseNul(const TableSchema& table, const StoredValues& values) const {
    // A text on the server cannot hold the character NUL, and libpq would cut the value there
    // without a word: the write is refused, naming the field.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i].null && values[i].bytes.contains('\0')) {
            throw DataError(DataError::Kind::NulInText,
                            QStringLiteral("Isian %1 memuat karakter NUL (kode 0), yang tidak dapat disimpan di %2, "
                                           "jadi tidak ada yang disimpan. Hapus karakter itu, lalu simpan lagi.")
                                .arg(QLatin1String(table.fields[i].name), source().described()))
                .aboutField(int(i));
        }
    }
}

bool PostgresConnection::keepsSaveKeys(const TableSchema& table) {
    return columnsOf(table).contains(QLatin1String(saveKeyName));
}

StoredRecord PostgresConnection::insert(const TableSchema& table, const StoredValues& values, const SaveKey& key) {
    refuseNul(table, values);
    const SqlBuilder sql(postgresDialect);
    const bool keyed = !key.isEmpty() && keepsSaveKeys(table);
    const Result stored = write(keyed ? sql.insertOnce(table, values, key) : sql.insert(table, values),
                                QStringLiteral("menyimpan data baru"));
    if (stored.rows() != 1) {
        // An earlier try with the same key committed while this one ran: the next try finds it.
        throw DataError(DataError::Kind::Locked,
                        QStringLiteral("Data ini sedang disimpan oleh percobaan sebelumnya di %1. Tunggu sebentar lalu "
                                       "simpan lagi; data itu tidak akan tersimpan dua kali.")
                            .arg(source().described()));
    }
    const int offset = keyed ? 1 : 0;
    StoredRecord record{recordId(stored.value(0, offset)), valuesOf(stored.get(), table, offset + 1)};
    record.storedBefore = keyed && qstrcmp(stored.value(0, 0), "t") == 0;
    return record;
}

SaveOutcome PostgresConnection::outcomeOf(const TableSchema& table, const SaveKey& key, qint64 session) {
    if (!keepsSaveKeys(table))
        return {};
    // First whether the session that ran the write still lives, then the record: a record missing
    // after its session ended can never come any more.
    const QString action = QStringLiteral("memeriksa data yang disimpan");
    const SqlStatement found = SqlBuilder(postgresDialect).selectBySaveKey(table, key);
    std::vector<Result> results = runTogether(
        {{"SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE pid = $1)", {SqlParameter::ofInteger(session)}},
         {found.sql, found.parameters}},
        action);
    ensure(results, action);
    if (results[1].rows() == 1) {
        return {SaveOutcome::State::Stored,
                {recordId(results[1].value(0, 0)), valuesOf(results[1].get(), table, 1), true}};
    }
    return {qstrcmp(results[0].value(0, 0), "t") == 0 ? SaveOutcome::State::Unknown : SaveOutcome::State::NotStored,
            {}};
}

StoredValues PostgresConnection::update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                        const StoredValues& values) {
    refuseNul(table, values);
    SqlStatement statement = SqlBuilder(postgresDialect).update(table, id, values, &expected);
    // Saving what the record holds already is no change, and revokes nothing.
    if (values != expected)
        statement = revokingWith(*this, table, expected, std::move(statement), CertificateRegister::changedReason);
    const Result stored = write(statement, QStringLiteral("mengubah data"));
    if (stored.rows() != 1)
        throw conflict();
    return valuesOf(stored.get(), table, 0);
}

void PostgresConnection::remove(const TableSchema& table, RecordId id, const StoredValues& expected) {
    const Result removed =
        write(revokingWith(*this, table, expected, SqlBuilder(postgresDialect).remove(table, id, &expected),
                           CertificateRegister::deletedReason),
              QStringLiteral("menghapus data"));
    if (removed.rows() != 1)
        throw conflict();
}

// New records sent to the server in groups: each record's INSERT is the one insert() writes (its
// NUL refused first, the same statement, kept prepared by the session), a group of them in one
// flight of the pipeline (runTogether), all of them inside one transaction: a batch of many records
// takes a round trip per few hundred instead of one each. A failure ends the batch, and the
// transaction is rolled back.
class PostgresConnection::Batch : public NewRecords {
public:
    Batch(PostgresConnection& connection, Stored stored)
        : connection_(connection), stored_(std::move(stored)), transaction_(connection, action()) {}

    void add(const TableSchema& table, const StoredValues& values) override {
        connection_.refuseNul(table, values);
        const SqlStatement insert = SqlBuilder(postgresDialect).insert(table, values);
        group_.push_back({insert.sql, insert.parameters, true});
        tables_.push_back(&table);
        if (group_.size() == statementsPerFlight)
            send();
    }

    void commit() override {
        send();
        transaction_.commit();
    }

private:
    // A group's statements and answers stay a few hundred kilobytes either way.
    static constexpr size_t statementsPerFlight = 500;

    static QString action() { return QStringLiteral("menyimpan data baru"); }

    void send() {
        if (group_.empty())
            return;
        const std::vector<Result> results = connection_.runTogether(group_, action());
        connection_.ensure(results, action());
        for (size_t i = 0; i < results.size(); ++i) {
            const TableSchema& table = *tables_[i];
            const ResultRow row(results[i].get(), kindsOf(table, SqlBuilder::allFields(table)), 1);
            stored_(table, recordId(libpq().PQgetvalue(results[i].get(), 0, 0)), row);
        }
        group_.clear();
        tables_.clear();
    }

    PostgresConnection& connection_;
    Stored stored_;
    Transaction transaction_;
    std::vector<Statement> group_;
    std::vector<const TableSchema*> tables_;
};

std::unique_ptr<NewRecords> PostgresConnection::insertTogether(NewRecords::Stored stored) {
    return std::make_unique<Batch>(*this, std::move(stored));
}

std::unique_ptr<TableLoad> PostgresConnection::load() {
    return std::make_unique<Load>(*this);
}
