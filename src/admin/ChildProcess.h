#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <functional>

// Work on a file a library may choke on (libmdb on a damaged Access file hangs, crashes, or writes
// gigabytes of warnings) runs in a child process of its own, made with fork(). The child tells its
// parent how it goes through messages; the parent ends it when it has said nothing for too long,
// keeps only the first bytes of what it writes to its standard output and error, and survives it.
// The child also ends when its parent does.
namespace ChildProcess {

// The child's end of the message pipe.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    // Sends one message; each one also tells the parent the child is getting on.
    void send(const QByteArray& message);

private:
    int fd_;
};

struct Limits {
    // How long the child may go without a message.
    std::chrono::milliseconds stall{30000};
    // How much of its standard output and error is kept; the rest is read and dropped.
    qsizetype output = 4096;
};

struct Outcome {
    enum class End { Exited, Signalled, Stalled };
    End end = End::Exited;
    int code = 0;      // the exit code, or the signal that ended the child
    QByteArray output; // the first bytes the child wrote to its standard output and error
};

// Runs `work` in a child process; what it returns is the child's exit code, and an exception
// leaving it exits with 1. `onMessage` gets each message in the parent, in order. Throws
// std::system_error when no child can be made.
Outcome run(const std::function<int(Channel&)>& work, const std::function<void(const QByteArray&)>& onMessage,
            const Limits& limits = {});

} // namespace ChildProcess
