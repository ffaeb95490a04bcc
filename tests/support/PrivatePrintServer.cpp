/*
 * Runs a cupsd scheduler as a child process inside a temporary folder and reads its job list back
 * through ipptool. start() points this process's CUPS client at the private socket, checks the
 * programs and files it needs, writes the configuration, launches the scheduler and polls the
 * socket until a connection succeeds. A step that fails leaves its reason in failure_ and ends
 * start() with false. jobs() and waitForJobs() depend on the queue and the request file laid down
 * by writeConfiguration(), so they come after a successful start(). The destructor stops the
 * scheduler before the folder goes.
 */
#include "PrivatePrintServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// This name must be the same in three places: the printers.conf entry, the file name of the
// queue's PPD and the URI that jobs() asks.
const QString queue = QStringLiteral("DIKLAT-UJI");
// cups-filters' PDF printer: the job stays a PDF, and its filter counts the pages it passes on.
const QString printerDescription = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

// Replaces the file with `text` in UTF-8. The flush pushes buffered bytes out here, so a write
// error shows in the result instead of being lost when the file closes.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush();
}

// Returns the full path, or an empty string when neither the PATH nor the sbin folders have the
// program; start() turns that into a failure message.
QString findProgram(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) // sbin is often missing from an ordinary user's PATH
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    return found;
}

// Tries a real connection, because a socket file may exist while nobody listens on it. No request
// is sent; the connection is closed at once.
bool acceptsConnections(const QString& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // The path must leave room for its terminating zero: sun_path has 108 bytes on Linux, so 107
    // bytes is the longest path accepted.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    // Only the path's own bytes are copied; the terminating zero comes from the zero-initialised
    // address.
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// The scheduler makes some of its folders read-only for their owner; an ordinary user could then
// not remove the temporary folder.
void makeRemovable(const QString& folder) {
    // Only folders matter here: deleting a file needs write permission on the folder that holds
    // it, not on the file. The owner's bits are added to those already set, so nobody loses
    // access. The top folder itself is not visited.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Takes the job-state keyword as ipptool prints it. Any other text, an empty one included, counts
// as a job that has not ended.
bool ended(const QString& state) {
    return state == QLatin1String("completed") || state == QLatin1String("canceled") ||
           state == QLatin1String("aborted");
}
} // namespace

// The variables change the whole process and are inherited by programs it starts later, ipptool
// among them. Nothing here restores the old values.
void useOnlyPrintServer(const QString& socket, const QString& clientFolder) {
    QDir().mkpath(clientFolder);
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    // The client's own client.conf and lpoptions come from here, not from /etc/cups or ~/.cups.
    qputenv("CUPS_SERVERROOT", QFile::encodeName(clientFolder));
    // The client looks for ~/.cups under HOME, so moving HOME hides the user's own settings.
    qputenv("HOME", QFile::encodeName(clientFolder));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

// The folder name is kept short because the socket path has to fit sun_path: under /tmp,
// /tmp/diklat-cups-XXXXXX/cups.sock takes 33 bytes. No process runs until start().
PrivatePrintServer::PrivatePrintServer() : dir_(QDir::tempPath() + QStringLiteral("/diklat-cups-XXXXXX")) {}

PrivatePrintServer::~PrivatePrintServer() {
    // SIGTERM gives the scheduler up to 10 s to shut down in order; after that it is killed, and
    // the second wait collects the ended process.
    if (scheduler_.state() != QProcess::NotRunning) {
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(10000)) {
            scheduler_.kill();
            scheduler_.waitForFinished();
        }
    }
    // This comes after the scheduler has stopped, so it no longer changes permissions, and before
    // dir_ is destroyed, which happens after this body and deletes the folder.
    if (dir_.isValid())
        makeRemovable(dir_.path());
}

QString PrivatePrintServer::printerName() const {
    return queue;
}

QString PrivatePrintServer::socketPath() const {
    return path(QStringLiteral("cups.sock"));
}

// writeConfiguration() puts this same path into the queue's DeviceURI, so tests read exactly the
// file the scheduler writes.
QString PrivatePrintServer::outputFile() const {
    return path(QStringLiteral("out/job.pdf"));
}

bool PrivatePrintServer::start() {
    if (!dir_.isValid()) {
        // Still no printer for this process: the socket does not exist.
        useOnlyPrintServer(QDir::tempPath() + QStringLiteral("/diklat-cups-none/cups.sock"), QDir::tempPath());
        failure_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return false;
    }
    // Done ahead of the checks, so that even when start() fails the client looks at this private
    // socket and not at the machine's printers.
    useOnlyPrintServer(socketPath(), path(QStringLiteral("client")));
    const QString cupsd = findProgram(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        failure_ = QStringLiteral("cupsd is not installed (Debian: cups-daemon; scripts/install-deps)");
        return false;
    }
    // Only jobs() runs ipptool, but without this check a missing one would show up later as an
    // empty job list.
    if (findProgram(QStringLiteral("ipptool")).isEmpty()) {
        failure_ = QStringLiteral("ipptool is not installed (Debian: cups-ipp-utils; scripts/install-deps)");
        return false;
    }
    // writeConfiguration() copies this file to become the queue's PPD.
    if (!QFile::exists(printerDescription)) {
        failure_ = printerDescription + QStringLiteral(" is missing (Debian: cups-filters; scripts/install-deps)");
        return false;
    }
    // The same bound as in acceptsConnections(). Checked here, a path that is too long gets its
    // own message instead of ending in the 15 s timeout below.
    if (QFile::encodeName(socketPath()).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        failure_ = QStringLiteral("the socket path %1 is too long; choose a shorter TMPDIR").arg(socketPath());
        return false;
    }
    if (!writeConfiguration()) {
        failure_ = QStringLiteral("cannot write the scheduler's configuration into ") + dir_.path();
        return false;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LISTEN_FDS", "LISTEN_PID", "LISTEN_FDNAMES"}) // not a socket-activated service
        environment.remove(QString::fromLatin1(name));
    scheduler_.setProcessEnvironment(environment);
    // Standard output starts the file afresh and standard error is appended to it, so
    // errorLogTail() finds both in one place.
    scheduler_.setStandardOutputFile(path(QStringLiteral("log/cupsd.out")));
    scheduler_.setStandardErrorFile(path(QStringLiteral("log/cupsd.out")), QIODevice::Append);
    // The scheduler ends with this process, even when the test is killed.
    scheduler_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so scheduler_ stays the scheduler itself and can watch and
    // stop it. Linux sends the parent-death signal when the thread that started the child ends, so
    // call start() on a thread that lives as long as the scheduler is needed.
    scheduler_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("cupsd.conf")),
                             QStringLiteral("-s"), path(QStringLiteral("cups-files.conf"))});
    // This tells only that the program was launched; whether it listens is found out by the loop
    // below.
    if (!scheduler_.waitForStarted(10000)) {
        failure_ = QStringLiteral("cannot run %1: %2").arg(cupsd, scheduler_.errorString());
        return false;
    }
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // waitForFinished(0) lets QProcess notice an exit without an event loop; state() alone
        // could go on saying that the process runs. A scheduler that rejects its configuration is
        // thus reported at once, not after 15 s.
        if (scheduler_.state() == QProcess::NotRunning || scheduler_.waitForFinished(0)) {
            failure_ =
                QStringLiteral("cupsd stopped with exit code %1: %2").arg(scheduler_.exitCode()).arg(errorLogTail());
            return false;
        }
        if (acceptsConnections(socketPath()))
            return true;
        QThread::msleep(50);
    }
    // The scheduler may still be running at this point; the destructor stops it.
    failure_ = QStringLiteral("cupsd did not listen on %1 within 15 s: %2").arg(socketPath(), errorLogTail());
    return false;
}

// Creates the folders first, since the files below go into them, and gives up at the first step
// that fails.
bool PrivatePrintServer::writeConfiguration() {
    const QDir root(dir_.path());
    for (const char* folder : {"etc/ppd", "spool/tmp", "cache", "run", "log", "out", "client"}) {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // The filters run as the scheduler's user (lp when started by root) and must reach the spool.
    QFile::setPermissions(dir_.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // ServerRoot decides where cupsd looks for printers.conf and the ppd folder, so it must match
    // the etc/ paths written below. FileDevice Yes is needed because cupsd by default refuses
    // queues with a file: device.
    const QString files = QStringLiteral("ServerRoot %1/etc\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/run\n"
                                         "Printcap %1/run/printcap\n"
                                         "AccessLog %1/log/access_log\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "FileDevice Yes\n")
                              .arg(dir_.path());
    // Only the socket: no port, no browsing, no sharing, no web interface.
    const QString scheduler = QStringLiteral("Listen %1\n"
                                             "Browsing No\n"
                                             "BrowseLocalProtocols none\n"
                                             "DefaultShared No\n"
                                             "WebInterface No\n"
                                             "LogLevel info\n"
                                             "<Policy default>\n"
                                             "  JobPrivateAccess all\n"
                                             "  JobPrivateValues none\n"
                                             "  SubscriptionPrivateAccess all\n"
                                             "  SubscriptionPrivateValues none\n"
                                             "  <Limit All>\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                             "</Policy>\n")
                                  .arg(socketPath());
    const QString printers = QStringLiteral("<DefaultPrinter %1>\n"
                                            "Info DIKLAT test queue\n"
                                            "DeviceURI file://%2\n"
                                            "State Idle\n"
                                            "Accepting Yes\n"
                                            "Shared No\n"
                                            "</DefaultPrinter>\n")
                                 .arg(queue, outputFile());
    // The request that jobs() hands to ipptool, which puts the URI from its command line in place
    // of $uri. which-jobs all is needed to see ended jobs too; by default the scheduler lists only
    // those not yet completed. The DISPLAY lines decide the columns, and jobs() looks them up by
    // these names.
    const QString getJobs = QStringLiteral("{\n"
                                           " NAME \"Get-Jobs\"\n"
                                           " OPERATION Get-Jobs\n"
                                           " GROUP operation-attributes-tag\n"
                                           " ATTR charset attributes-charset utf-8\n"
                                           " ATTR naturalLanguage attributes-natural-language en\n"
                                           " ATTR uri printer-uri $uri\n"
                                           " ATTR keyword which-jobs all\n"
                                           " ATTR keyword requested-attributes "
                                           "job-id,job-name,copies,job-state,job-impressions-completed\n"
                                           " STATUS successful-ok\n"
                                           " DISPLAY job-id\n"
                                           " DISPLAY job-name\n"
                                           " DISPLAY copies\n"
                                           " DISPLAY job-state\n"
                                           " DISPLAY job-impressions-completed\n"
                                           "}\n");
    // cupsd finds a queue's PPD by the queue's name. QFile::copy does not overwrite, so the
    // configuration can be written only once per object.
    return writeFile(path(QStringLiteral("cups-files.conf")), files) &&
           writeFile(path(QStringLiteral("cupsd.conf")), scheduler) &&
           writeFile(path(QStringLiteral("etc/printers.conf")), printers) &&
           writeFile(path(QStringLiteral("get-jobs.test")), getJobs) &&
           QFile::copy(printerDescription, path(QStringLiteral("etc/ppd/")) + queue + QStringLiteral(".ppd"));
}

// Returns the last five non-empty lines of both logs taken together, for failure messages. With 8
// lines it starts at index 3 and with 3 lines at index 0. error_log is read second, so its lines
// come last. A log that cannot be opened adds nothing.
QString PrivatePrintServer::errorLogTail() const {
    QString text;
    for (const char* name : {"log/cupsd.out", "log/error_log"}) {
        QFile file(path(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("(no log)") : lines.mid(std::max(0, int(lines.size()) - 5)).join(" | ");
}

QList<PrivatePrintServer::Job> PrivatePrintServer::jobs(const QString& title) {
    // ipptool reaches a local socket through its path, percent-encoded as the URI's host.
    const QString uri =
        QStringLiteral("ipp://%1/printers/%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(socketPath())), queue);
    QProcess ipptool;
    // -c asks for comma-separated output with a header line, and -T 10 limits the request to 10 s,
    // well inside the 30 s allowed for the whole program.
    ipptool.start(
        findProgram(QStringLiteral("ipptool")),
        {QStringLiteral("-c"), QStringLiteral("-T"), QStringLiteral("10"), uri, path(QStringLiteral("get-jobs.test"))});
    // An ipptool that could not be started also comes through here. It has no output, so the
    // result is an empty list, the same as when there are no jobs.
    if (!ipptool.waitForFinished(30000)) {
        ipptool.kill();
        ipptool.waitForFinished();
    }
    const QStringList lines =
        QString::fromUtf8(ipptool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<Job> result;
    if (lines.isEmpty())
        return result;
    const QStringList header = lines.first().split(QLatin1Char(','));
    // A column missing from the header gets index -1, for which cells.value() returns an empty
    // string.
    const auto column = [&header](const char* name) { return header.indexOf(QString::fromLatin1(name)); };
    const int id = column("job-id"), name = column("job-name"), copies = column("copies"), state = column("job-state"),
              impressions = column("job-impressions-completed");
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char(','));
        // Lines are cut at every comma, so titles to look for must not contain one: a comma in the
        // title makes six cells against a header of five, and the line is skipped.
        if (cells.size() != header.size() || cells.value(name) != title)
            continue;
        Job job;
        job.id = cells.value(id).toInt();
        job.title = cells.value(name);
        // An empty cell keeps the default of Job: one copy here, and -1 impressions below, which
        // tells "not reported" apart from 0.
        if (!cells.value(copies).isEmpty())
            job.copies = cells.value(copies).toInt();
        job.state = cells.value(state);
        if (!cells.value(impressions).isEmpty())
            job.impressions = cells.value(impressions).toInt();
        result << job;
    }
    return result;
}

// Asks at least once, even with a timeout of 0. Only a single ended job stops the wait early; with
// no job or several of that title it runs until the deadline and returns the last answer. The
// deadline is checked between queries, so a slow query can make the call last longer.
QList<PrivatePrintServer::Job> PrivatePrintServer::waitForJobs(const QString& title, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QList<Job> found;
    do {
        found = jobs(title);
        if (found.size() == 1 && ended(found.first().state))
            break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return found;
}
