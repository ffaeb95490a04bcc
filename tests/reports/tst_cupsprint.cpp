#include "BandedReportComponent.h"
#include "PrivatePrintServer.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QTest>

// Prints through a real CUPS scheduler, one of this test's own whose queue writes into a file, and
// reads the job back from the scheduler's record. Without a scheduler of its own the test skips:
// it never prints on the machine's printers.
namespace {
// A job title no other test run uses, so each test finds its own job.
QString uniqueTitle(const QString& what) {
    return QStringLiteral("diklat-%1-%2-%3")
        .arg(what)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Gives the layout's report, and so its print job, the title.
bool retitle(const QString& layoutFile, const QString& title) {
    QFile file(layoutFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    bool found = false;
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("report "))) {
            line = QStringLiteral("report \"%1\"").arg(title);
            found = true;
        }
    }
    return found && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(lines.join(QLatin1Char('\n')).toUtf8()) > 0;
}
} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void oneJobWithTheRequestedCopies_data();
    void oneJobWithTheRequestedCopies();

private:
    std::unique_ptr<PrivatePrintServer> server_;
};

void TestCupsPrint::initTestCase() {
    // Before any CUPS call: from here on this process knows no scheduler but its own.
    server_ = std::make_unique<PrivatePrintServer>();
    if (!server_->start())
        QSKIP(qPrintable(QStringLiteral("no CUPS scheduler of this test's own: ") + server_->failure()));
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    QCOMPARE(info.printerName(), server_->printerName());
}

void TestCupsPrint::cleanupTestCase() {
    server_.reset();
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
    const QString title = uniqueTitle(QStringLiteral("spp"));
    QVERIFY(retitle(data.filePath(QStringLiteral("spp.rpt")), title));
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
    ReportJobs::runSppReport(component, ReportJobs::ResultChoice::All, ReportComponent::Printer, qint16(copies));
    QVERIFY(messages.messages.isEmpty());
    // The clerk is told where it went, without a box to close.
    QCOMPARE(messages.notices.size(), 1);
    QCOMPARE(messages.notices[0].text, QStringLiteral("Dikirim ke printer %1: %2 (2 halaman, %3 salinan)")
                                           .arg(server_->printerName(), title)
                                           .arg(copies));

    const QList<PrivatePrintServer::Job> arrived = server_->waitForJobs(title);
    QCOMPARE(arrived.size(), 1);
    const PrivatePrintServer::Job& job = arrived.first();
    QCOMPARE(job.state, QStringLiteral("completed"));
    QCOMPARE(job.copies, copies);
    // The two pages are painted once; CUPS makes the copies. Pages repeated as well would give copies x copies.
    QCOMPARE(job.impressions, 2 * copies);
    QVERIFY(QFileInfo(server_->outputFile()).size() > 0);
}

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
