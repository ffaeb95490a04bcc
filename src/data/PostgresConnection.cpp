#include "PostgresConnection.h"

#include "DataError.h"
#include "FieldText.h"
#include "LibPq.h"
#include "SqlBuilder.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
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

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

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

// BEGIN ... COMMIT around several commands; rolled back when left without commit().
class PostgresConnection::Transaction {
public:
    Transaction(PostgresConnection& connection, const QString& action) : connection_(connection), action_(action) {
        connection_.begin(action_);
    }
    ~Transaction() {
        if (open_)
            connection_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        connection_.commit(action_);
        open_ = false;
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
    void finishTable() {
        if (!table_)
            return;
        if (!buffer_.isEmpty())
            flush();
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
    if (!libpq().PQsendQueryParams(conn_, sql.constData(), int(parameters.size()), nullptr, parameters.data(), nullptr, nullptr,
                           0))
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

const SqlDialect& PostgresConnection::dialect() const {
    return postgresDialect;
}

PostgresConnection::Result PostgresConnection::run(const SqlStatement& statement, const QString& action) {
    const ServerParameters parameters(statement.parameters);
    return run(statement.sql, parameters.pointers(), action);
}

QStringList PostgresConnection::columnsOf(const TableSchema& table) {
    const QByteArray name = SqlBuilder::quoted(table.name);
    const Result columns = run("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
                               "AND NOT attisdropped ORDER BY attnum",
                               {name.constData()}, QStringLiteral("memeriksa tabel %1").arg(QLatin1String(table.name)));
    QStringList found;
    for (int row = 0; row < columns.rows(); ++row)
        found << QString::fromUtf8(libpq().PQgetvalue(columns.get(), row, 0));
    return found;
}

QStringList PostgresConnection::hiddenColumns() const {
    return {QLatin1String(identityColumn)};
}

bool PostgresConnection::hasIndex(const char* name) {
    const QByteArray quoted = SqlBuilder::quoted(name);
    const Result found =
        run("SELECT to_regclass($1) IS NOT NULL", {quoted.constData()}, QStringLiteral("memeriksa indeks"));
    return qstrcmp(libpq().PQgetvalue(found.get(), 0, 0), "t") == 0;
}

int PostgresConnection::storedSchemaVersion() {
    const QString action = QStringLiteral("membaca versi susunan basis data");
    if (!hasIndex(versionTable))
        return 0;
    const Result version = run("SELECT max(version) FROM " + QByteArray(versionTable), {}, action);
    return libpq().PQgetisnull(version.get(), 0, 0) ? 0 : QByteArray(libpq().PQgetvalue(version.get(), 0, 0)).toInt();
}

void PostgresConnection::setSchemaVersion(int version) {
    const QString action = QStringLiteral("mencatat versi susunan basis data");
    run("CREATE TABLE IF NOT EXISTS " + QByteArray(versionTable) + " (version integer NOT NULL)", {}, action);
    run("DELETE FROM " + QByteArray(versionTable), {}, action);
    const QByteArray number = QByteArray::number(version);
    run("INSERT INTO " + QByteArray(versionTable) + " (version) VALUES ($1)", {number.constData()}, action);
}

void PostgresConnection::execute(const QByteArray& sql) {
    run(sql, {}, QStringLiteral("memperbarui susunan basis data"));
}

void PostgresConnection::inWriteTransaction(const std::function<void()>& work) {
    Transaction transaction(*this, QStringLiteral("memperbarui susunan basis data"));
    work();
    transaction.commit();
}

qint64 PostgresConnection::count(const TableRead& read) {
    const Result count = run(SqlBuilder(postgresDialect).count(read),
                             QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    return QByteArray(libpq().PQgetvalue(count.get(), 0, 0)).toLongLong();
}

ReadExtent PostgresConnection::extent(const TableRead& read) {
    // One statement, so both figures come from one snapshot.
    const Result figures = run(SqlBuilder(postgresDialect).extent(read),
                               QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name)));
    ReadExtent extent;
    if (!libpq().PQgetisnull(figures.get(), 0, 0))
        extent.last = recordId(libpq().PQgetvalue(figures.get(), 0, 0));
    extent.count = QByteArray(libpq().PQgetvalue(figures.get(), 0, 1)).toLongLong();
    return extent;
}

void PostgresConnection::read(const TableRead& read, const RowHandler& handle) {
    const QString action = QStringLiteral("membaca tabel %1").arg(QLatin1String(read.table.name));
    const SqlStatement select = SqlBuilder(postgresDialect).select(read);
    const std::vector<FieldKind> kinds = kindsOf(read.table, read.fields);
    if (read.limit >= 0 && read.limit <= fetchSize) {
        // A page of records in one exchange with the server.
        const Result records = run(select, action);
        ResultRow row(records.get(), kinds, 1);
        for (row.row = 0; row.row < records.rows(); ++row.row)
            handle(recordId(libpq().PQgetvalue(records.get(), row.row, 0)), row);
        return;
    }
    Transaction transaction(*this, action);
    run({"DECLARE diklat_read NO SCROLL CURSOR FOR " + select.sql, select.parameters}, action);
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
    const Result records = run(SqlBuilder(postgresDialect).selectRecords(table, fields, ids),
                               QStringLiteral("membaca tabel %1").arg(QLatin1String(table.name)));
    ResultRow row(records.get(), kindsOf(table, fields), 1);
    for (row.row = 0; row.row < records.rows(); ++row.row)
        handle(recordId(libpq().PQgetvalue(records.get(), row.row, 0)), row);
}

PostgresConnection::Result PostgresConnection::write(const SqlStatement& statement, const QString& action) {
    // Every write of a record is this one statement, its own transaction: it writes only while the
    // record still holds what the clerk saw, and waits for another clerk's lock at most the lock
    // time-out. A statement that must go with each write joins it here.
    return run(statement, action);
}

StoredRecord PostgresConnection::insert(const TableSchema& table, const StoredValues& values) {
    const Result stored =
        write(SqlBuilder(postgresDialect).insert(table, values), QStringLiteral("menyimpan data baru"));
    return {recordId(libpq().PQgetvalue(stored.get(), 0, 0)), valuesOf(stored.get(), table, 1)};
}

StoredValues PostgresConnection::update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                        const StoredValues& values) {
    const Result stored =
        write(SqlBuilder(postgresDialect).update(table, id, values, &expected), QStringLiteral("mengubah data"));
    if (stored.rows() != 1)
        throw conflict();
    return valuesOf(stored.get(), table, 0);
}

void PostgresConnection::remove(const TableSchema& table, RecordId id, const StoredValues& expected) {
    const Result removed =
        write(SqlBuilder(postgresDialect).remove(table, id, &expected), QStringLiteral("menghapus data"));
    if (removed.rows() != 1)
        throw conflict();
}

std::unique_ptr<TableLoad> PostgresConnection::load() {
    return std::make_unique<Load>(*this);
}
