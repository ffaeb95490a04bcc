#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A TCP link on loopback in front of a server that holds every byte a fixed time in each direction,
// as the VPN of a branch office across a city does, for the tests and benchmarks of the program
// against a distant PostgreSQL server. A new connection also waits one round trip, for the TCP
// handshake the link would have cost. Bytes pass unchanged, TLS or not.
//
// It counts round trips: a round trip is one flight of the client's messages that the server
// answers (the client waits for the answer before it can go on). Messages the client sends while
// the server has not answered yet (libpq's pipeline mode, a COPY's data) belong to the same flight.
// While the session is not encrypted the link also reads the PostgreSQL protocol as it passes, to
// name what each round trip carried: the SQL of each query, the login steps, and the answer's
// command tags, rows and errors.
class DelayedLink {
public:
    struct RoundTrip {
        // The connection, numbered from 1 in the order the link accepted them.
        int connection = 0;
        // When the flight's first bytes reached the link, in ms since the link started.
        double startedMs = 0;
        // What the client sent: "TCP connect", "SSLRequest", "startup", "login", the SQL of each
        // query (Parse or simple Query), "COPY data", "encrypted" once TLS is on, ...
        std::vector<std::string> sent;
        // The server's answer: "SSL refused", "login: SASL", "BEGIN", "FETCH 200", "error 42P01", ...
        std::string answer;
        // What a reader of a breakdown needs: "sent → answer" on one line.
        std::string describe() const;
    };

    // Listens on a free loopback port and forwards each connection to serverHost:serverPort.
    // Throws std::runtime_error when it cannot listen.
    DelayedLink(const std::string& serverHost, int serverPort, std::chrono::microseconds oneWay);
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    int port() const;
    std::chrono::microseconds oneWay() const;

    // Milliseconds since the link started: the clock of RoundTrip::startedMs.
    double elapsedMs() const;
    // The round trips answered since the last call, in the order their answers came.
    std::vector<RoundTrip> takeRoundTrips();
    // How many connections are open through the link now.
    int openConnections() const;
    // Ends every connection through the link at once, as a server that ended its sessions would:
    // the next command of a kept connection then has to connect again. Returns once they are closed.
    void cutConnections();

    // The libpq URI `uri` with its host and port replaced by the link's.
    QString address(const QString& uri) const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

// Consecutive round trips with the same text, folded into one line with a count: the breakdown of
// an action, as a person reads it.
struct RoundTripLine {
    int connection = 0;
    int times = 0;
    std::string text;
};
std::vector<RoundTripLine> foldRoundTrips(const std::vector<DelayedLink::RoundTrip>& trips);

class QTemporaryDir;

// The server that DIKLAT_TEST_POSTGRESQL names (scripts/with-postgres starts one), reached through a
// delayed link: its address() is that of the server through the link. The password that libpq's
// password file (PGPASSFILE) holds for the server is given for the link's port too, through a copy
// of that file that PGPASSFILE names while this lives.
class DistantServer {
public:
    // Throws std::runtime_error when there is no test server or the link cannot listen.
    explicit DistantServer(std::chrono::microseconds oneWay);
    ~DistantServer();
    DistantServer(const DistantServer&) = delete;
    DistantServer& operator=(const DistantServer&) = delete;

    DelayedLink& link() { return *link_; }
    // The test server's URI (with what `query` adds, e.g. "options=...") through the link.
    QString address(const QString& query = {}) const;
    // The same, straight to the server.
    QString directAddress(const QString& query = {}) const;

private:
    std::unique_ptr<DelayedLink> link_;
    std::unique_ptr<QTemporaryDir> folder_;
    QByteArray oldPasswordFile_;
};
