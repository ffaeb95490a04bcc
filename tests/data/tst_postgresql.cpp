// What only a server can do to the program: refuse a password in its address, be down, refuse a
// login, or stop answering. Each fault is caused for real: a port nobody listens on, a socket that
// takes connections and never answers, a role the password file does not know, a server process
// that is stopped in the middle of a session.
#include "Connection.h"
#include "DataError.h"
#include "LoopbackPort.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
DataError failureOf(const DataSource& source) {
    try {
        RecordSource records(source, Schema::tunit());
    } catch (const DataError& error) {
        return error;
    }
    return DataError(DataError::Kind::Other, QStringLiteral("<opened>"));
}

// The test server's address for another user.
QString withUser(const QString& user) {
    QString uri = TestServer::uri();
    return uri.replace(QStringLiteral("://diklat@"), QStringLiteral("://%1@").arg(user));
}
} // namespace

class TestPostgresql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anAddressWithAPasswordIsRefusedUnread_data();
    void anAddressWithAPasswordIsRefusedUnread();
    void aServerThatIsDownIsNamedWithWhatToCheck();
    void aServerThatNeverAnswersIsGivenUpAtTheConnectTimeOut();
    void aRefusedLoginIsToldApart_data();
    void aRefusedLoginIsToldApart();
    void aCommandWithoutAnswerIsGivenUpAndTheNextOneConnectsAgain();
    void aClosedConnectionServesTheNextOneUnlessTheServerEndedIt();
    void aDeadIdleConnectionDoesNotHideTheLiveOneBehindIt_data();
    void aDeadIdleConnectionDoesNotHideTheLiveOneBehindIt();
    void aSaveTriedAgainWithItsKeyIsStoredOnce();
};

void TestPostgresql::anAddressWithAPasswordIsRefusedUnread_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("in the authority") << "postgresql://diklat:rahasia123@localhost:5432/diklat";
    QTest::newRow("as a parameter") << "postgresql://diklat@localhost/diklat?password=rahasia123";
    QTest::newRow("key and value") << "host=localhost user=diklat password=rahasia123";
}

void TestPostgresql::anAddressWithAPasswordIsRefusedUnread() {
    QFETCH(QString, address);
    const DataError error = failureOf(DataSource::server(address));
    QVERIFY2(error.text().contains(QStringLiteral("memuat kata sandi")) &&
                 error.text().contains(QStringLiteral("~/.pgpass")),
             qPrintable(error.text()));
    // The secret is neither shown nor repeated.
    QVERIFY(!error.text().contains(QStringLiteral("rahasia123")));
    QVERIFY_THROWS_EXCEPTION(DataError, Connection::check(DataSource::server(address)));
}

void TestPostgresql::aServerThatIsDownIsNamedWithWhatToCheck() {
    // A loopback port that was free a moment ago: nothing listens there.
    LoopbackPort probe;
    QVERIFY(probe.port() > 0);
    const int port = probe.port();
    probe.close();
    const QString address = QStringLiteral("postgresql://diklat@127.0.0.1:%1/diklat").arg(port);
    const DataError error = failureOf(DataSource::server(address));
    QCOMPARE(error.kind(), DataError::Kind::Unreachable);
    for (const QString& part :
         {address, QStringLiteral("tidak dapat dihubungi"), QStringLiteral("menyala"), QStringLiteral("data/server")})
        QVERIFY2(error.text().contains(part), qPrintable(error.text()));
}

void TestPostgresql::aServerThatNeverAnswersIsGivenUpAtTheConnectTimeOut() {
    // The kernel accepts the connection; nobody ever answers on it.
    LoopbackPort silent;
    QVERIFY(silent.port() > 0);
    DataSource source =
        DataSource::server(QStringLiteral("postgresql://diklat@127.0.0.1:%1/diklat").arg(silent.port()));
    source.connectTimeoutSeconds = 2;
    const DataError error = failureOf(source);
    QCOMPARE(error.kind(), DataError::Kind::Unreachable);
    QVERIFY2(error.text().contains(source.location), qPrintable(error.text()));
}

void TestPostgresql::aRefusedLoginIsToldApart_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("told");
    QTest::newRow("no password stored for the user") << "diklat_login"
                                                     << "postgres"
                                                     << ""
                                                     << "meminta kata sandi";
    QTest::newRow("a wrong password stored") << "diklat_login"
                                             << "postgres"
                                             << "salah"
                                             << "menolak login";
    QTest::newRow("no such database") << "diklat_login"
                                      << "diklat_tidak_ada"
                                      << "benar"
                                      << "menolak login";
}

void TestPostgresql::aRefusedLoginIsToldApart() {
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, stored);
    QFETCH(QString, told);
    DIKLAT_NEED_SERVER_FOR(true);
    ServerSession server(TestServer::uri());
    server.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'diklat_login') "
                               "THEN CREATE ROLE diklat_login LOGIN PASSWORD 'benar'; END IF; END $$"));
    // A password file of the case's own, as libpq reads one.
    QTemporaryDir dir;
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!stored.isEmpty())
            file.write(QStringLiteral("*:*:*:%1:%2\n").arg(user, stored).toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString address = withUser(user);
    address.replace(QRegularExpression(QStringLiteral("/[^/?]*$")), QLatin1Char('/') + database);
    address += QStringLiteral("?passfile=") + passfile;
    const DataError error = failureOf(DataSource::server(address));
    QCOMPARE(error.kind(), DataError::Kind::LoginRefused);
    QVERIFY2(error.text().contains(told) && error.text().contains(QStringLiteral("~/.pgpass")) &&
                 error.text().contains(QStringLiteral("Server postgresql://")),
             qPrintable(error.text()));
}

void TestPostgresql::aCommandWithoutAnswerIsGivenUpAndTheNextOneConnectsAgain() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}});
    DataSource source = data.source();
    const QString name = QStringLiteral("diklat_test_%1").arg(QCoreApplication::applicationPid());
    source.location += QStringLiteral("&application_name=") + name;
    source.commandTimeoutSeconds = 1;
    const std::unique_ptr<Connection> connection = Connection::open(source);
    QCOMPARE(connection->count(Schema::tunit()), 1);

    ServerSession server(TestServer::uri());
    const auto found =
        server.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = $1"), {name});
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 %2").arg(found.size()).arg(source.location)));
    const pid_t backend = found[0][0].toInt();
    if (::kill(backend, SIGSTOP) != 0)
        QSKIP("the server's process cannot be stopped from here");
    try {
        connection->count(Schema::tunit());
        ::kill(backend, SIGCONT);
        QFAIL("a command got an answer from a stopped server");
    } catch (const DataError& error) {
        ::kill(backend, SIGCONT);
        QCOMPARE(error.kind(), DataError::Kind::Unreachable);
        QVERIFY2(error.text().contains(QStringLiteral("tidak menjawab")), qPrintable(error.text()));
    }
    QCOMPARE(connection->count(Schema::tunit()), 1);
}

void TestPostgresql::aClosedConnectionServesTheNextOneUnlessTheServerEndedIt() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}});
    DataSource source = data.source();
    const QString name = QStringLiteral("diklat_idle_%1").arg(QCoreApplication::applicationPid());
    source.location += QStringLiteral("&application_name=") + name;
    ServerSession server(TestServer::uri());
    const auto sessions = [&server, &name] {
        return server.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = $1"), {name});
    };

    // One after the other, the connections are one session on the server.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Connection::open(source)->count(Schema::tunit()), 1);
    const auto parked = sessions();
    QCOMPARE(parked.size(), 1);

    // A session the server ended while it lay idle is not handed out: the next connection logs in anew.
    server.exec(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {parked[0][0]});
    QTRY_COMPARE(sessions().size(), 0);
    const std::unique_ptr<Connection> again = Connection::open(source);
    QCOMPARE(again->count(Schema::tunit()), 1);
    QCOMPARE(sessions().size(), 1);
    QVERIFY(sessions()[0][0] != parked[0][0]);
}

void TestPostgresql::aDeadIdleConnectionDoesNotHideTheLiveOneBehindIt_data() {
    // Whichever of the two the pool looks at first is the one the server ended, in one of the rows.
    QTest::addColumn<int>("ended");
    QTest::newRow("the first session") << 0;
    QTest::newRow("the second session") << 1;
}

void TestPostgresql::aDeadIdleConnectionDoesNotHideTheLiveOneBehindIt() {
    QFETCH(int, ended);
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    DataSource source = data.source();
    const QString name = QStringLiteral("diklat_kept_%1_%2").arg(QCoreApplication::applicationPid()).arg(ended);
    source.location += QStringLiteral("&application_name=") + name;
    ServerSession server(TestServer::uri());
    const auto sessions = [&server, &name] {
        return server.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = $1 ORDER BY pid"),
                            {name});
    };
    {
        // Two at once, then both left idle.
        const std::unique_ptr<Connection> one = Connection::open(source);
        const std::unique_ptr<Connection> two = Connection::open(source);
        QCOMPARE(one->count(Schema::tunit()) + two->count(Schema::tunit()), 0);
    }
    const auto kept = sessions();
    QCOMPARE(kept.size(), 2);
    // The server ends one of them: the other still serves, without a login.
    server.exec(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {kept[ended][0]});
    QTRY_COMPARE(sessions().size(), 1);
    const std::unique_ptr<Connection> again = Connection::open(source);
    QCOMPARE(again->count(Schema::tunit()), 0);
    QCOMPARE(sessions(), (QList<QStringList>{kept[1 - ended]}));
}

void TestPostgresql::aSaveTriedAgainWithItsKeyIsStoredOnce() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const StoredValues unit{StoredValue::text("U9"), StoredValue::text("Baru")};
    const SaveKey key = "0b5f3c1e-7a52-4c1f-9d0e-5f0c2b8e6a11";
    const StoredRecord first = connection->insert(Schema::tunit(), unit, key);
    const StoredRecord again = connection->insert(Schema::tunit(), unit, key);
    QVERIFY(!first.storedBefore && again.storedBefore);
    QCOMPARE(again.id, first.id);
    QCOMPARE(again.values, unit);
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"U9", "Baru"}}));

    // Asked afterwards: stored; not stored once the session that ran it is gone; unknown while it lives.
    const SaveOutcome stored = connection->outcomeOf(Schema::tunit(), key, 0);
    QCOMPARE(int(stored.state), int(SaveOutcome::State::Stored));
    QCOMPARE(stored.record.id, first.id);
    const SaveKey other = "7d2a9e40-1b6c-4f3a-8e21-c4d5e6f70819";
    QCOMPARE(int(connection->outcomeOf(Schema::tunit(), other, 0).state), int(SaveOutcome::State::NotStored));
    ServerSession living(TestServer::uri());
    const qint64 session = living.query(QStringLiteral("SELECT pg_backend_pid()")).value(0).value(0).toLongLong();
    QCOMPARE(int(connection->outcomeOf(Schema::tunit(), other, session).state), int(SaveOutcome::State::Unknown));

    // A text the server cannot hold is refused whole, naming its field, rather than cut at the NUL.
    try {
        connection->insert(Schema::tunit(), {StoredValue::text("U10"), StoredValue::text(QByteArray("Ani\0Budi", 8))},
                           other);
        QFAIL("a NUL was stored");
    } catch (const DataError& error) {
        QCOMPARE(int(error.kind()), int(DataError::Kind::NulInText));
        QCOMPARE(error.field(), 1);
        QVERIFY2(error.text().contains(QStringLiteral("Nama_Unit")), qPrintable(error.text()));
    }
    QCOMPARE(data.count(QStringLiteral("Tunit")), 1);
}

QTEST_GUILESS_MAIN(TestPostgresql)
#include "tst_postgresql.moc"
