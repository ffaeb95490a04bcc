/*
 * Runs a BandedReportComponent against a temporary data folder and checks what it delivers, which
 * settings it keeps and how it fails. Most tests hand it a RecordingOutput, so a run ends as a
 * short log string; the last two use SystemReportOutput to reach the real preview window and the
 * printing path. initTestCase redirects printing once for the whole program. After that, init
 * builds a new folder, layouts, three records and component before each test, and cleanup deletes
 * leftover preview windows.
 */
#include "BandedReportComponent.h"
#include "PrivatePrintServer.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Records where each run went instead of opening a window or printing.
class RecordingOutput : public ReportOutput {
public:
    // The entry holds the window mode and the record count, so a maximized preview of three
    // records logs "preview:max:3". The document itself is not kept.
    void preview(std::shared_ptr<const ReportDocument> document, bool maximized) override {
        log << QStringLiteral("preview:%1:%2").arg(maximized ? "max" : "normal").arg(document->recordCount());
    }
    void print(const ReportDocument& document, int copies) override {
        log << QStringLiteral("print:%1:%2").arg(copies).arg(document.recordCount());
    }
    // Entries stand in the order of delivery. An empty list means that the run neither previewed
    // nor printed.
    QStringList log;
};

// Builds one Tspp row, with the values in the table's column order. Only nip, the name made from
// it and passed vary: result("2", false) is named "Nama 2" and is the kind of row the Failed
// choice selects.
QVariantList result(const QString& nip, bool passed) {
    return {nip, "Nama " + nip, "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", passed};
}

// A run does not hand back the window it opens, so it is looked up among the application's
// top-level widgets. Hidden previews are skipped, and the result is null when none is visible.
ReportPreview* openPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<ReportPreview*>(widget); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}
} // namespace

class TestReportComponent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithTheDocumentedSettings();
    void runsToTheDestinationWithTheCopies_data();
    void runsToTheDestinationWithTheCopies();
    void keepsItsSettingsFromRunToRun();
    void failuresAreReportErrors_data();
    void failuresAreReportErrors();
    void factoryFindsRelativeFilesInTheDataFolder();
    void previewOpensOnTheFirstPageAndPages();
    void noPrinterIsAReportError();

private:
    QTemporaryDir noPrintServer_;
    std::unique_ptr<TestDataFolder> data_;
    ScriptedMessageService messages_;
    // Shared with the component, so the test can read the log that the component's runs write to.
    std::shared_ptr<RecordingOutput> output_;
    // Declared last and therefore destroyed first, while the folder, messages and output it was
    // built with still exist.
    std::unique_ptr<BandedReportComponent> spp_;
};

void TestReportComponent::initTestCase() {
    // This program prints only to a print server that does not exist, so not even a run by hand
    // reaches a real printer, and the component's own failure for "no printer" shows.
    QVERIFY(noPrintServer_.isValid());
    useOnlyPrintServer(noPrintServer_.filePath(QStringLiteral("cups.sock")), noPrintServer_.path());
}

void TestReportComponent::init() {
    // The folder must exist before layouts and records can go into it, and the component is built
    // last from its paths and settings. Records 1 and 3 passed and record 2 did not, so the counts
    // to expect are 3 for all, 2 for passed and 1 for failed.
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    data_->insert(QStringLiteral("Tspp"), {result("1", true), result("2", false), result("3", true)});
    // The message service is one object for all tests, unlike the other fixtures, so messages from
    // the previous test have to be dropped here.
    messages_.clear();
    output_ = std::make_shared<RecordingOutput>();
    spp_ = std::make_unique<BandedReportComponent>(data_->filePath(QStringLiteral("spp.rpt")), data_->settings(),
                                                   messages_, output_);
}

void TestReportComponent::cleanup() {
    // The cast gives null for other kinds of widget, and deleting null does nothing. The loop
    // walks a returned list, so deleting windows does not disturb it. Without this, openPreview
    // could find a window from an earlier test.
    for (QWidget* widget : QApplication::topLevelWidgets())
        delete qobject_cast<ReportPreview*>(widget);
}

void TestReportComponent::startsWithTheDocumentedSettings() {
    QCOMPARE(spp_->reportFileName(), data_->filePath(QStringLiteral("spp.rpt")));
    QVERIFY(!spp_->selectionFormula());
    QCOMPARE(spp_->destination(), qint32(ReportComponent::Preview));
    QCOMPARE(spp_->windowState(), 0);
    QCOMPARE(spp_->copiesToPrinter(), qint16(1));
    spp_->prepare();
    spp_->printReport();
    // With nothing set, the run goes to a preview in the normal window state and takes all three
    // records.
    QCOMPARE(output_->log, QStringList{"preview:normal:3"});
}

// No row sets a formula, so each log entry ends in 3. The boxes column is the number of messages
// the user must see.
void TestReportComponent::runsToTheDestinationWithTheCopies_data() {
    QTest::addColumn<int>("destination"); // -1: not set
    QTest::addColumn<int>("copies");      // -1: not set
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("boxes");
    QTest::newRow("printer, starting copies") << 1 << -1 << QStringList{"print:1:3"} << 0;
    QTest::newRow("printer, 3 copies") << 1 << 3 << QStringList{"print:3:3"} << 0;
    QTest::newRow("printer, 10 copies") << 1 << 10 << QStringList{"print:10:3"} << 0;
    // Zero copies is not an error: the run returns normally, delivers nothing and shows one
    // message instead.
    QTest::newRow("printer, 0 copies prints nothing") << 1 << 0 << QStringList() << 1;
    QTest::newRow("preview ignores 0 copies") << 0 << 0 << QStringList{"preview:max:3"} << 0;
    // The destination is left at its starting value, which is the preview, and there the copies
    // have no effect on the log.
    QTest::newRow("starting destination, 2 copies") << -1 << 2 << QStringList{"preview:max:3"} << 0;
}

void TestReportComponent::runsToTheDestinationWithTheCopies() {
    QFETCH(int, destination);
    QFETCH(int, copies);
    QFETCH(QStringList, log);
    QFETCH(int, boxes);
    // For -1 the setter is not called at all, so the row tests the component's own starting value.
    if (destination >= 0)
        spp_->setDestination(destination);
    // The same order as in ReportJobs::runSppReport: destination, prepare, window state, copies,
    // print.
    spp_->prepare();
    spp_->setWindowState(ReportComponent::Maximized);
    if (copies >= 0)
        spp_->setCopiesToPrinter(qint16(copies));
    spp_->printReport();
    QCOMPARE(output_->log, log);
    QCOMPARE(messages_.messages.size(), boxes);
    // last() needs a non-empty list. The size comparison above has already ended the test if the
    // expected message is absent.
    if (boxes) {
        QCOMPARE(messages_.last().text, QStringLiteral("Jumlah cetak 0 lembar: laporan tidak dikirim ke printer.\n"
                                                       "Naikkan Jumlah Cetak, lalu tekan CETAK lagi."));
        QCOMPARE(messages_.last().icon, MessageIcon::Information);
    }
}

void TestReportComponent::keepsItsSettingsFromRunToRun() {
    using ReportJobs::ResultChoice;
    // The arguments after the component are choice, destination and copies. Passed selects records
    // 1 and 3, and two copies go to the printer: "print:2:2".
    ReportJobs::runSppReport(*spp_, ResultChoice::Passed, 1, 2);
    ReportJobs::runSppReport(*spp_, std::nullopt, std::nullopt, 1);      // formula and printer stay
    // Only record 2 failed, so the preview holds one record.
    ReportJobs::runSppReport(*spp_, ResultChoice::Failed, 0, 1);         // replaced
    // The destination is not given and stays at the preview from the run before.
    ReportJobs::runSppReport(*spp_, ResultChoice::All, std::nullopt, 1); // the empty formula: all again
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(output_->log, (QStringList{"print:2:2", "print:1:2", "preview:max:1", "preview:max:3"}));
    // insert adds to the three existing records, so with the empty formula still in force the next
    // run counts four.
    data_->insert(QStringLiteral("Tspp"), {result("4", true)});
    ReportJobs::runSppReport(*spp_, std::nullopt, std::nullopt, 1); // each run reads the records afresh
    QCOMPARE(output_->log.last(), QStringLiteral("preview:max:4"));
}

// Each row breaks one thing. The error text must contain every string in parts, so the user learns
// both where the trouble is and what it is.
void TestReportComponent::failuresAreReportErrors_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("removeLayout");
    QTest::addColumn<bool>("breakDatabase");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("missing layout") << "" << true << false << QStringList{"/data/spp.rpt", "tidak ditemukan"};
    // Positions count from 1: the field with its braces takes 17 characters, then come a space,
    // the equals sign and a space, so Benar starts at 21.
    QTest::newRow("malformed formula") << "{Tspp.Keterangan} = Benar" << false << false
                                       << QStringList{"posisi 21", "Benar"};
    QTest::newRow("unknown field") << "{Tspp.Lulus} = True" << false << false
                                   << QStringList{"posisi 1", "{Tspp.Lulus} tidak dikenal"};
    QTest::newRow("unreadable database") << "" << false << true << QStringList{"DIKLAT.mdb", "bukan basis data SQLite"};
}

void TestReportComponent::failuresAreReportErrors() {
    QFETCH(QString, formula);
    QFETCH(bool, removeLayout);
    QFETCH(bool, breakDatabase);
    QFETCH(QStringList, parts);
    if (removeLayout)
        QVERIFY(QFile::remove(spp_->reportFileName()));
    // The file stays in place but no longer holds a database. It is closed at the end of this
    // block, which writes the text out before the run opens it.
    if (breakDatabase) {
        QFile file(data_->databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("bukan basis data");
    }
    // An empty string in the table means that no formula is set, not that an empty one is.
    if (!formula.isEmpty())
        spp_->setSelectionFormula(formula);
    // Any destination would do for the error itself. With the printer, a run that got through by
    // mistake would leave a print entry in the log.
    spp_->setDestination(ReportComponent::Printer);
    try {
        spp_->printReport();
        QFAIL("the run succeeded");
    } catch (const ReportError& error) {
        for (const QString& part : parts)
            QVERIFY2(error.text().contains(part), qPrintable(error.text()));
    }
    // A failed run must stop before it delivers anything.
    QVERIFY(output_->log.isEmpty());
}

// A bare file name is resolved against the data folder, while an absolute path is kept as given.
void TestReportComponent::factoryFindsRelativeFilesInTheDataFolder() {
    const ReportComponentFactory factory = bandedReportComponents(data_->settings(), messages_);
    QCOMPARE(factory(QStringLiteral("crbukti.rpt"))->reportFileName(), data_->settings().dataFile("crbukti.rpt"));
    QCOMPARE(factory(QStringLiteral("/srv/laporan/spp.rpt"))->reportFileName(), QStringLiteral("/srv/laporan/spp.rpt"));
}

void TestReportComponent::previewOpensOnTheFirstPageAndPages() {
    // These 60 rows join the three from init, so 63 records are spread over the three pages
    // expected below.
    QList<QVariantList> rows;
    for (int i = 0; i < 60; ++i)
        rows << result(QStringLiteral("N%1").arg(i), i % 2);
    data_->insert(QStringLiteral("Tspp"), rows);
    // A component of its own, because the one from init writes to the recording output and would
    // open no window.
    BandedReportComponent component(data_->filePath(QStringLiteral("spp.rpt")), data_->settings(), messages_,
                                    std::make_shared<SystemReportOutput>(messages_));
    ReportJobs::runSppReport(component, std::nullopt, 0, 1);
    ReportPreview* preview = openPreview();
    QVERIFY(preview);
    QVERIFY(preview->isMaximized());
    QCOMPARE(preview->objectName(), QStringLiteral("frmpratinjau"));
    auto* page = preview->findChild<QLabel*>(QStringLiteral("lblhalaman"));
    QCOMPARE(page->text(), QStringLiteral("Halaman 1 dari 3"));
    // At either end of the document the button that would lead beyond it is disabled: back on the
    // first page, forward on the last.
    QVERIFY(!preview->findChild<QPushButton*>(QStringLiteral("cmdmundur"))->isEnabled());
    preview->findChild<QPushButton*>(QStringLiteral("cmdakhir"))->click();
    QCOMPARE(page->text(), QStringLiteral("Halaman 3 dari 3"));
    QVERIFY(!preview->findChild<QPushButton*>(QStringLiteral("cmdmaju"))->isEnabled());
    QTest::keyClick(preview, Qt::Key_PageUp);
    // currentPage counts from 0 while the label counts from 1. Page Up on "Halaman 3" goes from
    // index 2 to 1.
    QCOMPARE(preview->currentPage(), 1);
    // The page is drawn, not blank: a good part of it is ink.
    const QImage image = preview->renderPage(0);
    // Looks at every fourth pixel in both directions, about one in sixteen, and counts those
    // darker than mid-grey. More than 200 hits therefore stand for roughly 3200 dark pixels.
    int dark = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    QVERIFY(messages_.messages.isEmpty());
}

void TestReportComponent::noPrinterIsAReportError() {
    // This test program talks to a print server that does not exist (see initTestCase).
    BandedReportComponent component(data_->filePath(QStringLiteral("spp.rpt")), data_->settings(), messages_,
                                    std::make_shared<SystemReportOutput>(messages_));
    // With the real output, the missing printer must come out of printReport as a ReportError that
    // names the cause.
    component.setDestination(ReportComponent::Printer);
    try {
        component.printReport();
        QFAIL("printed without a printer");
    } catch (const ReportError& error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("Tidak ada printer bawaan")), qPrintable(error.text()));
    }
}

// The preview tests need widgets, so this main creates a full QApplication.
QTEST_MAIN(TestReportComponent)
#include "tst_reportcomponent.moc"
