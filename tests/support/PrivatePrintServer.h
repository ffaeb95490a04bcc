#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Points this process's CUPS client at the scheduler listening on `socket` and at nothing else:
// the machine's client.conf and lpoptions, ~/.cups and LPDEST/PRINTER no longer choose a server or
// a printer. The client reads these once, so call this before the first CUPS call (QPrinterInfo,
// QPrinter). A socket where nothing listens leaves the process without any printer.
void useOnlyPrintServer(const QString& socket, const QString& clientFolder);

// A CUPS scheduler of one test process alone: configuration, spool, logs and socket in a temporary
// folder, no network port, and one default queue that writes each job into a file. Nothing sent to
// it reaches a printer. Starting it also points this process's client at it.
class PrivatePrintServer {
public:
    struct Job {
        int id = 0;
        QString title;
        int copies = 1; // CUPS leaves the attribute out for one copy
        QString state;
        int impressions = -1;
    };

    PrivatePrintServer();
    ~PrivatePrintServer();
    PrivatePrintServer(const PrivatePrintServer&) = delete;
    PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

    // Starts the scheduler and waits until it accepts requests; on failure `failure()` says why.
    bool start();
    QString failure() const { return failure_; }

    QString printerName() const;
    QString socketPath() const;
    // The file the queue writes each job into, the last job's over the one before.
    QString outputFile() const;

    // The jobs titled `title`, as the scheduler records them.
    QList<Job> jobs(const QString& title);
    // Waits until the one job titled `title` has ended (completed, cancelled, aborted) or
    // `timeoutMs` has passed, and returns every job of that title.
    QList<Job> waitForJobs(const QString& title, int timeoutMs = 30000);

private:
    bool writeConfiguration();
    QString errorLogTail() const;
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QProcess scheduler_;
    QString failure_;
};
