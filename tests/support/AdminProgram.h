#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class FullDisk;
class QProcess;

// The admin tool diklat-admin run as a process of its own, as the office runs it, with a settings
// folder of its own (XDG_CONFIG_HOME) that points it at `dataFolder`.
class AdminProgram {
public:
    struct Run {
        bool finished = false; // false: it had to be killed after the time limit
        bool crashed = false;  // it ended by a signal
        int code = -1;
        QString out;
        QString err;
    };

    explicit AdminProgram(const QString& dataFolder);

    // Where the built diklat-admin is.
    static QString path();

    // Runs diklat-admin with `args`; with `disk`, it writes onto that full disk.
    Run run(const QStringList& args, const FullDisk* disk = nullptr, int timeoutMs = 120000) const;
    // Starts diklat-admin with `args` and returns at once; finish() waits for it.
    std::unique_ptr<QProcess> start(const QStringList& args, const FullDisk* disk = nullptr) const;
    // Runs diklat-admin under a file size limit (ulimit -f) of `bytes`.
    Run runWithFileSizeLimit(const QStringList& args, qint64 bytes) const;
    static Run finish(QProcess& process, int timeoutMs = 120000);

private:
    QTemporaryDir configHome_;
};
