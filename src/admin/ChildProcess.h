#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>

// Work on a file a library may choke on (libmdb on a damaged Access file hangs, crashes, or writes
// gigabytes of warnings) runs in a fresh process of its own: diklat-admin started again, through
// QProcess, with an internal command. The child tells its parent how it goes through messages on
// its standard output; the parent ends it when it has said nothing for too long, keeps only the
// first bytes of what it writes to its standard error (where the child also sends what a library
// prints to its standard output), and survives it. The child also ends when its parent does.
namespace ChildProcess {

// The child's end of the messages.
class Channel {
public:
    // In the child, first thing: the messages go where standard output went, and standard output
    // joins standard error. Also ends this process when `parent` does, or has already.
    static Channel ofChild(qint64 parent);
    // Sends one message; each one also tells the parent the child is getting on.
    void send(const QByteArray& message);

private:
    explicit Channel(int fd) : fd_(fd) {}
    int fd_;
};

struct Limits {
    // How long the child may go without a message.
    std::chrono::milliseconds stall{30000};
    // How much of its standard error is kept; the rest is read and dropped.
    qsizetype output = 4096;
};

struct Outcome {
    enum class End { Exited, Signalled, Stalled, NotStarted };
    End end = End::Exited;
    int code = 0;      // the exit code, or the signal that ended the child
    QByteArray output; // the first bytes the child wrote to its standard error
};

// Starts `program` with `arguments` and waits for it; `onMessage` gets each message in order.
Outcome run(const QString& program, const QStringList& arguments,
            const std::function<void(const QByteArray&)>& onMessage, const Limits& limits = {});

} // namespace ChildProcess
