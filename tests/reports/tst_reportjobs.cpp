/*
 * Checks the calls that the ReportJobs functions make on a report component, without producing a
 * report. A RecordingReportComponent writes each call as a string to ownLog, and the tests compare
 * the whole list, so an extra, missing or misplaced call fails. The formula text for a
 * participant's proof is checked separately as a plain string.
 */
#include "RecordingReportComponent.h"
#include "ReportJobs.h"

#include <QTest>

using ReportJobs::ResultChoice;

class TestReportJobs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proofSetsFormulaThenWindowStateBeforePreparing();
    void proofFormulaKeepsTheNipALiteral_data();
    void proofFormulaKeepsTheNipALiteral();
    void sppPassesOnlyTheChoicesMade_data();
    void sppPassesOnlyTheChoicesMade();
    void bdpNeverSetsAFormula();
};

// Here the window state is set before prepare, whereas the SPP and BDP jobs set it afterwards. No
// destination or copies are passed.
void TestReportJobs::proofSetsFormulaThenWindowStateBeforePreparing() {
    RecordingReportComponent component;
    ReportJobs::runParticipantProof(component, QStringLiteral("10234"));
    QCOMPARE(component.ownLog, (QStringList{"formula:{Tdnp.NIP} = \"10234\"", "windowState:2", "prepare", "print"}));
}

// The number goes between double quotes, and each double quote inside it is doubled; nothing else
// changes. So A"1 is written as "A""1".
void TestReportJobs::proofFormulaKeepsTheNipALiteral_data() {
    QTest::addColumn<QString>("nip");
    QTest::addColumn<QString>("formula");
    QTest::newRow("plain") << "10234"
                           << "{Tdnp.NIP} = \"10234\"";
    // An empty number still gives a comparison with the empty text. The condition is not dropped,
    // which would select every participant.
    QTest::newRow("empty") << ""
                           << "{Tdnp.NIP} = \"\"";
    QTest::newRow("double quote") << "A\"1"
                                  << "{Tdnp.NIP} = \"A\"\"1\"";
    QTest::newRow("single quote") << "A'01"
                                  << "{Tdnp.NIP} = \"A'01\"";
    // Both quotes in the input are doubled and the enclosing pair is added, giving three in a row
    // at each end. The words between stay part of the text and do not become a condition.
    QTest::newRow("injection") << "\" or True or \""
                               << "{Tdnp.NIP} = \"\"\" or True or \"\"\"";
    // Braces mark a field in a formula, but inside the quotes they are ordinary characters.
    QTest::newRow("brace") << "{Tspp.NIP}"
                           << "{Tdnp.NIP} = \"{Tspp.NIP}\"";
}

void TestReportJobs::proofFormulaKeepsTheNipALiteral() {
    QFETCH(QString, nip);
    QFETCH(QString, formula);
    QCOMPARE(ReportJobs::participantProofFormula(nip), formula);
}

void TestReportJobs::sppPassesOnlyTheChoicesMade_data() {
    QTest::addColumn<int>("choice"); // -1: none chosen
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QStringList>("log");
    // Without a choice or destination their setters are not called, so the component keeps what it
    // had. The copies are always passed on, even 0.
    QTest::newRow("nothing chosen") << -1 << -1 << 0 << QStringList{"prepare", "windowState:2", "copies:0", "print"};
    // SEMUA sets an explicit empty formula, which replaces one left by an earlier run. Leaving the
    // call out would keep the old selection.
    QTest::newRow("SEMUA to preview") << int(ResultChoice::All) << 0 << 1
                                      << QStringList{"formula:",      "destination:0", "prepare",
                                                     "windowState:2", "copies:1",      "print"};
    QTest::newRow("LULUS to printer")
        << int(ResultChoice::Passed) << 1 << 3
        << QStringList{
               "formula:{Tspp.Keterangan} = True", "destination:1", "prepare", "windowState:2", "copies:3", "print"};
    QTest::newRow("TIDAK LULUS, no destination")
        << int(ResultChoice::Failed) << -1 << 10
        << QStringList{"formula:{Tspp.Keterangan} = False", "prepare", "windowState:2", "copies:10", "print"};
}

void TestReportJobs::sppPassesOnlyTheChoicesMade() {
    QFETCH(int, choice);
    QFETCH(int, destination);
    QFETCH(int, copies);
    QFETCH(QStringList, log);
    RecordingReportComponent component;
    // The table holds plain integers, so -1 is turned into an empty optional here and any other
    // value is passed as chosen.
    ReportJobs::runSppReport(component, choice < 0 ? std::nullopt : std::optional(ResultChoice(choice)),
                             destination < 0 ? std::nullopt : std::optional<qint32>(destination), qint16(copies));
    QCOMPARE(component.ownLog, log);
}

// Both runs use one component, so the log holds four calls and then five. Only the second run
// names a destination, which comes before prepare.
void TestReportJobs::bdpNeverSetsAFormula() {
    RecordingReportComponent component;
    ReportJobs::runBdpReport(component, std::nullopt, 2);
    ReportJobs::runBdpReport(component, 1, 0);
    QCOMPARE(component.ownLog, (QStringList{"prepare", "windowState:2", "copies:2", "print", "destination:1", "prepare",
                                            "windowState:2", "copies:0", "print"}));
}

// Nothing here opens a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestReportJobs)
#include "tst_reportjobs.moc"
