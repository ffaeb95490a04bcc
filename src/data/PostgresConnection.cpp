#include "PostgresConnection.h"

#include "CertificateRegister.h"
#include "DataError.h"
#include "FieldText.h"
#include "LibPq.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {
// The hidden last column of every table: the record's identity and its place in the order of entry.
constexpr const char* identityColumn = "record_id";
constexpr int fetchSize = 5000;
constexpr int firstFetchSize = 200;

QByteArray quoted(const char* name) {
    return '"' + QByteArray(name) + '"';
}

QByteArray fieldList(const TableSchema& table, const std::vector<int>& fields) {
    QByteArray list;
    for (const int field : fields)
        list += (list.isEmpty() ? "" : ", ") + quoted(table.fields[static_cast<size_t>(field)].name);
    return list;
}

std::vector<int> allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}

QByteArray sqlType(FieldKind kind) {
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

QByteArray createSql(const TableSchema& table) {
    QByteArray sql = "CREATE TABLE " + quoted(table.name) + " (";
    for (const FieldSchema& field : table.fields)
        sql += quoted(field.name) + ' ' + sqlType(field.kind) + ", ";
    return sql + identityColumn + QByteArray(" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY)");
}

// The server's text forms, read with DateStyle ISO, turned into the ones every engine gives: a date
// without its time of day when it has none, and a boolean as 1 or 0.
std::string_view fromServer(FieldKind kind, std::string_view stored) {
    switch (kind) {
    case FieldKind::Date:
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

QByteArray toServer(FieldKind kind, std::string_view text) {
    if (kind == FieldKind::Boolean)
        return FieldText::parseStoredBoolean(QString::fromUtf8(text.data(), qsizetype(text.size()))) ? "t" : "f";
    return {text.data(), qsizetype(text.size())};
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Text parameters that outlive the pointers handed to libpq; a null pointer is SQL NULL.
class Parameters {
public:
    void add(FieldKind kind, const StoredValue& value) {
        values_.push_back(value.null ? std::optional<QByteArray>() : toServer(kind, view(value.bytes)));
    }
    void add(const QByteArray& text) { values_.emplace_back(text); }
    void addAll(const TableSchema& table, const StoredValues& values) {
        for (int i = 0; i < table.fieldCount(); ++i)
            add(table.fields[i].kind, values[static_cast<size_t>(i)]);
    }
    std::vector<const char*> pointers() const {
        std::vector<const char*> list;
        for (const auto& value : values_)
            list.push_back(value ? value->constData() : nullptr);
        return list;
    }

private:
    std::vector<std::optional<QByteArray>> values_;
};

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

std::vector<FieldKind> kindsOf(const TableSchema& table, const std::vector<int>& fields) {
    std::vector<FieldKind> kinds;
    kinds.reserve(fields.size());
    for (const int field : fields)
        kinds.push_back(table.fields[static_cast<size_t>(field)].kind);
    return kinds;
}

StoredValues valuesOf(const PGresult* result, const TableSchema& table, int offset) {
    ResultRow row(result, kindsOf(table, allFields(table)), offset);
    StoredValues values(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (!row.isNull(i)) {
            const std::string_view text = row.text(i);
            values[static_cast<size_t>(i)] = StoredValue::text(QByteArray(text.data(), qsizetype(text.size())));
        }
    }
    return values;
}

// The SQL of a read's WHERE clause, its values as parameters $1, $2, ... of `parameters`.
class SqlWhere {
public:
    SqlWhere(const TableSchema& table, Parameters& parameters) : table_(table), parameters_(parameters) {}

    QByteArray of(const TableRead& read) {
        QByteArray sql = condition(read.where);
        if (read.after)
            sql += " AND " + QByteArray(identityColumn) + " > " + value(QByteArray::number(*read.after));
        if (read.upTo)
            sql += " AND " + QByteArray(identityColumn) + " <= " + value(QByteArray::number(*read.upTo));
        return sql;
    }
    QByteArray value(const QByteArray& text) {
        parameters_.add(text);
        return "$" + QByteArray::number(++count_);
    }

private:
    QByteArray field(int position) const { return quoted(table_.fields[static_cast<size_t>(position)].name); }
    QByteArray join(const std::vector<RowCondition>& parts, const char* op, const char* none) {
        if (parts.empty())
            return none;
        QByteArray sql = "(";
        for (size_t i = 0; i < parts.size(); ++i)
            sql += (i > 0 ? op : "") + condition(parts[i]);
        return sql + ")";
    }
    // Each part is true or false, never NULL. Texts compare in the "C" collation, byte for byte,
    // whatever the database's own collation; the NIP indexes are made in it too.
    QByteArray condition(const RowCondition& c) {
        switch (c.kind) {
        case RowCondition::Kind::Always:
            return "TRUE";
        case RowCondition::Kind::Never:
            return "FALSE";
        case RowCondition::Kind::TextEquals:
            if (c.text.isEmpty())
                return "(" + field(c.field) + " COLLATE \"C\" = " + value(c.text) + " OR " + field(c.field) +
                       " IS NULL)";
            return "(" + field(c.field) + " COLLATE \"C\" = " + value(c.text) + " AND " + field(c.field) +
                   " IS NOT NULL)";
        case RowCondition::Kind::TextDiffers:
            if (c.text.isEmpty())
                return "(" + field(c.field) + " COLLATE \"C\" <> " + value(c.text) + " AND " + field(c.field) +
                       " IS NOT NULL)";
            return "(" + field(c.field) + " COLLATE \"C\" <> " + value(c.text) + " OR " + field(c.field) + " IS NULL)";
        case RowCondition::Kind::BooleanIs:
            return "(" + field(c.field) + (c.boolean ? " IS TRUE)" : " IS NOT TRUE)");
        case RowCondition::Kind::Not:
            return "(NOT " + condition(c.parts.at(0)) + ")";
        case RowCondition::Kind::All:
            return join(c.parts, " AND ", "TRUE");
        case RowCondition::Kind::Any:
            return join(c.parts, " OR ", "FALSE");
        }
        return "TRUE";
    }

    const TableSchema& table_;
    Parameters& parameters_;
    int count_ = 0;
};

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

class ServerTransaction {
public:
    ServerTransaction(PostgresConnection& connection, const QString& action)
        : connection_(connection), action_(action) {
        connection_.begin(action_);
    }
    ~ServerTransaction() {
        if (open_)
            connection_.rollback();
    }
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;
    void commit() {
        connection_.commit(action_);
        open_ = false;
    }

private:
    PostgresConnection& connection_;
    QString action_;
    bool open_ = true;
};

class PostgresLoad : public TableLoad {
public:
    explicit PostgresLoad(PostgresConnection& connection)
        : connection_(connection), transaction_(connection, action()) {}
    ~PostgresLoad() override {
        if (table_)
            connection_.abortCopy();
    }
    void beginTable(const TableSchema& table) override {
        finishTable();
        connection_.run("COPY " + quoted(table.name) + " (" + fieldList(table, allFields(table)) + ") FROM STDIN", {},
                        action());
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
            connection_.run("ANALYZE " + quoted(table->name), {}, action());
        transaction_.commit();
    }

private:
    static QString action() { return QStringLiteral("menyalin data"); }
    void flush() {
        connection_.putCopyData(buffer_, action());
        buffer_.clear();
    }
    void finishTable() {
        if (!table_)
            return;
        if (!buffer_.isEmpty())
            flush();
        table_ = nullptr;
        connection_.endCopy(action());
    }

    PostgresConnection& connection_;
    ServerTransaction transaction_;
    const TableSchema* table_ = nullptr;
    std::vector<const TableSchema*> loaded_;
    QByteArray buffer_;
};
} // namespace

PostgresConnection::Result::~Result() {
    libpq().PQclear(result_);
}

PostgresConnection::Result::Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PostgresConnection::Result& PostgresConnection::Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        libpq().PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

int PostgresConnection::Result::rows() const {
    return result_ ? libpq().PQntuples(result_) : 0;
}

namespace {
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

// Connections that a closed window, a finished report or a finished read left behind, kept open a
// short while for the next one to the same server: logging in (SCRAM) costs more than most reads,
// and every report and window opens a connection of its own.
class IdleConnections {
public:
    static IdleConnections& instance() {
        static IdleConnections idle;
        return idle;
    }
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

    PGconn* take(const QByteArray& key) {
        std::vector<PGconn*> old;
        PGconn* found = nullptr;
        {
            const std::lock_guard lock(mutex_);
            closeOld(old);
            for (auto idle = idle_.begin(); idle != idle_.end(); ++idle) {
                if (idle->key == key) {
                    found = idle->conn;
                    idle_.erase(idle);
                    break;
                }
            }
        }
        for (PGconn* conn : old)
            libpq().PQfinish(conn);
        if (found && !stillOpen(found)) {
            libpq().PQfinish(found);
            found = nullptr;
        }
        return found;
    }
    void park(const QByteArray& key, PGconn* conn) {
        std::vector<PGconn*> old;
        {
            const std::lock_guard lock(mutex_);
            closeOld(old);
            if (idle_.size() >= maxIdle) {
                old.push_back(idle_.front().conn);
                idle_.erase(idle_.begin());
            }
            idle_.push_back({key, conn, ::getpid(), Clock::now()});
        }
        for (PGconn* oldConn : old)
            libpq().PQfinish(oldConn);
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Idle {
        QByteArray key;
        PGconn* conn;
        pid_t process;
        Clock::time_point since;
    };
    // A few: a window's record source, its thread's read and a report at once.
    static constexpr size_t maxIdle = 4;
    static constexpr std::chrono::seconds keptFor{60};

    IdleConnections() = default;
    ~IdleConnections() {
        for (const Idle& idle : idle_) {
            if (idle.process == ::getpid())
                libpq().PQfinish(idle.conn);
        }
    }
    void closeOld(std::vector<PGconn*>& old) {
        // A forked child forgets its parent's connections: closing one would end the parent's session.
        std::erase_if(idle_, [](const Idle& idle) { return idle.process != ::getpid(); });
        const Clock::time_point now = Clock::now();
        while (!idle_.empty() && now - idle_.front().since > keptFor) {
            old.push_back(idle_.front().conn);
            idle_.erase(idle_.begin());
        }
    }

    std::mutex mutex_;
    std::vector<Idle> idle_;
};
} // namespace

PostgresConnection::PostgresConnection(const DataSource& source) : Connection(source) {
    connect();
}

PostgresConnection::~PostgresConnection() {
    // A connection with nothing under way serves the next one to the same server.
    if (conn_ && !inTransaction_ && stillOpen(conn_)) {
        IdleConnections::instance().park(settingsKey_, conn_);
        conn_ = nullptr;
    }
    drop();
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
    if (PGconn* idle = IdleConnections::instance().take(settingsKey_)) {
        conn_ = idle;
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
    conn_ = libpq().PQconnectdbParams(keys, values, 1);
    if (!conn_)
        throw DataError(
            DataError::Kind::OutOfMemory,
            QStringLiteral("Memori komputer tidak cukup untuk tersambung ke %1.").arg(source().described()));
    if (libpq().PQstatus(conn_) != CONNECTION_OK)
        failConnecting();
    libpq().PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
}

void PostgresConnection::drop() {
    if (conn_)
        libpq().PQfinish(conn_);
    conn_ = nullptr;
}

void PostgresConnection::ensureConnected() {
    // A server that ended the session while it lay idle is noticed now, before a command is lost on it.
    if (conn_ && libpq().PQstatus(conn_) == CONNECTION_OK && !inTransaction_ && !stillOpen(conn_))
        drop();
    if (conn_ && libpq().PQstatus(conn_) == CONNECTION_OK)
        return;
    if (inTransaction_)
        lost(QStringLiteral("menyelesaikan transaksi"));
    connect();
}

void PostgresConnection::failConnecting() {
    const QString detail = QString::fromUtf8(libpq().PQerrorMessage(conn_)).simplified();
    const bool needsPassword = libpq().PQconnectionNeedsPassword(conn_) != 0;
    const bool usedPassword = libpq().PQconnectionUsedPassword(conn_) != 0;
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
    const QString detail = conn_ ? QString::fromUtf8(libpq().PQerrorMessage(conn_)).simplified() : QString();
    drop();
    const QString server = source().described();
    throw DataError(DataError::Kind::Unreachable,
                    QStringLiteral("Sambungan ke %1 terputus, sehingga gagal %2%3. Periksa bahwa server itu menyala "
                                   "dan jaringan tersambung, lalu coba lagi.")
                        .arg(server, action, detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
}

void PostgresConnection::waitForResult(const QString& action) {
    // The server ends a command at the command time-out; this waits a little longer for its answer.
    const int seconds = source().commandTimeoutSeconds + 2 + source().commandTimeoutSeconds / 10;
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    while (libpq().PQisBusy(conn_)) {
        pollfd socket{libpq().PQsocket(conn_), POLLIN, 0};
        const int ready = ::poll(&socket, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            drop();
            throw DataError(DataError::Kind::Unreachable,
                            QStringLiteral("%1 tidak menjawab dalam %2 detik, sehingga gagal %3. Periksa bahwa server "
                                           "itu menyala dan jaringan tersambung, lalu coba lagi.")
                                .arg(atStart(source().described()), QString::number(seconds), action));
        }
        if (ready < 0 || !libpq().PQconsumeInput(conn_))
            lost(action);
    }
}

PostgresConnection::Result PostgresConnection::run(const QByteArray& sql, const std::vector<const char*>& parameters,
                                                   const QString& action) {
    ensureConnected();
    if (!libpq().PQsendQueryParams(conn_, sql.constData(), int(parameters.size()), nullptr, parameters.data(), nullptr,
                                   nullptr, 0))
        lost(action);
    Result last;
    for (;;) {
        waitForResult(action);
        PGresult* next = libpq().PQgetResult(conn_);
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

void PostgresConnection::putCopyData(const QByteArray& data, const QString& action) {
    if (libpq().PQputCopyData(conn_, data.constData(), int(data.size())) != 1)
        lost(action);
}

void PostgresConnection::endCopy(const QString& action) {
    if (libpq().PQputCopyEnd(conn_, nullptr) != 1)
        lost(action);
    Result last;
    for (;;) {
        waitForResult(action);
        PGresult* next = libpq().PQgetResult(conn_);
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
    if (!conn_ || libpq().PQputCopyEnd(conn_, "dibatalkan") != 1)
        return;
    try {
        for (;;) {
            waitForResult(QStringLiteral("membatalkan penyalinan"));
            PGresult* next = libpq().PQgetResult(conn_);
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
    inTransaction_ = true;
}

void PostgresConnection::commit(const QString& action) {
    run("COMMIT", {}, action);
    inTransaction_ = false;
}

void PostgresConnection::rollback() {
    try {
        if (conn_ && libpq().PQstatus(conn_) == CONNECTION_OK)
            run("ROLLBACK", {}, QStringLiteral("membatalkan transaksi"));
    } catch (const DataError&) {
        // A broken connection takes its transaction with it.
    }
    inTransaction_ = false;
}

void PostgresConnection::failCommand(const PGresult* result, const QString& action) {
    if (!conn_ || libpq().PQstatus(conn_) != CONNECTION_OK)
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

void PostgresConnection::createTables() {
    const QString action = QStringLiteral("membuat tabel");
    ServerTransaction transaction(*this, action);
    for (const TableSchema* table : Schema::tables()) {
        const QByteArray name = quoted(table->name);
        const Result found = run("SELECT to_regclass($1) IS NOT NULL", {name.constData()}, action);
        if (qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") == 0) {
            throw DataError(DataError::Kind::Other, QStringLiteral("Tabel %1 sudah ada di %2; tidak ada yang diubah.")
                                                        .arg(QLatin1String(table->name), source().described()));
        }
        run(createSql(*table), {}, action);
    }
    createCertificateRegister(action);
    prepareIndexes();
    transaction.commit();
}

void PostgresConnection::createCertificateRegister(const QString& action) {
    run(createSql(Schema::tsertifikat()), {}, action);
    // The numbers are unique in the database itself, whatever program writes the register.
    run(R"(CREATE UNIQUE INDEX "Tsertifikat_Nomor" ON "Tsertifikat" ("Nomor"))", {}, action);
    run(R"(CREATE UNIQUE INDEX "Tsertifikat_Urut" ON "Tsertifikat" ("Urut"))", {}, action);
    run(R"(CREATE INDEX "Tsertifikat_NIP" ON "Tsertifikat" ("NIP"))", {}, action);
}

bool PostgresConnection::hasCertificateRegister() {
    // Once there, the register stays; until then every write of a result asks again, as another
    // program may make it meanwhile.
    if (!registerSeen_) {
        const Result found = run("SELECT to_regclass('\"Tsertifikat\"') IS NOT NULL", {},
                                 QStringLiteral("memeriksa register sertifikat"));
        registerSeen_ = qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") == 0;
    }
    return registerSeen_;
}

void PostgresConnection::prepareCertificateRegister() {
    const QString action = QStringLiteral("membuat register sertifikat");
    if (hasCertificateRegister())
        return;
    ServerTransaction transaction(*this, action);
    // Two programs making it at once: the second waits here, then finds it made.
    run("SELECT pg_advisory_xact_lock(7340026)", {}, action);
    const Result found = run("SELECT to_regclass('\"Tsertifikat\"') IS NOT NULL", {}, action);
    if (qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") != 0)
        createCertificateRegister(action);
    transaction.commit();
    registerSeen_ = true;
}

namespace {
// The register's fields that copy a result, each not distinct from the next parameters.
QByteArray sameCopy(const StoredValues& copied, Parameters& parameters) {
    QByteArray sql;
    const TableSchema& table = Schema::tsertifikat();
    for (size_t i = 0; i < copied.size(); ++i) {
        const FieldSchema& field = table.fields[size_t(CertificateRegister::copiedFields()[i])];
        parameters.add(field.kind, copied[i]);
        sql += (sql.isEmpty() ? "" : " AND ") + quoted(field.name) + " IS NOT DISTINCT FROM $" +
               QByteArray::number(parameters.pointers().size()) +
               (field.kind == FieldKind::Date ? "::timestamp" : "::text");
    }
    return sql;
}

// The register's steps of an issue, inside the transaction the issue holds.
class ServerRegister : public CertificateRegister::Store {
public:
    explicit ServerRegister(PostgresConnection& connection) : connection_(connection) {}

    qint64 lastSerial() override {
        const PostgresConnection::Result last =
            connection_.run(R"(SELECT max("Urut") FROM "Tsertifikat")", {}, action_);
        return libpq().PQgetisnull(last.get(), 0, 0)
                   ? 0
                   : CertificateRegister::serialOf(libpq().PQgetvalue(last.get(), 0, 0));
    }
    bool result(RecordId id, StoredValues& values) override {
        const TableSchema& table = Schema::tspp();
        const QByteArray key = QByteArray::number(id);
        const PostgresConnection::Result found =
            connection_.run("SELECT " + fieldList(table, allFields(table)) + " FROM " + quoted(table.name) + " WHERE " +
                                identityColumn + " = $1",
                            {key.constData()}, action_);
        if (found.rows() != 1)
            return false;
        values = valuesOf(found.get(), table, 0);
        return true;
    }
    RecordId validCertificate(const StoredValues& copied) override {
        Parameters parameters;
        const QByteArray same = sameCopy(copied, parameters);
        const PostgresConnection::Result found =
            connection_.run("SELECT " + QByteArray(identityColumn) + R"( FROM "Tsertifikat" WHERE )" + same +
                                R"( AND NOT "Dicabut" ORDER BY )" + identityColumn + " LIMIT 1",
                            parameters.pointers(), action_);
        if (found.rows() != 1)
            return 0;
        return recordId(libpq().PQgetvalue(found.get(), 0, 0));
    }
    RecordId insert(const StoredValues& values) override {
        const TableSchema& table = Schema::tsertifikat();
        QByteArray placeholders;
        for (int i = 1; i <= table.fieldCount(); ++i)
            placeholders += (i > 1 ? ", $" : "$") + QByteArray::number(i);
        Parameters parameters;
        parameters.addAll(table, values);
        const PostgresConnection::Result stored =
            connection_.run(R"(INSERT INTO "Tsertifikat" ()" + fieldList(table, allFields(table)) + ") VALUES (" +
                                placeholders + ") RETURNING " + identityColumn,
                            parameters.pointers(), action_);
        return recordId(libpq().PQgetvalue(stored.get(), 0, 0));
    }
    void revokeEarlier(RecordId result, const QByteArray& nip, const QDate& day) override {
        const QByteArray date = FieldText::storedDate(day).toUtf8();
        const QByteArray why = CertificateRegister::differsReason.toUtf8();
        const QByteArray key = QByteArray::number(result);
        connection_.run(R"(UPDATE "Tsertifikat" SET "Dicabut" = true, "Tanggal_Dicabut" = $1, "Alasan_Dicabut" = $2 )"
                        R"(WHERE "Hasil" = $3 AND "NIP" = $4 AND NOT "Dicabut")",
                        {date.constData(), why.constData(), key.constData(), nip.constData()}, action_);
    }

private:
    PostgresConnection& connection_;
    const QString action_ = QStringLiteral("menerbitkan sertifikat");
};
} // namespace

std::vector<CertificateRegister::Issued>
PostgresConnection::issueCertificates(const std::vector<RecordId>& results, const CertificateRegister::Issue& issue) {
    const QString action = QStringLiteral("menerbitkan sertifikat");
    requireTable(Schema::tsertifikat());
    ServerTransaction transaction(*this, action);
    // One issue at a time across the office: each running number is taken once.
    run(R"(LOCK TABLE "Tsertifikat" IN SHARE ROW EXCLUSIVE MODE)", {}, action);
    ServerRegister store(*this);
    std::vector<CertificateRegister::Issued> issued = CertificateRegister::issue(store, results, issue);
    transaction.commit();
    return issued;
}

void PostgresConnection::requireTable(const TableSchema& table) {
    const QByteArray name = quoted(table.name);
    const Result columns = run("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
                               "AND NOT attisdropped ORDER BY attnum",
                               {name.constData()}, QStringLiteral("memeriksa tabel %1").arg(QLatin1String(table.name)));
    QStringList found;
    for (int row = 0; row < columns.rows(); ++row)
        found << QString::fromUtf8(libpq().PQgetvalue(columns.get(), row, 0));
    if (found.isEmpty())
        throw missingTable(table);
    const QStringList expected = table.fieldNames() << QLatin1String(identityColumn);
    if (found != expected)
        throw wrongFields(QLatin1String(table.name), expected, found);
}

qint64 PostgresConnection::count(const TableRead& read) {
    Parameters parameters;
    SqlWhere where(read.table, parameters);
    const QByteArray sql = "SELECT count(*) FROM " + quoted(read.table.name) + " WHERE " + where.of(read);
    const Result count =
        run(sql, parameters.pointers(), QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    return QByteArray(libpq().PQgetvalue(count.get(), 0, 0)).toLongLong();
}

ReadExtent PostgresConnection::extent(const TableRead& read) {
    // One statement, so both figures come from one snapshot.
    Parameters parameters;
    SqlWhere where(read.table, parameters);
    const QByteArray table = quoted(read.table.name);
    const QByteArray sql = "SELECT (SELECT max(" + QByteArray(identityColumn) + ") FROM " + table +
                           "), (SELECT count(*) FROM " + table + " WHERE " + where.of(read) + ")";
    const Result figures =
        run(sql, parameters.pointers(), QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    ReadExtent extent;
    if (!libpq().PQgetisnull(figures.get(), 0, 0))
        extent.last = recordId(libpq().PQgetvalue(figures.get(), 0, 0));
    extent.count = QByteArray(libpq().PQgetvalue(figures.get(), 0, 1)).toLongLong();
    return extent;
}

void PostgresConnection::prepareIndexes() {
    const QString action = QStringLiteral("membuat indeks");
    for (const Schema::IndexSchema& index : Schema::indexes()) {
        const QByteArray name = quoted(index.name);
        const Result found = run("SELECT to_regclass($1) IS NOT NULL", {name.constData()}, action);
        if (qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") == 0)
            continue;
        try {
            run("CREATE INDEX IF NOT EXISTS " + name + " ON " + quoted(index.table->name) + " (" +
                    quoted(index.table->fields[static_cast<size_t>(index.field)].name) + " COLLATE \"C\")",
                {}, action);
        } catch (const DataError& error) {
            // A user without the right to make an index works without it; a server that is gone is told.
            if (error.kind() == DataError::Kind::Unreachable || inTransaction_)
                throw;
        }
    }
}

void PostgresConnection::read(const TableRead& read, const RowHandler& handle) {
    const QString action = QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name));
    Parameters parameters;
    SqlWhere where(read.table, parameters);
    QByteArray select = "SELECT " + QByteArray(identityColumn);
    if (!read.fields.empty())
        select += ", " + fieldList(read.table, read.fields);
    select += " FROM " + quoted(read.table.name) + " WHERE " + where.of(read) + " ORDER BY " + identityColumn;
    if (read.limit >= 0)
        select += " LIMIT " + where.value(QByteArray::number(read.limit));
    if (read.skip > 0)
        select += " OFFSET " + where.value(QByteArray::number(read.skip));
    const std::vector<FieldKind> kinds = kindsOf(read.table, read.fields);
    if (read.limit >= 0 && read.limit <= fetchSize) {
        // A page of records in one exchange with the server.
        const Result records = run(select, parameters.pointers(), action);
        ResultRow row(records.get(), kinds, 1);
        for (row.row = 0; row.row < records.rows(); ++row.row)
            handle(recordId(libpq().PQgetvalue(records.get(), row.row, 0)), row);
        return;
    }
    ServerTransaction transaction(*this, action);
    run("DECLARE diklat_read NO SCROLL CURSOR FOR " + select, parameters.pointers(), action);
    // The first batch is small: a window shows its first records as soon as they come.
    int batchSize = firstFetchSize;
    for (;;) {
        const Result batch = run("FETCH FORWARD " + QByteArray::number(batchSize) + " FROM diklat_read", {}, action);
        batchSize = fetchSize;
        if (batch.rows() == 0)
            break;
        ResultRow row(batch.get(), kinds, 1);
        for (row.row = 0; row.row < batch.rows(); ++row.row)
            handle(recordId(libpq().PQgetvalue(batch.get(), row.row, 0)), row);
    }
    transaction.commit();
}

void PostgresConnection::readRecords(const TableSchema& table, const std::vector<int>& fields,
                                     const std::vector<RecordId>& ids, const RowHandler& handle) {
    QByteArray list = "{";
    for (const RecordId id : ids)
        list += (list.size() > 1 ? "," : "") + QByteArray::number(id);
    list += "}";
    QByteArray sql = "SELECT " + QByteArray(identityColumn);
    if (!fields.empty())
        sql += ", " + fieldList(table, fields);
    sql +=
        " FROM " + quoted(table.name) + " WHERE " + identityColumn + " = ANY($1::bigint[]) ORDER BY " + identityColumn;
    const Result records =
        run(sql, {list.constData()}, QStringLiteral("membaca tabel %1").arg(QLatin1String(table.name)));
    ResultRow row(records.get(), kindsOf(table, fields), 1);
    for (row.row = 0; row.row < records.rows(); ++row.row)
        handle(recordId(libpq().PQgetvalue(records.get(), row.row, 0)), row);
}

namespace {
// `write` (an update or delete of a Tspp record, RETURNING) made to revoke the record's certificate
// with it; its parameters go on in `parameters`.
QByteArray revokingWith(PostgresConnection& connection, const TableSchema& table, const StoredValues& before,
                        const QByteArray& write, const QString& reason, Parameters& parameters) {
    if (&table != &Schema::tspp() || !connection.hasCertificateRegister())
        return write;
    // One statement: the certificates that copied the result as it stood are revoked only when the
    // write went through, and with it.
    parameters.add(FieldText::storedDate(QDate::currentDate()).toUtf8());
    const QByteArray day = "$" + QByteArray::number(parameters.pointers().size());
    parameters.add(reason.toUtf8());
    const QByteArray why = "$" + QByteArray::number(parameters.pointers().size());
    const QByteArray same = sameCopy(CertificateRegister::copiedValues(before), parameters);
    return "WITH written AS (" + write + R"(), revoked AS (UPDATE "Tsertifikat" SET "Dicabut" = true, )" +
           R"("Tanggal_Dicabut" = )" + day + R"(::timestamp, "Alasan_Dicabut" = )" + why + " WHERE " + same +
           R"( AND NOT "Dicabut" AND EXISTS (SELECT 1 FROM written)) SELECT * FROM written)";
}
} // namespace

StoredRecord PostgresConnection::insert(const TableSchema& table, const StoredValues& values) {
    const QByteArray fields = fieldList(table, allFields(table));
    QByteArray placeholders;
    for (int i = 1; i <= table.fieldCount(); ++i)
        placeholders += (i > 1 ? ", $" : "$") + QByteArray::number(i);
    Parameters parameters;
    parameters.addAll(table, values);
    const Result stored = run("INSERT INTO " + quoted(table.name) + " (" + fields + ") VALUES (" + placeholders +
                                  ") RETURNING " + identityColumn + ", " + fields,
                              parameters.pointers(), QStringLiteral("menyimpan data baru"));
    return {recordId(libpq().PQgetvalue(stored.get(), 0, 0)), valuesOf(stored.get(), table, 1)};
}

StoredValues PostgresConnection::update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                        const StoredValues& values) {
    // One statement: it writes only while the record still holds what the clerk saw, and it waits for
    // another clerk's lock at most the lock time-out.
    const int count = table.fieldCount();
    QByteArray assignments;
    QByteArray unchanged;
    for (int i = 0; i < count; ++i) {
        const QByteArray field = quoted(table.fields[i].name);
        assignments += (i > 0 ? ", " : "") + field + " = $" + QByteArray::number(i + 1);
        unchanged += " AND " + field + " IS NOT DISTINCT FROM $" + QByteArray::number(count + 2 + i);
    }
    Parameters parameters;
    parameters.addAll(table, values);
    parameters.add(QByteArray::number(id));
    parameters.addAll(table, expected);
    QByteArray sql = "UPDATE " + quoted(table.name) + " SET " + assignments + " WHERE " + identityColumn + " = $" +
                     QByteArray::number(count + 1) + unchanged + " RETURNING " + fieldList(table, allFields(table));
    if (values != expected)
        sql = revokingWith(*this, table, expected, sql, CertificateRegister::changedReason, parameters);
    const Result stored = run(sql, parameters.pointers(), QStringLiteral("mengubah data"));
    if (stored.rows() != 1)
        throw conflict();
    return valuesOf(stored.get(), table, 0);
}

void PostgresConnection::remove(const TableSchema& table, RecordId id, const StoredValues& expected) {
    QByteArray unchanged;
    for (int i = 0; i < table.fieldCount(); ++i)
        unchanged += " AND " + quoted(table.fields[i].name) + " IS NOT DISTINCT FROM $" + QByteArray::number(i + 2);
    Parameters parameters;
    parameters.add(QByteArray::number(id));
    parameters.addAll(table, expected);
    const QByteArray sql = revokingWith(*this, table, expected,
                                        "DELETE FROM " + quoted(table.name) + " WHERE " + identityColumn + " = $1" +
                                            unchanged + " RETURNING 1",
                                        CertificateRegister::deletedReason, parameters);
    const Result removed = run(sql, parameters.pointers(), QStringLiteral("menghapus data"));
    if (removed.rows() != 1)
        throw conflict();
}

std::unique_ptr<TableLoad> PostgresConnection::load() {
    return std::make_unique<PostgresLoad>(*this);
}
