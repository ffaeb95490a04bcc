#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

struct pg_conn;

// The PostgreSQL server the tests use, named by the environment variable DIKLAT_TEST_POSTGRESQL (a
// libpq URI; the password, if any, comes from libpq's own password file). scripts/with-postgres
// starts a throwaway one and sets it. Without one the cases on the server are skipped with the
// reason, except in CI (CI set), where they fail: there must be one.
namespace TestServer {
QString uri();
bool available();
bool required();
// Stops or starts the server through DIKLAT_TEST_POSTGRESQL_CONTROL; false when that cannot be done.
bool control(const QString& command);
} // namespace TestServer

// Skips, or in CI fails, the current case when it needs the server and there is none.
#define DIKLAT_NEED_SERVER_FOR(isServer)                                                                               \
    do {                                                                                                               \
        if ((isServer) && !TestServer::available()) {                                                                  \
            if (TestServer::required())                                                                                \
                QFAIL("CI needs a PostgreSQL test server: DIKLAT_TEST_POSTGRESQL is not set");                         \
            QSKIP("no PostgreSQL test server: set DIKLAT_TEST_POSTGRESQL (scripts/with-postgres does)");               \
        }                                                                                                              \
    } while (false)

// A plain libpq connection of the test's own, for fixture rows and checks from outside the code
// under test. Parameters are $1, $2, ... as text; a null QVariant is NULL, a bool true or false.
class ServerSession {
public:
    explicit ServerSession(const QString& uri);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // Runs one statement; throws std::runtime_error with the server's message when it fails.
    void exec(const QString& sql, const QVariantList& values = {});
    // The rows of a query as text, "<NULL>" for NULL.
    QList<QStringList> query(const QString& sql, const QVariantList& values = {});

private:
    pg_conn* conn_ = nullptr;
};
