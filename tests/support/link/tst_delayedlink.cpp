// The delayed link that the benchmarks of a distant server stand on: every byte passes unchanged and
// late by the link's delay in each direction, each client flight that the server answers counts as
// one round trip, and the program reaches its server through it with the normal data/server setting.
#include "DelayedLink.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QTest>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
constexpr auto oneWay = 20ms;
constexpr double roundTripMs = 2 * std::chrono::duration<double, std::milli>(oneWay).count();

// A server on a loopback port that answers one connection: it echoes every byte back, or, as a
// PostgreSQL server with TLS does, first answers an SSLRequest (8 bytes) with "S".
class EchoServer {
public:
    explicit EchoServer(bool acceptTls = false) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, acceptTls] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            char buffer[65536];
            if (acceptTls) {
                size_t got = 0;
                while (got < 8) {
                    const ssize_t n = ::recv(peer, buffer, 8 - got, 0);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                ::send(peer, "S", 1, MSG_NOSIGNAL);
            }
            for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) {
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t put = ::send(peer, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                    if (put <= 0)
                        break;
                    sent += put;
                }
            }
            ::close(peer);
        });
    }
    ~EchoServer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A client's plain socket to a loopback port.
class Client {
public:
    explicit Client(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(socket_); }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t put = ::send(socket_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += put;
        }
    }
    QByteArray receive(qsizetype size) {
        QByteArray bytes;
        char buffer[65536];
        while (bytes.size() < size) {
            const ssize_t got =
                ::recv(socket_, buffer, size_t(std::min<qsizetype>(size - bytes.size(), sizeof buffer)), 0);
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
        return bytes;
    }
    void endSending() { ::shutdown(socket_, SHUT_WR); }

private:
    int socket_ = -1;
    bool connected_ = false;
};

QByteArray randomBytes(qsizetype size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

QStringList texts(const std::vector<DelayedLink::RoundTrip>& trips) {
    QStringList list;
    for (const DelayedLink::RoundTrip& trip : trips)
        list << QString::fromStdString(trip.describe());
    return list;
}

// A libpq connection of the test's own through an address; fails the test when it cannot connect.
struct PlainSession {
    explicit PlainSession(const QString& address) : conn(PQconnectdb(address.toUtf8().constData())) {}
    ~PlainSession() { PQfinish(conn); }
    bool ok() const { return PQstatus(conn) == CONNECTION_OK; }
    // Every value of a query's rows, one text.
    QByteArray values(const char* sql) const {
        PGresult* result = PQexec(conn, sql);
        QByteArray all;
        for (int row = 0; row < PQntuples(result); ++row) {
            for (int column = 0; column < PQnfields(result); ++column)
                all += QByteArray(PQgetvalue(result, row, column)) + '|';
            all += '\n';
        }
        PQclear(result);
        return all;
    }
    PGconn* conn;
};
} // namespace

class TestDelayedLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachExchangeIsLateByTheDelayBothWaysAndCountsOnce();
    void bulkBytesPassUnchangedBothWaysAtOnce();
    void aTlsSessionPassesUnreadAndStillCounts();
    void aPostgresqlSessionPassesWithItsStatementsNamed();
    void theProgramReachesItsServerThroughTheLinkByItsSetting();
    void aCutConnectionIsMadeAgainByTheProgram();
};

void TestDelayedLink::eachExchangeIsLateByTheDelayBothWaysAndCountsOnce() {
    EchoServer server;
    DelayedLink link("127.0.0.1", server.port(), oneWay);
    Client client(link.port());
    QVERIFY(client.connected());
    // The first exchange also waits for the TCP handshake the link stands for: one round trip more.
    for (int exchange = 0; exchange < 5; ++exchange) {
        const QByteArray ping = "ping " + QByteArray::number(exchange);
        QElapsedTimer timer;
        timer.start();
        client.send(ping);
        QCOMPARE(client.receive(ping.size()), ping);
        // Only the lower bound: a loaded machine may add to it, never take from it.
        QVERIFY2(msSince(timer) >= (exchange == 0 ? 2 : 1) * roundTripMs - 1,
                 qPrintable(QStringLiteral("exchange %1 took %2 ms").arg(exchange).arg(msSince(timer))));
    }
    const auto trips = link.takeRoundTrips();
    QCOMPARE(trips.size(), size_t(1 + 5));
    QCOMPARE(trips.front().sent, std::vector<std::string>{"TCP connect"});
    for (const auto& trip : trips)
        QCOMPARE(trip.connection, 1);
    QVERIFY(link.takeRoundTrips().empty());
    client.endSending();
    QCOMPARE(client.receive(1), QByteArray());
}

void TestDelayedLink::bulkBytesPassUnchangedBothWaysAtOnce() {
    // Bytes that are no protocol at all, sent while the answer streams back: the link must neither
    // stall nor reorder nor cut, and what it cannot read it only fails to name.
    EchoServer server;
    DelayedLink link("127.0.0.1", server.port(), oneWay);
    Client client(link.port());
    QVERIFY(client.connected());
    const QByteArray sent = randomBytes(24 << 20, 7);
    std::thread sender([&] {
        for (qsizetype at = 0; at < sent.size(); at += 100'003)
            client.send(sent.mid(at, 100'003));
        client.endSending();
    });
    const QByteArray back = client.receive(sent.size() + 1);
    sender.join();
    QCOMPARE(back.size(), sent.size());
    QVERIFY(back == sent);
}

void TestDelayedLink::aTlsSessionPassesUnreadAndStillCounts() {
    EchoServer server(true);
    DelayedLink link("127.0.0.1", server.port(), oneWay);
    Client client(link.port());
    QVERIFY(client.connected());
    const QByteArray sslRequest("\x00\x00\x00\x08\x04\xd2\x16\x2f", 8);
    client.send(sslRequest);
    QCOMPARE(client.receive(1), QByteArray("S"));
    // From here on the bytes are TLS records, which the link cannot read: what looks like protocol
    // in them must not be taken for it.
    const QByteArray lookalike = QByteArray("Q\x00\x00\x00\x0dSELECT 1\x00", 14);
    for (const QByteArray& record : {randomBytes(517, 1), lookalike, randomBytes(70'000, 2)}) {
        client.send(record);
        QCOMPARE(client.receive(record.size()), record);
    }
    QCOMPARE(texts(link.takeRoundTrips()),
             (QStringList{QStringLiteral("TCP connect → connected"), QStringLiteral("SSLRequest → TLS"),
                          QStringLiteral("encrypted → encrypted"), QStringLiteral("encrypted → encrypted"),
                          QStringLiteral("encrypted → encrypted")}));
    client.endSending();
}

void TestDelayedLink::aPostgresqlSessionPassesWithItsStatementsNamed() {
    DIKLAT_NEED_SERVER_FOR(true);
    DistantServer distant(oneWay);
    DelayedLink& link = distant.link();
    PlainSession session(distant.address());
    QVERIFY2(session.ok(), PQerrorMessage(session.conn));
    // libpq asks for TLS first (sslmode prefer); the test server has none, so the session is plain.
    const QStringList login = texts(link.takeRoundTrips());
    QCOMPARE(login.value(0), QStringLiteral("TCP connect → connected"));
    QCOMPARE(login.value(1), QStringLiteral("SSLRequest → SSL refused"));
    QVERIFY2(login.value(2).startsWith(QStringLiteral("startup → login: SASL")), qPrintable(login.join('\n')));
    QVERIFY2(login.last().contains(QStringLiteral("login ok")), qPrintable(login.join('\n')));

    // One statement, one round trip, its SQL and tag named; an error is named by its code.
    QCOMPARE(session.values("SELECT 1"), QByteArray("1|\n"));
    QCOMPARE(texts(link.takeRoundTrips()), QStringList{QStringLiteral("SELECT 1 → SELECT 1")});
    PQclear(PQexec(session.conn, "SELECT * FROM no_such_table_here"));
    QCOMPARE(texts(link.takeRoundTrips()),
             QStringList{QStringLiteral("SELECT * FROM no_such_table_here → error 42P01")});

    // Several megabytes of answer, read the same as straight from the server.
    const char* big = "SELECT i, repeat(md5(i::text), 8), E'tab\\there' || chr(10) FROM generate_series(1, 40000) i";
    const QByteArray through = session.values(big);
    QCOMPARE(link.takeRoundTrips().size(), size_t(1));
    PlainSession direct(distant.directAddress());
    QVERIFY(direct.ok());
    QVERIFY(through.size() > 10'000'000);
    QVERIFY(through == direct.values(big));

    // Pipeline mode: three statements sent at once, one round trip.
    QVERIFY(PQenterPipelineMode(session.conn));
    for (const char* sql : {"SELECT 2", "SELECT 3", "SELECT 4"})
        QVERIFY(PQsendQueryParams(session.conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
    QVERIFY(PQpipelineSync(session.conn));
    int results = 0;
    for (PGresult* result; results < 4;) {
        if (!(result = PQgetResult(session.conn)))
            continue;
        ++results;
        PQclear(result);
    }
    QCOMPARE(texts(link.takeRoundTrips()), QStringList{QStringLiteral("SELECT 2; SELECT 3; SELECT 4 → SELECT 1 ×3")});
}

void TestDelayedLink::theProgramReachesItsServerThroughTheLinkByItsSetting() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    data.insert(QStringLiteral("Tunit"), {{"U1", "Bagian Umum"}, {"U2", "Bagian SDM"}});
    DistantServer distant(oneWay);
    data.settings().setValue(Settings::Key::DataServer,
                             distant.link().address(data.settings().text(Settings::Key::DataServer)));
    RecordSource units(data.source(), Schema::tunit());
    units.waitUntilLoaded();
    QCOMPARE(units.recordCount(), 2);
    QCOMPARE(units.text(1), QStringLiteral("Bagian Umum"));
    distant.link().takeRoundTrips();

    QElapsedTimer timer;
    timer.start();
    appendRecord(units, {{0, QStringLiteral("U3")}, {1, QStringLiteral("Bagian Keuangan \u2014 \"Kas\"\ttab")}});
    QVERIFY(msSince(timer) >= roundTripMs - 1);
    // Two flights: the record in its transaction, then COMMIT (until that goes out, a save the
    // clerk gives up on is certainly not stored).
    const QStringList trips = texts(distant.link().takeRoundTrips());
    QCOMPARE(trips.size(), 2);
    QVERIFY2(trips[0].startsWith(QStringLiteral("BEGIN; ")) &&
                 trips[0].contains(QStringLiteral("INSERT INTO \"Tunit\"")),
             qPrintable(trips[0]));
    QVERIFY2(trips[0].endsWith(QStringLiteral("→ BEGIN, SELECT 1")), qPrintable(trips[0]));
    QCOMPARE(trips[1], QStringLiteral("COMMIT → COMMIT"));
    QCOMPARE(data.rows(QStringLiteral("Tunit")).last(),
             (QStringList{QStringLiteral("U3"), QStringLiteral("Bagian Keuangan \u2014 \"Kas\"\ttab")}));
}

void TestDelayedLink::aCutConnectionIsMadeAgainByTheProgram() {
    // The benchmarks cut the kept connections to time a window that must log in first.
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    data.insert(QStringLiteral("Tunit"), {{"U1", "Bagian Umum"}});
    DistantServer distant(oneWay);
    data.settings().setValue(Settings::Key::DataServer,
                             distant.link().address(data.settings().text(Settings::Key::DataServer)));
    const auto openAndClose = [&data] {
        RecordSource units(data.source(), Schema::tunit());
        units.waitUntilLoaded();
    };
    openAndClose();
    distant.link().takeRoundTrips();
    openAndClose();
    const QStringList kept = texts(distant.link().takeRoundTrips());
    QVERIFY2(!kept.join('\n').contains(QStringLiteral("TCP connect")), qPrintable(kept.join('\n')));

    distant.link().cutConnections();
    RecordSource units(data.source(), Schema::tunit());
    units.waitUntilLoaded();
    QCOMPARE(units.recordCount(), 1);
    const QStringList again = texts(distant.link().takeRoundTrips());
    QVERIFY2(again.join('\n').contains(QStringLiteral("TCP connect")), qPrintable(again.join('\n')));
    QVERIFY2(again.join('\n').contains(QStringLiteral("login ok")), qPrintable(again.join('\n')));
}

QTEST_GUILESS_MAIN(TestDelayedLink)
#include "tst_delayedlink.moc"
