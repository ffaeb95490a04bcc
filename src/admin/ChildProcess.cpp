#include "ChildProcess.h"

#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace ChildProcess {

namespace {
using Clock = std::chrono::steady_clock;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(1); // the parent is gone
        data += written;
        size -= size_t(written);
    }
}

// A pipe end that closes with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Ends and reaps the child unless it was reaped already, so no path out of run() leaves it running.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void kill() const { ::kill(pid_, SIGKILL); }
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

std::system_error systemError(const char* what) {
    return {errno, std::generic_category(), what};
}

[[noreturn]] void runChild(const std::function<int(Channel&)>& work, int messages, int output, pid_t parent) {
    // An orphan would go on reading and writing the temporary file after the admin tool was stopped.
    Platform::endWithParent();
    if (::getppid() != parent)
        ::_exit(1);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::close(output);
    int code = 1;
    try {
        Channel channel(messages);
        code = work(channel);
    } catch (...) {
        code = 1;
    }
    // No destructors of the parent's objects and no atexit handlers: they belong to the parent.
    ::_exit(code);
}

// Splits the bytes read so far into whole messages: a 4-byte length, little-endian, then the bytes.
void deliver(QByteArray& pending, const std::function<void(const QByteArray&)>& onMessage) {
    for (;;) {
        if (pending.size() < 4)
            return;
        const auto* p = reinterpret_cast<const unsigned char*>(pending.constData());
        const qsizetype length = qsizetype(p[0]) | qsizetype(p[1]) << 8 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 24;
        if (pending.size() < 4 + length)
            return;
        const QByteArray message = pending.mid(4, length);
        pending.remove(0, 4 + length);
        onMessage(message);
    }
}
} // namespace

void Channel::send(const QByteArray& message) {
    const auto length = quint32(message.size());
    const char header[4] = {char(length & 0xff), char(length >> 8 & 0xff), char(length >> 16 & 0xff),
                            char(length >> 24 & 0xff)};
    writeAll(fd_, header, sizeof header);
    writeAll(fd_, message.constData(), size_t(message.size()));
}

Outcome run(const std::function<int(Channel&)>& work, const std::function<void(const QByteArray&)>& onMessage,
            const Limits& limits) {
    int messagePipe[2];
    int outputPipe[2];
    if (::pipe2(messagePipe, O_CLOEXEC) != 0)
        throw systemError("pipe");
    Fd messagesIn(messagePipe[0]);
    Fd messagesOut(messagePipe[1]);
    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        throw systemError("pipe");
    Fd outputIn(outputPipe[0]);
    Fd outputOut(outputPipe[1]);

    // Buffered output of the parent would otherwise be written a second time by the child.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw systemError("fork");
    if (pid == 0) {
        ::close(messagePipe[0]);
        ::close(outputPipe[0]);
        runChild(work, messagePipe[1], outputPipe[1], parent);
    }
    Child child(pid);
    messagesOut.reset();
    outputOut.reset();

    Outcome outcome;
    QByteArray pending;
    bool messagesOpen = true;
    bool outputOpen = true;
    auto deadline = Clock::now() + limits.stall;
    char chunk[65536];
    while (messagesOpen || outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            child.kill();
            outcome.end = Outcome::End::Stalled;
            break;
        }
        pollfd fds[2] = {{messagesOpen ? messagesIn.get() : -1, POLLIN, 0},
                         {outputOpen ? outputIn.get() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(std::min<qint64>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw systemError("poll");
        }
        if (fds[0].revents != 0) {
            const ssize_t got = ::read(messagesIn.get(), chunk, sizeof chunk);
            if (got > 0) {
                pending.append(chunk, got);
                deliver(pending, onMessage);
                deadline = Clock::now() + limits.stall;
            } else if (got == 0 || errno != EINTR) {
                messagesOpen = false;
            }
        }
        if (fds[1].revents != 0) {
            const ssize_t got = ::read(outputIn.get(), chunk, sizeof chunk);
            if (got > 0) {
                const qsizetype room = limits.output - outcome.output.size();
                if (room > 0)
                    outcome.output.append(chunk, std::min<qsizetype>(room, got));
            } else if (got == 0 || errno != EINTR) {
                outputOpen = false;
            }
        }
    }
    const int status = child.wait();
    if (outcome.end == Outcome::End::Stalled)
        return outcome;
    if (WIFSIGNALED(status)) {
        outcome.end = Outcome::End::Signalled;
        outcome.code = WTERMSIG(status);
    } else {
        outcome.code = WEXITSTATUS(status);
    }
    return outcome;
}

} // namespace ChildProcess
