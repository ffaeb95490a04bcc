#include "AdminPrompt.h"

#include "Credentials.h"

#include <QFile>
#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace {
// The longest password read from a terminal; a longer one is refused rather than cut.
constexpr qsizetype maxTerminalPassword = 1024;

// Keeps the terminal from echoing what is typed while it lives. The newline is still echoed, so
// the next prompt starts on a line of its own.
class HiddenInput {
public:
    HiddenInput() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0)
            throw AdminError(QStringLiteral("terminal tidak dapat dibaca"));
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        // What was typed ahead is kept: it is read, never shown.
        if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0)
            throw AdminError(QStringLiteral("tampilan ketikan pada terminal tidak dapat dimatikan"));
    }
    ~HiddenInput() { tcsetattr(STDIN_FILENO, TCSANOW, &saved_); }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
};

// One line typed on the terminal, without its newline; nothing at the end of input. The bytes go
// into a buffer that never grows (so no copy is left behind) and is wiped afterwards.
std::optional<QString> readTerminalLine() {
    QByteArray bytes;
    bytes.reserve(maxTerminalPassword);
    bool tooLong = false;
    bool anything = false;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        anything = true;
        if (c == '\n')
            break;
        if (bytes.size() < maxTerminalPassword)
            bytes.append(c);
        else
            tooLong = true;
    }
    c = 0;
    std::optional<QString> line;
    if (anything && !tooLong)
        line = QString::fromUtf8(bytes);
    Credentials::wipe(bytes);
    if (tooLong)
        throw AdminError(QStringLiteral("kata sandi terlalu panjang (paling banyak %1 byte)").arg(maxTerminalPassword));
    return line;
}

} // namespace

namespace AdminPrompt {

bool inputIsTerminal(const AdminIo& io) {
    const auto* file = qobject_cast<const QFile*>(io.in.device());
    return file && file->handle() == STDIN_FILENO && isatty(STDIN_FILENO);
}

std::optional<QString> readHidden(AdminIo& io, const QString& prompt) {
    const HiddenInput hidden;
    io.err << prompt << Qt::flush;
    return readTerminalLine();
}

QString askTwice(AdminIo& io, const QString& prompt, const QString& again, const QString& mismatch) {
    const HiddenInput hidden;
    io.err << prompt << Qt::flush;
    std::optional<QString> first = readTerminalLine();
    if (!first)
        throw AdminError(QStringLiteral("tidak ada kata sandi yang diketik"));
    io.err << again << Qt::flush;
    std::optional<QString> second = readTerminalLine();
    const bool same = second && *second == *first;
    if (second)
        Credentials::wipe(*second);
    if (!same) {
        Credentials::wipe(*first);
        throw AdminError(mismatch);
    }
    return *std::move(first);
}

QString readLine(AdminIo& io, const QString& missing) {
    QString line = io.in.readLine();
    if (line.isNull())
        throw AdminError(missing);
    return line;
}

} // namespace AdminPrompt
