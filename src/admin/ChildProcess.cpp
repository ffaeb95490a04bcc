#include "ChildProcess.h"

#include "Platform.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ChildProcess {

namespace {
// For the child only, as a failed write ends the whole process. write() may take just part of the
// data, hence the loop.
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

// Splits the bytes read so far into whole messages: a 4-byte length, little-endian, then the bytes.
void deliver(QByteArray& pending, const std::function<void(const QByteArray&)>& onMessage) {
    qsizetype at = 0;
    for (;;) {
        if (pending.size() - at < 4)
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(pending.constData() + at);
        const qsizetype length = qsizetype(p[0]) | qsizetype(p[1]) << 8 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 24;
        if (pending.size() - at < 4 + length)
            break;
        onMessage(pending.mid(at + 4, length));
        at += 4 + length;
    }
    pending.remove(0, at);
}

// How long one wait for the child's messages lasts at most: the child's standard error is read
// (and what is beyond the limit dropped) at least this often.
constexpr int turnMs = 20;
} // namespace

Channel Channel::ofChild(qint64 parent) {
    // An orphan would go on reading and writing the temporary file after the admin tool was stopped.
    Platform::endWithParent();
    if (::getppid() != pid_t(parent))
        ::_exit(1);
    const int messages = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (messages < 0)
        ::_exit(1);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return Channel(messages);
}

void Channel::send(const QByteArray& message) {
    const auto length = quint32(message.size());
    // The inverse of the decoding in deliver(): a length of 300 is sent as 44, 1, 0, 0.
    const char header[4] = {char(length & 0xff), char(length >> 8 & 0xff), char(length >> 16 & 0xff),
                            char(length >> 24 & 0xff)};
    writeAll(fd_, header, sizeof header);
    writeAll(fd_, message.constData(), size_t(message.size()));
}

Outcome run(const QString& program, const QStringList& arguments,
            const std::function<void(const QByteArray&)>& onMessage, const Limits& limits) {
    Outcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        outcome.end = Outcome::End::NotStarted;
        outcome.output = process.errorString().toLocal8Bit();
        return outcome;
    }
    QByteArray pending;
    QDeadlineTimer deadline(limits.stall);
    const auto keepOutput = [&] {
        const QByteArray output = process.readAllStandardError();
        const qsizetype room = limits.output - outcome.output.size();
        if (room > 0)
            outcome.output.append(output.left(room));
    };
    for (;;) {
        const bool running = process.state() != QProcess::NotRunning;
        if (const QByteArray got = process.readAllStandardOutput(); !got.isEmpty()) {
            pending.append(got);
            deliver(pending, onMessage);
            deadline.setRemainingTime(limits.stall);
        }
        keepOutput();
        if (!running)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(-1);
            outcome.end = Outcome::End::Stalled;
            return outcome;
        }
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), turnMs)));
    }
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit) {
        outcome.end = Outcome::End::Signalled;
        outcome.code = process.exitCode(); // the signal, on Unix
    } else {
        outcome.code = process.exitCode();
    }
    return outcome;
}

} // namespace ChildProcess
