/*
 * Relays TCP connections between a loopback port and a PostgreSQL server, holding bytes back for a
 * set delay in each direction, and names the round trips it sees. One thread runs Loop::run():
 * read() receives bytes, shows them to the connection's Session and queues them with a due time,
 * and write() sends them on once that time has come. Session cuts the traffic into messages and
 * files each flight of requests, with its answer, in Record. Callers reach the thread through
 * Record's mutex, the control mutex and a wake pipe. DistantServer puts such a link in front of
 * the test server and points PGPASSFILE at a password file that also covers the link's port.
 */
#include "DelayedLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Codes of the messages that, at the start of a session, come without a type byte.
constexpr uint32_t sslRequest = 80877103;
constexpr uint32_t gssRequest = 80877104;
constexpr uint32_t cancelRequest = 80877102;
// The most of a message's body kept to name it; the rest is counted and passed.
constexpr size_t keptBytes = 240;
// While this much waits in one direction, the link reads no more from its sender (the sender's
// TCP buffers fill and it waits, as on a real link).
constexpr size_t mostQueued = size_t(16) << 20;

// Needs four readable bytes. Each is widened before the shift, since a byte of 128 or more shifted
// by 24 would not fit a signed int.
uint32_t bigEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Text from `from` up to the next zero byte. Without one it is the rest of the body, as when a
// long message was cut at keptBytes.
std::string cString(const std::string& body, size_t from = 0) {
    const size_t end = body.find('\0', from);
    return body.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A statement as one short line: blanks folded, long ones cut with "...".
std::string oneLine(const std::string& sql) {
    std::string line;
    for (const char c : sql) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        // Skips blanks at the start and after a space already written, so a line break with its
        // indentation becomes one space.
        if (blank && (line.empty() || line.back() == ' '))
            continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    constexpr size_t longest = 160;
    // The dots count towards the limit: 157 bytes of the statement and 3 dots make 160.
    if (line.size() > longest)
        line = line.substr(0, longest - 3) + "...";
    return line;
}

// Splits one direction's bytes into protocol messages as they pass: a type byte (none for the first
// messages of a session), a length that counts itself, the body. Hands each message on with the
// first bytes of its body.
class MessageReader {
public:
    using Handler = std::function<void(char type, const std::string& body)>;
    // The handler is called from inside feed(), and the body it gets is a buffer the next message
    // reuses, so it must copy what it wants to keep.
    explicit MessageReader(Handler handler) : handler_(std::move(handler)) {}

    // The next message comes without a type byte.
    void expectUntyped() { untyped_ = true; }
    // The next byte is a one-byte answer of its own (to an SSLRequest or GSSENCRequest).
    void expectSingleByte() { singleByte_ = true; }
    // From here on the bytes are not the protocol (TLS, or something that is not PostgreSQL).
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    // Keeps its place between calls, so a message may be split at any byte over several reads, and
    // one read may hold several messages. The handler may call the expect methods or stop() on
    // this same reader while feed() is still running; the loop looks at the flags again on each
    // turn.
    void feed(const unsigned char* data, size_t size) {
        size_t at = 0;
        while (at < size && !stopped_) {
            // The lone byte is only looked for between messages, never in the middle of a header
            // or a body.
            if (singleByte_ && header_.empty() && left_ == 0) {
                singleByte_ = false;
                // '\x01' is this reader's own mark for the one-byte answer, and '\x02' below its
                // mark for a length that cannot be right; the handlers switch on both along with
                // the protocol's types.
                handler_('\x01', std::string(1, char(data[at++])));
                continue;
            }
            if (left_ == 0) {
                // The length is the last four bytes of the header in both forms; a typed message
                // has its type byte before them.
                const size_t headerSize = untyped_ ? 4 : 5;
                header_.push_back(data[at++]);
                if (header_.size() < headerSize)
                    continue;
                const uint32_t length = bigEndian(header_.data() + headerSize - 4);
                type_ = untyped_ ? '\0' : char(header_[0]);
                // Cleared before the handler runs, because the handler may ask for another untyped
                // message and that request must survive.
                untyped_ = false;
                header_.clear();
                // The length includes its own four bytes, so a smaller one means this is not the
                // protocol. Nothing after it can be split reliably, and the reader stops.
                if (length < 4) {
                    stopped_ = true;
                    handler_('\x02', {});
                    return;
                }
                // A length of 13, for example, leaves 9 bytes of body to come.
                left_ = length - 4;
                body_.clear();
                // A message without a body, such as Sync with length 4, is complete here. Zero in
                // left_ means "read a header" on the next turn, so it would otherwise never be
                // handed on.
                if (left_ == 0)
                    handler_(type_, body_);
                continue;
            }
            // The whole body is counted, but only its start is kept: a body of 1000 bytes arriving
            // as 600 and 400 keeps 240 of the first part and none of the second, and is handed on
            // when left_ reaches 0.
            const size_t take = std::min<size_t>(left_, size - at);
            if (body_.size() < keptBytes)
                body_.append(reinterpret_cast<const char*>(data + at), std::min(take, keptBytes - body_.size()));
            at += take;
            left_ -= take;
            if (left_ == 0)
                handler_(type_, body_);
        }
    }

private:
    Handler handler_;
    bool untyped_ = false;
    bool singleByte_ = false;
    bool stopped_ = false;
    // The header bytes collected so far; empty between messages and while a body is being read.
    std::vector<unsigned char> header_;
    char type_ = 0;
    // Bytes of the current body still to come; 0 between messages and inside a header.
    size_t left_ = 0;
    std::string body_;
};

// Adds an item to a list unless it repeats the last one, which then counts "×2", "×3", ...
void addFolded(std::vector<std::string>& items, std::vector<int>& counts, const std::string& item) {
    // The two lists run in parallel and must grow together. Only neighbours fold: A, A, B, A
    // becomes "A ×2", B, A.
    if (!items.empty() && items.back() == item) {
        ++counts.back();
        return;
    }
    items.push_back(item);
    counts.push_back(1);
}

// Adds an item unless the list ends with it already: bytes that cannot be read, once a flight.
void addOnce(std::vector<std::string>& items, std::vector<int>& counts, const std::string& item) {
    if (items.empty() || items.back() != item) {
        items.push_back(item);
        counts.push_back(1);
    }
}

std::vector<std::string> withCounts(const std::vector<std::string>& items, const std::vector<int>& counts) {
    std::vector<std::string> out;
    for (size_t i = 0; i < items.size(); ++i)
        out.push_back(counts[i] > 1 ? items[i] + " ×" + std::to_string(counts[i]) : items[i]);
    return out;
}
} // namespace

// Two requests answered together read as "BEGIN; SELECT 1 → BEGIN, SELECT 1".
std::string DelayedLink::RoundTrip::describe() const {
    std::string text;
    for (const std::string& item : sent)
        text += (text.empty() ? "" : "; ") + item;
    return text + " → " + (answer.empty() ? "(answer not read)" : answer);
}

std::vector<RoundTripLine> foldRoundTrips(const std::vector<DelayedLink::RoundTrip>& trips) {
    std::vector<RoundTripLine> lines;
    for (const DelayedLink::RoundTrip& trip : trips) {
        const std::string text = trip.describe();
        // Only neighbouring trips of the same connection with the same text fold, so a trip of
        // another connection in between starts a new line.
        if (!lines.empty() && lines.back().connection == trip.connection && lines.back().text == text) {
            ++lines.back().times;
            continue;
        }
        lines.push_back({trip.connection, 1, text});
    }
    return lines;
}

// The state behind a DelayedLink. The address, delay and descriptors are set before the thread
// starts and stay fixed while it runs. The pairs and their sessions belong to the thread alone;
// `control` guards stopping, cutRequested and openCount, and Record has a mutex of its own.
struct DelayedLink::Loop {
    // Everything the link knows of its round trips, shared between its thread and the callers.
    struct Record {
        std::mutex mutex;
        std::deque<RoundTrip> trips;
        size_t firstIndex = 0; // the index of trips.front() among all round trips so far
        size_t taken = 0;      // the round trips handed out so far
        Clock::time_point start = Clock::now();

        double msSince(Clock::time_point at) const {
            return std::chrono::duration<double, std::milli>(at - start).count();
        }
        // The returned index counts from the first trip of the link, so it stays valid when take()
        // drops older trips from the front.
        size_t add(RoundTrip trip) {
            const std::lock_guard lock(mutex);
            trips.push_back(std::move(trip));
            return firstIndex + trips.size() - 1;
        }
        void answer(size_t index, const std::string& text) {
            const std::lock_guard lock(mutex);
            // A trip that take() has already dropped gets no answer any more. Otherwise the text
            // replaces the earlier one, as the session passes its whole answer each time.
            if (index >= firstIndex)
                trips[index - firstIndex].answer = text;
        }
        std::vector<RoundTrip> take() {
            const std::lock_guard lock(mutex);
            std::vector<RoundTrip> out;
            // The trip kept back below was already handed out and is skipped. After three trips,
            // take() leaves firstIndex 2 and taken 3; the next trip gets index 3, and the next
            // call returns that one alone.
            for (size_t i = std::max(taken, firstIndex); i < firstIndex + trips.size(); ++i)
                out.push_back(trips[i - firstIndex]);
            taken = firstIndex + trips.size();
            // Keep the last one: its answer may still be coming in.
            while (trips.size() > 1) {
                trips.pop_front();
                ++firstIndex;
            }
            return out;
        }
    };

    // The protocol of one connection as it passes, and its current flight.
    class Session {
    public:
        // Both handlers capture this object's address, so a session must not be copied or moved;
        // Pair holds it by pointer.
        Session(int connection, Record& record)
            : connection_(connection), record_(record),
              client_([this](char type, const std::string& body) { clientMessage(type, body); }),
              server_([this](char type, const std::string& body) { serverMessage(type, body); }) {
            // A client opens with a startup message or a request such as SSLRequest, neither of
            // which has a type byte.
            client_.expectUntyped();
        }

        void fromClient(const unsigned char* data, size_t size, Clock::time_point at) {
            // A flight is everything the client sends until the server answers. Parse, Bind and
            // Sync arriving in three reads with no answer in between are one round trip; the first
            // client bytes after an answer open the next.
            if (flightAnswered_ || !flightOpen_) {
                flightOpen_ = true;
                flightAnswered_ = false;
                flightStart_ = at;
                sent_.clear();
                sentCounts_.clear();
            }
            // Asked before feed(), so this covers bytes arriving after the reader stopped. The
            // read in which it stops on a bad length is named by clientMessage().
            if (client_.stopped())
                addOnce(sent_, sentCounts_, encrypted_ ? "encrypted" : "unreadable");
            client_.feed(data, size);
        }
        void fromServer(const unsigned char* data, size_t size) {
            // The first bytes back close the flight and file it. This comes before feed(), because
            // the messages found there add their text to the trip at index_.
            if (flightOpen_ && !flightAnswered_) {
                flightAnswered_ = true;
                answers_.clear();
                answerCounts_.clear();
                RoundTrip trip;
                trip.connection = connection_;
                trip.startedMs = record_.msSince(flightStart_);
                trip.sent = withCounts(sent_, sentCounts_);
                index_ = record_.add(std::move(trip));
            }
            if (server_.stopped() && answers_.empty())
                addAnswer(encrypted_ ? "encrypted" : "unreadable");
            server_.feed(data, size);
        }

    private:
        // Builds the full answer again for every item, so the filed trip shows what has come so
        // far, for example "BEGIN, SELECT 1", while more is on its way.
        void addAnswer(const std::string& item) {
            addFolded(answers_, answerCounts_, item);
            if (!flightAnswered_)
                return;
            std::string text;
            for (const std::string& part : withCounts(answers_, answerCounts_))
                text += (text.empty() ? "" : ", ") + part;
            record_.answer(index_, text);
        }
        // Runs inside server_.feed(), whose loop then ends and leaves the rest of that buffer
        // unparsed. The bytes are still relayed; later flights are named "encrypted".
        void encryptedFromHere() {
            encrypted_ = true;
            client_.stop();
            server_.stop();
        }
        void clientMessage(char type, const std::string& body) {
            auto add = [this](const std::string& item) { addFolded(sent_, sentCounts_, item); };
            switch (type) {
            case '\0': {
                // The first four bytes of the body tell the untyped messages apart. A code that is
                // none of the three requests is taken as the protocol version of a startup
                // message.
                const uint32_t code =
                    body.size() >= 4 ? bigEndian(reinterpret_cast<const unsigned char*>(body.data())) : 0;
                if (code == sslRequest || code == gssRequest) {
                    add(code == sslRequest ? "SSLRequest" : "GSSENCRequest");
                    // The server answers this request with one bare byte, and the client then
                    // sends another untyped message. Both readers must know before those bytes
                    // arrive.
                    server_.expectSingleByte();
                    client_.expectUntyped();
                } else if (code == cancelRequest) {
                    add("CancelRequest");
                } else {
                    add("startup");
                }
                break;
            }
            case 'Q':
                add(oneLine(cString(body)));
                break;
            case 'P': {
                const std::string name = cString(body);
                // The body is the statement's name, a zero byte and the SQL; the +1 steps over the
                // zero. A named one shows as "prepare s1: SELECT 1", an unnamed one as the SQL
                // alone.
                const std::string sql = oneLine(cString(body, name.size() + 1));
                add(name.empty() ? sql : "prepare " + name + ": " + sql);
                break;
            }
            case 'B': {
                const std::string portal = cString(body);
                const std::string statement = cString(body, portal.size() + 1);
                // A prepared statement can be run again without a new Parse, so its Bind is what
                // names it. An unnamed statement is already shown by the SQL of its Parse.
                if (!statement.empty())
                    add("execute " + statement);
                break;
            }
            case 'p':
                add("login");
                break;
            case 'd':
                add("COPY data");
                break;
            case 'c':
                add("COPY end");
                break;
            case 'f':
                add("COPY failed");
                break;
            case 'X':
                add("terminate");
                break;
            case '\x02':
                add("unreadable");
                break;
            default:
                break; // Bind, Describe, Execute, Sync, Flush: parts of a statement named by its Parse.
            }
        }
        void serverMessage(char type, const std::string& body) {
            switch (type) {
            case '\x01':
                // S or G accepts the encryption asked for, and what follows can no longer be read
                // as messages.
                if (body == "S" || body == "G") {
                    addAnswer(body == "S" ? "TLS" : "GSS encryption");
                    encryptedFromHere();
                } else {
                    addAnswer(body == "N" ? "SSL refused" : "refused");
                }
                break;
            case 'R': {
                // A body too short for a code gets 99, which is not in the table below and so
                // shows as "login: method 99".
                const uint32_t code =
                    body.size() >= 4 ? bigEndian(reinterpret_cast<const unsigned char*>(body.data())) : 99;
                const std::map<uint32_t, std::string> names{
                    {0, "login ok"},     {3, "login: password"},       {5, "login: MD5"},
                    {10, "login: SASL"}, {11, "login: SASL continue"}, {12, "login: SASL final"}};
                const auto name = names.find(code);
                addAnswer(name != names.end() ? name->second : "login: method " + std::to_string(code));
                break;
            }
            case 'C':
                // The command tag, such as "SELECT 3"; equal tags in a row are folded by
                // addAnswer().
                addAnswer(cString(body));
                break;
            case 'E': {
                // Fields: a code byte and a text each; C is the SQLSTATE.
                std::string state = "?";
                // Each step passes the code byte, the text and its closing zero. With S"ERROR"
                // first, the text has 5 bytes and the next field starts at 7; if that is C"42P01",
                // the answer reads "error 42P01".
                for (size_t at = 0; at < body.size() && body[at] != '\0';) {
                    const std::string text = cString(body, at + 1);
                    if (body[at] == 'C')
                        state = text;
                    at += text.size() + 2;
                }
                addAnswer("error " + state);
                break;
            }
            case 'G':
                addAnswer("COPY in");
                break;
            case 'I':
                addAnswer("empty query");
                break;
            case '\x02':
                addAnswer("unreadable");
                break;
            default:
                break; // rows, descriptions, parameters, ready for query: the tags above say enough.
            }
        }

        int connection_;
        Record& record_;
        MessageReader client_;
        MessageReader server_;
        bool encrypted_ = false;
        // False only until the client's first bytes; after that flightAnswered_ alone tells
        // whether a new flight begins.
        bool flightOpen_ = false;
        bool flightAnswered_ = false;
        Clock::time_point flightStart_;
        std::vector<std::string> sent_;
        std::vector<int> sentCounts_;
        std::vector<std::string> answers_;
        std::vector<int> answerCounts_;
        // The current trip's index in Record, meaningful once flightAnswered_ is set.
        size_t index_ = 0;
    };

    // The bytes of one recv() with the moment they may go on. The delay is the same for all and
    // the clock never runs back, so a queue is in order of due time and only its front needs
    // checking.
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
        size_t written = 0;
    };
    // One direction of a connection: what was read from `from` and waits to be written to `to`.
    struct Direction {
        int from = -1;
        int to = -1;
        std::deque<Chunk> queue;
        // Bytes in the queue not yet sent, due or not; this is what mostQueued limits.
        size_t queued = 0;
        bool ended = false;    // `from` said it sends no more
        bool shutDown = false; // and `to` was told so, after the last byte
    };
    // One client connection and its own connection to the server. Two sockets serve four roles:
    // the client's is up.from and down.to, the server's up.to and down.from.
    struct Pair {
        int id = 0;
        Direction up;           // client to server
        Direction down;         // server to client
        Clock::time_point open; // when the emulated TCP handshake is done
        std::unique_ptr<Session> session;
        // The sockets are closed, and run() drops the pair at the end of its turn.
        bool broken = false;
    };

    std::string host;
    int serverPort = 0;
    std::chrono::microseconds oneWay;
    int listener = -1;
    int port = 0;
    int wake[2] = {-1, -1};
    Record record;
    std::vector<std::unique_ptr<Pair>> pairs;
    int connectionsMade = 0;

    std::mutex control;
    std::condition_variable controlDone;
    bool stopping = false;
    bool cutRequested = false;
    // A copy of the number of pairs for other threads, which must not touch `pairs` itself.
    int openCount = 0;
    std::thread thread;

    // Wakes the thread from a ppoll() that may have no timeout. The pipe does not block; if it is
    // full, a wake-up is already waiting, so the result does not matter.
    void nudge() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &byte, 1);
    }

    void accept() {
        // The listener does not block, so this takes every waiting client and returns when
        // accept4() has no more to give.
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0)
                return;
            // Left blocking until connect() is done, so the pair starts with a working server
            // connection; the event loop needs it non-blocking after that.
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(serverPort));
            ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
            if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (server >= 0)
                    ::close(server);
                ::close(client);
                continue;
            }
            ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
            // Without this, TCP could hold small writes back to merge them and add waits of its
            // own to the emulated delay.
            const int on = 1;
            for (const int fd : {client, server})
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            auto pair = std::make_unique<Pair>();
            pair->id = ++connectionsMade;
            pair->up.from = pair->down.to = client;
            pair->up.to = pair->down.from = server;
            const Clock::time_point now = Clock::now();
            // On loopback the real handshake takes almost no time, so its round trip is charged to
            // the client's first bytes. With 10 ms one way, bytes read right after the accept are
            // due at 20 + 10 = 30 ms.
            pair->open = now + 2 * oneWay;
            pair->session = std::make_unique<Session>(pair->id, record);
            RoundTrip handshake;
            handshake.connection = pair->id;
            handshake.startedMs = record.msSince(now);
            handshake.sent = {"TCP connect"};
            handshake.answer = "connected";
            record.add(std::move(handshake));
            pairs.push_back(std::move(pair));
        }
    }

    // Reads what `direction.from` has; false when the connection broke.
    bool read(Pair& pair, Direction& direction, bool upwards) {
        unsigned char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(direction.from, buffer, sizeof buffer, 0);
            if (got > 0) {
                const Clock::time_point now = Clock::now();
                // The session sees the bytes as they arrive, not when they are delivered, so an
                // answer can be on record before the client has received it.
                if (upwards)
                    pair.session->fromClient(buffer, size_t(got), now);
                else
                    pair.session->fromServer(buffer, size_t(got));
                const Clock::time_point from = upwards ? std::max(now, pair.open) : now;
                direction.queue.push_back({from + oneWay, std::string(reinterpret_cast<char*>(buffer), size_t(got))});
                direction.queued += size_t(got);
                // Checked after queueing, so the limit can be passed by up to one buffer. run()
                // then stops polling this socket for input until enough has been sent.
                if (direction.queued >= mostQueued)
                    return true;
                continue;
            }
            // The sender has finished, but queued bytes still have to go out and the other
            // direction may go on, so the connection is not broken.
            if (got == 0) {
                direction.ended = true;
                return true;
            }
            // Having nothing to read for now, or being interrupted by a signal, is normal; any
            // other error ends the pair.
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
    }

    // Writes what is due; false when the connection broke.
    bool write(Direction& direction, Clock::time_point now) {
        while (!direction.queue.empty() && direction.queue.front().due <= now) {
            Chunk& chunk = direction.queue.front();
            // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE
            // that would end the test program.
            const ssize_t put = ::send(direction.to, chunk.bytes.data() + chunk.written,
                                       chunk.bytes.size() - chunk.written, MSG_NOSIGNAL);
            if (put < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            chunk.written += size_t(put);
            direction.queued -= size_t(put);
            // The socket took only part of the chunk. `written` remembers how far it got, and the
            // rest goes when there is room again.
            if (chunk.written < chunk.bytes.size())
                return true;
            direction.queue.pop_front();
        }
        // The end is passed on only behind the last queued byte; otherwise the receiver would lose
        // what is still waiting.
        if (direction.ended && direction.queue.empty() && !direction.shutDown) {
            ::shutdown(direction.to, SHUT_WR);
            direction.shutDown = true;
        }
        return true;
    }

    static bool finished(const Pair& pair) { return pair.broken || (pair.up.shutDown && pair.down.shutDown); }

    // The two descriptors of `up` are also those of `down`, so this closes the pair completely. It
    // must run once per pair, as a closed number may soon belong to another socket.
    void close(Pair& pair) {
        ::close(pair.up.from);
        ::close(pair.up.to);
        pair.broken = true;
    }

    void run() {
        for (;;) {
            {
                // Held only while the requests are handled, never during the wait, so callers are
                // not blocked by an idle link.
                std::unique_lock lock(control);
                if (stopping)
                    break;
                if (cutRequested) {
                    for (auto& pair : pairs)
                        close(*pair);
                    pairs.clear();
                    // The flag and openCount change under one lock, so cutConnections() cannot
                    // return while the old count still stands.
                    cutRequested = false;
                }
                openCount = int(pairs.size());
                controlDone.notify_all();
            }
            // Entry 0 is the wake pipe and entry 1 the listener. Four follow for each pair:
            // up.from, up.to, down.from, down.to. The indexing after the wait relies on this
            // order.
            std::vector<pollfd> polls{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            Clock::time_point next = Clock::time_point::max();
            for (auto& pair : pairs) {
                for (Direction* direction : {&pair->up, &pair->down}) {
                    // A negative descriptor is left out of the poll: an ended or a full direction is not
                    // read, and a socket is only watched for room when something is due for it.
                    const bool reading = !direction->ended && direction->queued < mostQueued;
                    const bool due = !direction->queue.empty() && direction->queue.front().due <= Clock::now();
                    polls.push_back({reading ? direction->from : -1, POLLIN, 0});
                    polls.push_back({due ? direction->to : -1, POLLOUT, 0});
                    // Only chunks not yet due set the timer; one that is due waits for room in its
                    // socket instead.
                    if (!direction->queue.empty() && !due)
                        next = std::min(next, direction->queue.front().due);
                }
            }
            timespec wait{};
            timespec* timeout = nullptr;
            if (next != Clock::time_point::max()) {
                // The chunk may have come due since the list was built, and ppoll() rejects a
                // negative timeout.
                const auto left = std::max(next - Clock::now(), Clock::duration::zero());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                wait.tv_sec = time_t(ns / 1'000'000'000);
                wait.tv_nsec = long(ns % 1'000'000'000);
                timeout = &wait;
            }
            // ppoll() takes nanoseconds, so delays below a millisecond are kept. After a signal
            // all revents are still 0, and the turn passes without reading.
            if (::ppoll(polls.data(), polls.size(), timeout, nullptr) < 0 && errno != EINTR)
                break;
            if (polls[0].revents & POLLIN) {
                char drain[64];
                // The bytes mean nothing in themselves. They are emptied out so that the next wait
                // does not end at once; the requests are in the flags under `control`.
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            // Only the connections that were polled; one accepted now is polled next time.
            const size_t polled = pairs.size();
            if (polls[1].revents & POLLIN)
                accept();
            const Clock::time_point now = Clock::now();
            for (size_t p = 0; p < polled; ++p) {
                Pair& pair = *pairs[p];
                const pollfd* up = &polls[2 + p * 4];
                const pollfd* down = up + 2;
                bool fine = true;
                // A hang-up or an error also leads to a read, since recv() then reports the end or
                // the failure.
                if (up[0].revents & (POLLIN | POLLHUP | POLLERR))
                    fine = fine && read(pair, pair.up, true);
                if (down[0].revents & (POLLIN | POLLHUP | POLLERR))
                    fine = fine && read(pair, pair.down, false);
                // Both directions are tried whatever was polled: write() sends only what is due,
                // and a full socket just leaves its bytes queued.
                fine = fine && write(pair.up, now) && write(pair.down, now);
                if (!fine || finished(pair))
                    close(pair);
            }
            // Done after the loop, because removing a pair earlier would shift the others away
            // from their poll entries.
            std::erase_if(pairs, [](const std::unique_ptr<Pair>& pair) { return pair->broken; });
        }
        for (auto& pair : pairs)
            close(*pair);
        pairs.clear();
    }
};

DelayedLink::DelayedLink(const std::string& serverHost, int serverPort, std::chrono::microseconds oneWay)
    : loop_(std::make_unique<Loop>()) {
    loop_->host = serverHost;
    loop_->serverPort = serverPort;
    loop_->oneWay = oneWay;
    // The socket listens before the constructor returns, so a client may connect at once; the
    // kernel keeps it waiting until the thread accepts it.
    loop_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Reachable from this machine only. The port stays 0, so the system picks a free one, which
    // getsockname() reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (loop_->listener < 0 || ::bind(loop_->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(loop_->listener, 64) != 0 ||
        ::getsockname(loop_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(loop_->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        // Taken first, because close() may change errno.
        const std::string reason = std::strerror(errno);
        if (loop_->listener >= 0)
            ::close(loop_->listener);
        throw std::runtime_error("delayed link: cannot listen on loopback: " + reason);
    }
    loop_->port = ntohs(address.sin_port);
    // Started last, when everything run() reads is set. The Loop is on the heap and the destructor
    // joins the thread, so the pointer outlives its use.
    loop_->thread = std::thread([loop = loop_.get()] { loop->run(); });
}

DelayedLink::~DelayedLink() {
    {
        // The lock must be released before the join, as the thread needs it to see the flag. The
        // descriptors are closed only after the join, when nothing polls them any more.
        const std::lock_guard lock(loop_->control);
        loop_->stopping = true;
    }
    loop_->nudge();
    loop_->thread.join();
    ::close(loop_->listener);
    ::close(loop_->wake[0]);
    ::close(loop_->wake[1]);
}

int DelayedLink::port() const {
    return loop_->port;
}

std::chrono::microseconds DelayedLink::oneWay() const {
    return loop_->oneWay;
}

double DelayedLink::elapsedMs() const {
    // Counted from the same zero as RoundTrip::startedMs, so the two can be compared.
    return loop_->record.msSince(Clock::now());
}

std::vector<DelayedLink::RoundTrip> DelayedLink::takeRoundTrips() {
    return loop_->record.take();
}

int DelayedLink::openConnections() const {
    // The count from the start of the loop's latest turn; a connection just accepted appears with
    // the next one.
    const std::lock_guard lock(loop_->control);
    return loop_->openCount;
}

void DelayedLink::cutConnections() {
    std::unique_lock lock(loop_->control);
    loop_->cutRequested = true;
    loop_->nudge();
    // The wait gives up the lock so the loop can do the work. On return, both sockets of every
    // pair the loop held have been closed; the listener stays open for new ones.
    loop_->controlDone.wait(lock, [this] { return !loop_->cutRequested; });
}

QString DelayedLink::address(const QString& uri) const {
    QUrl url(uri);
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(loop_->port);
    // Only host and port change; user, database and query stay, percent-encoded so that the result
    // is still a valid URI.
    return url.toString(QUrl::FullyEncoded);
}

namespace {
QString withQuery(QString uri, const QString& query) {
    // With x=1, a URI without a query gets "?x=1" and one that already has a query gets "&x=1".
    if (query.isEmpty())
        return uri;
    return uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}
} // namespace

DistantServer::DistantServer(std::chrono::microseconds oneWay) : folder_(std::make_unique<QTemporaryDir>()) {
    const QUrl server(qEnvironmentVariable("DIKLAT_TEST_POSTGRESQL"));
    if (!server.isValid() || server.host().isEmpty())
        throw std::runtime_error("no test server: DIKLAT_TEST_POSTGRESQL is not set (scripts/with-postgres sets it)");
    link_ = std::make_unique<DelayedLink>(server.host().toStdString(), server.port(5432), oneWay);
    // Each line of the password file again for the link's port, after the originals.
    oldPasswordFile_ = qgetenv("PGPASSFILE");
    QByteArray passwords;
    QFile original(QString::fromLocal8Bit(oldPasswordFile_));
    if (!oldPasswordFile_.isEmpty() && original.open(QIODevice::ReadOnly)) {
        passwords = original.readAll();
        // Without a final line break, the first added line would run on from the last original
        // one.
        if (!passwords.isEmpty() && !passwords.endsWith('\n'))
            passwords += '\n';
        const QByteArray ours = QByteArray::number(server.port(5432));
        // split() makes its list before the loop adds anything, so added lines are not gone
        // through again. With the link on port 40001, host:5432:db:user:word gains
        // host:40001:db:user:word.
        for (const QByteArray& line : passwords.split('\n')) {
            QList<QByteArray> fields = line.split(':');
            // A colon in the password gives more than five fields, and join() puts them back
            // together. Lines with * as the port already match the link and need no copy.
            if (fields.size() >= 5 && fields[1] == ours) {
                fields[1] = QByteArray::number(link_->port());
                passwords += fields.join(':') + '\n';
            }
        }
    }
    QFile copy(folder_->filePath(QStringLiteral("pgpass")));
    // libpq ignores a password file that others may read, so it is limited to its owner.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(passwords) != passwords.size() ||
        !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("delayed link: cannot write the password file for the link");
    copy.close();
    // This applies to the whole process, so connections opened while this object lives use the
    // copy; the destructor puts the old value back.
    qputenv("PGPASSFILE", QFile::encodeName(copy.fileName()));
}

DistantServer::~DistantServer() {
    // Stops the link's thread and closes its connections before the environment changes back. The
    // folder with the copied passwords is removed afterwards, with the members.
    link_.reset();
    if (oldPasswordFile_.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", oldPasswordFile_);
}

QString DistantServer::address(const QString& query) const {
    return withQuery(link_->address(directAddress()), query);
}

QString DistantServer::directAddress(const QString& query) const {
    // Goes to the server without the link, so without its delay and without being recorded.
    return withQuery(qEnvironmentVariable("DIKLAT_TEST_POSTGRESQL"), query);
}
