/*
 * Finds the PostgreSQL test server through environment variables and talks to it over one libpq
 * connection per session object. Statements with and without rows take the same path: the values
 * become text parameters, the statement runs to its end, and a failure turns into an exception.
 * The connection is looked at before each statement, so that a session can outlive a restart of
 * the server.
 */
#include "TestServer.h"

#include <QProcess>
#include <libpq-fe.h>
#include <poll.h>
#include <stdexcept>
#include <vector>

namespace TestServer {
QString uri() {
    return qEnvironmentVariable("DIKLAT_TEST_POSTGRESQL");
}

bool available() {
    return !uri().isEmpty();
}

// CI=false counts as not being in CI; any other value, even an empty one, makes the server a must.
bool required() {
    return qEnvironmentVariableIsSet("CI") && qEnvironmentVariable("CI") != QLatin1String("false");
}

// Waits for the script to end. One that cannot start, crashes or exits with a code other than 0
// gives false.
bool control(const QString& command) {
    const QString script = qEnvironmentVariable("DIKLAT_TEST_POSTGRESQL_CONTROL");
    if (script.isEmpty())
        return false;
    return QProcess::execute(script, {command}) == 0;
}
} // namespace TestServer

namespace {
// Owns the texts that the pointers handed to libpq point into, so it must outlive the call that
// uses them.
struct Parameters {
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    explicit Parameters(const QVariantList& values) {
        texts.reserve(size_t(values.size()));
        for (const QVariant& value : values) {
            if (value.isNull()) {
                // An unused text keeps both lists in step: (NULL, true, 7) gives the texts "",
                // "true", "7" and the pointers null, "true", "7".
                texts.emplace_back();
            } else if (value.typeId() == QMetaType::Bool) {
                texts.emplace_back(value.toBool() ? "true" : "false");
            } else {
                texts.push_back(value.toString().toUtf8());
            }
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            pointers.push_back(values[i].isNull() ? nullptr : texts[size_t(i)].constData());
    }
};

void noNotices(void*, const char*) {}
} // namespace

ServerSession::ServerSession(const QString& uri) {
    conn_ = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn_) != CONNECTION_OK)
        throw std::runtime_error(std::string("test server: ") + PQerrorMessage(conn_));
    PQsetNoticeProcessor(conn_, noNotices, nullptr);
    exec(QStringLiteral("SET DateStyle = ISO, YMD"));
}

ServerSession::~ServerSession() {
    PQfinish(conn_);
}

void ServerSession::exec(const QString& sql, const QVariantList& values) {
    query(sql, values);
}

QList<QStringList> ServerSession::query(const QString& sql, const QVariantList& values) {
    // After a restart of the server (a test of its own) the session is made again.
    for (int reads = 0; reads < 4 && PQstatus(conn_) == CONNECTION_OK; ++reads) {
        // PQstatus tells only what libpq last saw, so waiting input is read first, without
        // blocking, for a closed connection to show.
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0 || !PQconsumeInput(conn_))
            break;
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        PQreset(conn_);
        // The reset starts a new server session, which has lost the date style set by the
        // constructor.
        exec(QStringLiteral("SET DateStyle = ISO, YMD"));
    }
    const Parameters parameters(values);
    PGresult* result = PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()), nullptr,
                                    parameters.pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The message belongs to the result, so it is copied before PQclear frees it.
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error("test server: " + message + " in " + sql.toStdString());
    }
    QList<QStringList> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList texts;
        for (int column = 0; column < PQnfields(result); ++column) {
            texts << (PQgetisnull(result, row, column) ? QStringLiteral("<NULL>")
                                                       : QString::fromUtf8(PQgetvalue(result, row, column)));
        }
        rows << texts;
    }
    PQclear(result);
    return rows;
}
