/*
 * Runs diklat-admin as a child process and collects how it ended and what it printed. The
 * constructor writes one settings file into a temporary folder, and every run is given that folder
 * as XDG_CONFIG_HOME. Starting and waiting are separate steps, so a test can act while the program
 * runs; run() joins the two.
 */
#include "AdminProgram.h"

#include "FullDisk.h"
#include "Settings.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>
#include <sys/resource.h>

AdminProgram::AdminProgram(const QString& dataFolder) {
    if (!configHome_.isValid())
        throw std::runtime_error("no temporary folder");
    Settings settings(configHome_.filePath(QStringLiteral("DIKLAT/diklat.ini")));
    settings.setValue(Settings::Key::DataFolder, dataFolder);
    settings.setValue(Settings::Key::BusyTimeoutMs, 200);
    // The child is another process and sees only what is on disk, so the settings must be written
    // out before any start.
    if (!settings.sync())
        throw std::runtime_error("cannot write the admin tool's settings");
}

AdminProgram::Run AdminProgram::run(const QStringList& args, const FullDisk* disk, int timeoutMs) const {
    // The temporary that owns the process lives until the end of this statement, so it outlasts
    // finish().
    return finish(*start(args, disk), timeoutMs);
}

AdminProgram::Run AdminProgram::runWithFileSizeLimit(const QStringList& args, qint64 bytes) const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_.path());
    process->setProcessEnvironment(environment);
    // Runs in the child between fork and exec, so the limit binds diklat-admin and not the test.
    // It must be set before start().
    process->setChildProcessModifier([bytes] {
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process->start(QStringLiteral(DIKLAT_ADMIN_PROGRAM), args);
    process->waitForStarted();
    return finish(*process);
}

QString AdminProgram::path() {
    return QStringLiteral(DIKLAT_ADMIN_PROGRAM);
}

std::unique_ptr<QProcess> AdminProgram::start(const QStringList& args, const FullDisk* disk) const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_.path());
    process->setProcessEnvironment(environment);
    if (disk)
        disk->prepare(*process);
    process->start(QStringLiteral(DIKLAT_ADMIN_PROGRAM), args);
    process->waitForStarted();
    return process;
}

AdminProgram::Run AdminProgram::finish(QProcess& process, int timeoutMs) {
    Run run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        // The second wait lets the killed process end, so that its status and remaining output can
        // be read. finished stays false.
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    // The code has meaning only when crashed is false.
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
