#include "BandedReportComponent.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"

#include <QElapsedTimer>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

// Prints through the real CUPS scheduler onto its virtual PDF printer (cups-pdf) and reads the job
// back from CUPS' own record. scripts/start-cups sets the printer up; without it the test skips.
namespace {
struct Job {
    int id = 0;
    int copies = 1; // CUPS leaves the attribute out for one copy
    QString state;
    int impressions = -1;
};

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Every job of the printer, as CUPS records it (ipptool's CSV output of Get-Jobs).
QList<Job> jobs(const QString& printer) {
    static QTemporaryFile request;
    if (!request.isOpen()) {
        request.open();
        request.write("{\n NAME \"Get-Jobs\"\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                      " ATTR charset attributes-charset utf-8\n"
                      " ATTR naturalLanguage attributes-natural-language en\n"
                      " ATTR uri printer-uri $uri\n ATTR keyword which-jobs all\n"
                      " ATTR keyword requested-attributes job-id,copies,job-state,job-impressions-completed\n"
                      " STATUS successful-ok\n DISPLAY job-id\n DISPLAY copies\n DISPLAY job-state\n"
                      " DISPLAY job-impressions-completed\n}\n");
        request.flush();
    }
    const QString csv =
        run(QStringLiteral("ipptool"),
            {QStringLiteral("-c"), QStringLiteral("ipp://localhost/printers/") + printer, request.fileName()});
    QList<Job> result;
    const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char(','));
        if (cells.size() < 4)
            continue;
        Job job;
        job.id = cells[0].toInt();
        if (!cells[1].isEmpty())
            job.copies = cells[1].toInt();
        job.state = cells[2];
        job.impressions = cells[3].isEmpty() ? -1 : cells[3].toInt();
        result << job;
    }
    return result;
}

int lastJobId(const QString& printer) {
    int last = 0;
    for (const Job& job : jobs(printer))
        last = std::max(last, job.id);
    return last;
}
} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void oneJobWithTheRequestedCopies_data();
    void oneJobWithTheRequestedCopies();

private:
    QString printer_;
};

void TestCupsPrint::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ipptool")).isEmpty())
        QSKIP("CUPS client tools (lpstat, ipptool) are not installed; run scripts/install-deps");
    if (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QLatin1String("scheduler is running")))
        QSKIP("the CUPS scheduler is not running; scripts/start-cups starts it with a PDF printer");
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        QSKIP("CUPS has no default printer; scripts/start-cups adds the virtual PDF printer as the default");
    // Never send test pages to a printer with paper in it.
    const QString device = run(QStringLiteral("lpstat"), {QStringLiteral("-v"), info.printerName()});
    if (!device.contains(QLatin1String("cups-pdf:")))
        QSKIP(qPrintable(QStringLiteral("the default printer %1 is not the virtual PDF printer (%2)")
                             .arg(info.printerName(), device.trimmed())));
    printer_ = info.printerName();
}

void TestCupsPrint::oneJobWithTheRequestedCopies_data() {
    QTest::addColumn<int>("copies");
    QTest::newRow("one copy") << 1;
    QTest::newRow("three copies") << 3;
}

void TestCupsPrint::oneJobWithTheRequestedCopies() {
    QFETCH(int, copies);
    TestDataFolder data;
    ReportLayouts::install(data.folder());
    QList<QVariantList> rows;
    for (int i = 0; i < 40; ++i) // two pages
        rows << QVariantList{QStringLiteral("N%1").arg(i),
                             "Peserta",
                             "Bagian Umum",
                             "Pelayanan Prima",
                             "02/08/2004",
                             "2004-08-06",
                             i % 2};
    data.insert(QStringLiteral("Tspp"), rows);
    ScriptedMessageService messages;
    BandedReportComponent component(data.filePath(QStringLiteral("spp.rpt")), data.settings(), messages,
                                    std::make_shared<SystemReportOutput>(messages));
    const int before = lastJobId(printer_);
    ReportJobs::runSppReport(component, ReportJobs::ResultChoice::All, ReportComponent::Printer, qint16(copies));
    QVERIFY(messages.messages.isEmpty());

    QList<Job> arrived;
    QElapsedTimer timer;
    timer.start();
    do {
        arrived.clear();
        for (const Job& job : jobs(printer_)) {
            if (job.id > before)
                arrived << job;
        }
        if (!arrived.isEmpty() && arrived.first().state == QLatin1String("completed"))
            break;
        QTest::qWait(200);
    } while (timer.elapsed() < 30000);
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().copies, copies);
    // The two pages are painted once; CUPS makes the copies. Pages repeated as well would give copies x copies.
    if (arrived.first().state == QLatin1String("completed") && arrived.first().impressions >= 0)
        QCOMPARE(arrived.first().impressions, 2 * copies);
    qInfo("CUPS job %d: state %s, copies %d, impressions %d", arrived.first().id, qPrintable(arrived.first().state),
          arrived.first().copies, arrived.first().impressions);
}

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
