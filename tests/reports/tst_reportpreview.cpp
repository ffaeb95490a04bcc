/*
 * Drives the report preview the way a clerk does, by clicking its buttons and triggering the menu
 * commands that open it, and then checks the files, window state and messages that result. init()
 * gives each test its own data folder, with layouts and two results, and a message service that
 * takes scripted answers and records what was said. Previews opened through a command are not
 * handed to the test, so shownPreview() looks them up among the top-level windows and cleanup()
 * closes them. Save answers must be queued, and timers for modal dialogs set, before the click
 * that needs them.
 */
#include "Application.h"
#include "BrowseWindow.h"
#include "DataSession.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"
#include "XlsxCells.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Qt Test calls init() and cleanup() around each test function and each data row, so a table
// dropped or a layout file removed in one run is back for the next.
class TestReportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void excelIsSavedBesidePdfFromTheSameFolder();
    void theSummaryOpensFromTheResultsGridAndFromLaporan_data();
    void theSummaryOpensFromTheResultsGridAndFromLaporan();
    void aMissingSummaryLayoutIsReported_data();
    void aMissingSummaryLayoutIsReported();
    void aPageThatCannotBeReadIsToldAndTheWindowStays();
    void thePrintDialogShowsTheLayoutsPaperAndKeepsIt();

private:
    // Null when no preview is visible, which is also how a test proves that none was opened.
    ReportPreview* shownPreview() const;
    // The summary's command where the clerk finds it: "Ringkasan..." in frmgaya's grid menu, or
    // "Ringkasan Hasil Pelatihan" under LAPORAN in the main menu; with the window it is in.
    static std::pair<QAction*, QWidget*> summaryCommand(WindowRegistry& windows, const QString& where);
    std::unique_ptr<TestDataFolder> data_;
    // Previews and windows are given a reference to this object, so it has to outlive them; see
    // the end of cleanup().
    std::unique_ptr<ScriptedMessageService> messages_;
};

void TestReportPreview::init() {
    data_ = std::make_unique<TestDataFolder>();
    messages_ = std::make_unique<ScriptedMessageService>();
    // The layouts are written as files into the test's folder, so a test can delete one without
    // touching the shipped text.
    ReportLayouts::install(data_->folder());
    // One participant passed and one failed, as the last value says. A report limited to those who
    // passed therefore has exactly one record, Siti Nurhaliza.
    data_->insert(QStringLiteral("Tspp"),
                  {{"10234", "Siti Nurhaliza", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
                   {"10007", "Budi Santoso", "Bagian SDM", "Pengantar Komputer", "13/09/2004", "2004-09-17", false}});
}

void TestReportPreview::cleanup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ReportPreview*>(widget))
            widget->close();
    }
    // A window that deletes itself on closing does so through a deferred delete event. Sending
    // those events now destroys it before the next init() replaces the data and messages it was
    // using.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ReportPreview* TestReportPreview::shownPreview() const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The visibility check passes over a preview that has been closed but not yet destroyed.
        if (auto* preview = qobject_cast<ReportPreview*>(widget); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

void TestReportPreview::excelIsSavedBesidePdfFromTheSameFolder() {
    // The document is shared with the preview, and the test keeps its own handle to ask for the
    // print date later.
    auto document = std::make_shared<const ReportDocument>(
        buildReport(data_->filePath(QStringLiteral("spp.rpt")),
                    ReportJobs::resultFormula(ReportJobs::ResultChoice::Passed), data_->source()));
    ReportPreview preview(document, *messages_, data_->settings());
    auto* excel = preview.findChild<QPushButton*>(QStringLiteral("cmdexcel"));
    QVERIFY(excel);
    QCOMPARE(excel->text(), QStringLiteral("Simpan &Excel..."));
    const QString folder = data_->filePath(QStringLiteral("laporan"));
    QVERIFY(QDir().mkpath(folder));
    // The answer has to wait in the service before the click, because the file name is asked for
    // while click() runs. It has no extension: the file is expected as lulus.xlsx here and as
    // lulus.pdf below.
    messages_->answerNextSave(folder + QStringLiteral("/lulus"));
    excel->click();
    QCOMPARE(messages_->saveQuestions.last().title,
             QStringLiteral("Simpan Laporan Hasil Pelatihan Peserta (SPP) sebagai Excel"));
    QCOMPARE(messages_->notices.size(), 1);
    QCOMPARE(messages_->notices[0].text,
             QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(folder + QStringLiteral("/lulus.xlsx"))));
    // The notice must belong to the preview it came from, not to some other window.
    QCOMPARE(messages_->notices[0].window, &preview);
    const QJsonArray sheets = readXlsx(folder + QStringLiteral("/lulus.xlsx"));
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets[0][QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), 2); // the header and the one result LULUS selected
    // Row 0 is the header, so row 1 is the first record; cell 1 is its second column, the name.
    QCOMPARE(rows[1].toArray()[1][QStringLiteral("value")].toString(), QStringLiteral("Siti Nurhaliza"));
    // Simpan PDF starts where the Excel file went, with the report's title and the day as the name,
    // and says where the file went.
    messages_->answerNextSave(folder + QStringLiteral("/lulus"));
    preview.findChild<QPushButton*>(QStringLiteral("cmdpdf"))->click();
    QCOMPARE(messages_->saveQuestions.last().title,
             QStringLiteral("Simpan Laporan Hasil Pelatihan Peserta (SPP) sebagai PDF"));
    // The folder is the one used for the Excel file, although nothing but that earlier save
    // mentioned it. A report printed on 5 March 2024 would be proposed with a name ending in
    // "2024-03-05.pdf".
    QCOMPARE(messages_->saveQuestions.last().proposedPath,
             folder + QStringLiteral("/Laporan Hasil Pelatihan Peserta (SPP) %1.pdf")
                          .arg(document->printedAt().date().toString(Qt::ISODate)));
    // QFileInfo gives size 0 for a file that does not exist, so this catches a missing file as
    // well as an empty one.
    QVERIFY(QFileInfo(folder + QStringLiteral("/lulus.pdf")).size() > 0);
    QCOMPARE(messages_->notices.size(), 2);
    QCOMPARE(messages_->notices[1].text,
             QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(folder + QStringLiteral("/lulus.pdf"))));
    QVERIFY(messages_->messages.isEmpty());
}

// Opens the window as a side effect, so windows must already be registered. The action is found by
// object name and not by caption, which leaves the caption for the caller to check.
std::pair<QAction*, QWidget*> TestReportPreview::summaryCommand(WindowRegistry& windows, const QString& where) {
    if (where == QLatin1String("LAPORAN")) {
        QWidget* menu = windows.open(QStringLiteral("frmutama"));
        return {menu->findChild<QMenu*>(QStringLiteral("laporan"))->findChild<QAction*>(QStringLiteral("ringkasan")),
                menu};
    }
    auto* results = qobject_cast<BrowseWindow*>(windows.open(QStringLiteral("frmgaya")));
    return {results->gridMenu()->findChild<QAction*>(QStringLiteral("mnuringkasan")), results};
}

void TestReportPreview::theSummaryOpensFromTheResultsGridAndFromLaporan_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("caption");
    QTest::newRow("results grid") << "frmgaya"
                                  << "Ringkasan...";
    QTest::newRow("main menu") << "LAPORAN"
                               << "Ringkasan Hasil Pelatihan";
}

void TestReportPreview::theSummaryOpensFromTheResultsGridAndFromLaporan() {
    QFETCH(QString, where);
    QFETCH(QString, caption);
    // The context is made from the session, messages and registry, so these are created first.
    // registerWindows() then has to run before summaryCommand() can open a window by its name.
    WindowRegistry windows;
    DataSession session(data_->settings());
    const WindowContext context{data_->settings(), session, *messages_, windows};
    Application application(context);
    registerWindows(context, application);
    QAction* summary = summaryCommand(windows, where).first;
    QVERIFY(summary);
    QCOMPARE(summary->text(), caption);
    // Of the grids, only the results window has it.
    auto* units = qobject_cast<BrowseWindow*>(windows.open(QStringLiteral("frmunit")));
    QVERIFY(!units->gridMenu()->findChild<QAction*>(QStringLiteral("mnuringkasan")));
    summary->trigger();
    ReportPreview* preview = shownPreview();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Pratinjau - Ringkasan Hasil Pelatihan"));
    QVERIFY(preview->isMaximized());
    QVERIFY(messages_->messages.isEmpty());
    // The registry is declared first and so destroyed last. Closing the windows here ends them
    // while the session and application they were registered with still exist.
    windows.closeAll();
}

void TestReportPreview::aMissingSummaryLayoutIsReported_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("results grid") << "frmgaya";
    QTest::newRow("main menu") << "LAPORAN";
}

void TestReportPreview::aMissingSummaryLayoutIsReported() {
    QFETCH(QString, where);
    // The result of the removal is checked, so the test cannot go on with the layout still in
    // place.
    QVERIFY(QFile::remove(data_->filePath(QString::fromLatin1(ReportJobs::summaryFile))));
    WindowRegistry windows;
    DataSession session(data_->settings());
    const WindowContext context{data_->settings(), session, *messages_, windows};
    Application application(context);
    registerWindows(context, application);
    const auto [summary, window] = summaryCommand(windows, where);
    summary->trigger();
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.contains(QStringLiteral("ringkasan.rpt")), qPrintable(messages_->last().text));
    QVERIFY(!shownPreview());
    // The window the command was given in must survive the failure, so that the clerk can carry on
    // there.
    QVERIFY(window->isVisible());
    windows.closeAll();
}

void TestReportPreview::aPageThatCannotBeReadIsToldAndTheWindowStays() {
    QList<QVariantList> many;
    // These come on top of the two from init(). At no more than 27 records a page, the last page
    // lies far beyond the one shown first.
    for (int i = 0; i < 600; ++i)
        many << QVariantList{QString::number(20000 + i), QStringLiteral("Peserta %1").arg(i), "", "", "", "", true};
    data_->insert(QStringLiteral("Tspp"), many);
    auto document = std::make_shared<const ReportDocument>(
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), {}, data_->source()));
    ReportPreview preview(document, *messages_, data_->settings());
    QCOMPARE(preview.currentPage(), 0);
    // Later pages are read as they are shown; meanwhile another program took the table away.
    data_->exec(QStringLiteral("DROP TABLE \"Tspp\""));
    // The page count is known from building the report and needs no table any more; only the
    // page's contents have to be read now.
    preview.showPage(document->pageCount() - 1);
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.startsWith(QStringLiteral("Data laporan tidak dapat dibaca.")),
             qPrintable(messages_->last().text));
    // The preview stays on the page it could read. Pages count from 0 in the code and from 1 on
    // the label, so page 0 reads "Halaman 1".
    QCOMPARE(preview.currentPage(), 0);
    QCOMPARE(preview.findChild<QLabel*>(QStringLiteral("lblhalaman"))->text(),
             QStringLiteral("Halaman 1 dari %1").arg(document->pageCount()));
}

// Qt's print dialog offers paper and orientation in its Properti; the report is laid out on its
// layout's paper, so the dialog shows that paper and does not let it be changed.
void TestReportPreview::thePrintDialogShowsTheLayoutsPaperAndKeepsIt() {
    auto document = std::make_shared<const ReportDocument>(
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), {}, data_->source()));
    QCOMPARE(document->pageSize(), QSizeF(297, 210)); // A4 landscape
    ReportPreview preview(document, *messages_, data_->settings());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // A failing QVERIFY inside a lambda only leaves that lambda, and a timer might not fire at
    // all. This flag is set after the innermost check, so it proves that all of them were reached.
    bool looked = false;
    // The print button does not return while its modal dialog is open. The timer is set before the
    // click and fires in the dialog's own event loop.
    QTimer::singleShot(0, this, [this, &looked] {
        auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        QVERIFY(print);
        // Rejects the dialog however the lambda is left, also by a failed check; otherwise the
        // dialog would stay open and the test would hang.
        const std::unique_ptr<QDialog, void (*)(QDialog*)> closing(print, [](QDialog* d) { d->reject(); });
        QCOMPARE(print->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        // Only the paper is fixed; the number of copies stays the clerk's choice.
        QVERIFY(print->findChild<QWidget*>(QStringLiteral("copies"))->isEnabled());
        auto* properties = print->findChild<QPushButton*>(QStringLiteral("properties"));
        QVERIFY(properties);
        // The same arrangement one level deeper: properties->click() blocks in the second dialog,
        // and this timer runs inside it.
        QTimer::singleShot(0, this, [&looked] {
            auto* page = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(page);
            const std::unique_ptr<QDialog, void (*)(QDialog*)> closingPage(page, [](QDialog* d) { d->reject(); });
            auto* paper = page->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            QVERIFY(paper);
            QVERIFY2(paper->currentText().startsWith(QLatin1String("A4")), qPrintable(paper->currentText()));
            auto* landscape = page->findChild<QRadioButton*>(QStringLiteral("landscape"));
            QVERIFY(landscape);
            QVERIFY(landscape->isChecked());
            // Besides being disabled, each control must explain itself with a tooltip that
            // mentions the layout ("tata letak").
            for (const char* name : {"pageSizeCombo", "portrait", "landscape", "topMargin", "leftMargin"}) {
                auto* control = page->findChild<QWidget*>(QString::fromLatin1(name));
                if (!control)
                    QFAIL(name);
                QVERIFY2(!control->isEnabled(), name);
                QVERIFY2(control->toolTip().contains(QLatin1String("tata letak")), name);
            }
            auto* topMargin = page->findChild<QDoubleSpinBox*>(QStringLiteral("topMargin"));
            QVERIFY(topMargin);
            // The layout has margins of its own, so the printer must not add another.
            QCOMPARE(topMargin->value(), 0.0);
            looked = true;
        });
        properties->click();
    });
    // Returns only after both dialogs have been rejected, so looked has its final value on the
    // next line.
    preview.findChild<QPushButton*>(QStringLiteral("cmdcetak"))->click();
    QVERIFY(looked);
    QVERIFY(messages_->messages.isEmpty());
}

// The class is defined in this source file, so moc's output is included after it; without that,
// the members Q_OBJECT declares would have no definition.
QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
