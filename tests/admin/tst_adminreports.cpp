/*
 * Runs the reports, report and init commands of the admin tool and checks exit codes, messages and
 * the files left in the data folder. Most tests call runAdmin inside the test process and collect
 * what it prints in strings. The full-disk tests start the tool as a program of its own through
 * AdminProgram, so that a FullDisk can be put under it. What an installed layout should hold comes
 * from ReportLayouts::shipped, and tests that edit a layout write the file before the command
 * runs.
 */
#include "AdminProgram.h"
#include "AdminTool.h"
#include "FullDisk.h"
#include "ReportLayouts.h"
#include "TestDataFolder.h"

#include <QDir>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int code = 0;
    QString out;
    QString err;
};

// The input stream reads from an empty string, so a command that reads an answer meets the end of
// input at once and cannot hang the test.
Run admin(Settings& settings, const QStringList& args) {
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    QString none;
    QTextStream in(&none);
    AdminIo io{out, err, in};
    run.code = runAdmin(args, settings, io);
    out.flush();
    err.flush();
    return run;
}

// A file that cannot be opened gives the same empty array as an empty file. Comparing with a
// layout that has text therefore also fails when the file is missing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once for each row.
class TestAdminReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsInstallsTheLayoutsAndKeepsEditedOnes();
    void initInstallsTheLayoutsToo();
    void anInstalledProgramCopiesItsSharedLayouts();
    void reportRendersToPdf();
    void reportRefusesBadInput_data();
    void reportRefusesBadInput();
    void aLayoutHoldingNothingCountsAsMissing_data();
    void aLayoutHoldingNothingCountsAsMissing();
    void aFullDiskLeavesNothingHalfWritten_data();
    void aFullDiskLeavesNothingHalfWritten();
    void aPdfThatDoesNotFitIsNotReportedWritten();
};

// An edited spp.rpt is in the folder before the command runs. It must come through byte for byte,
// while the two layouts that are missing are installed beside it in the same run.
void TestAdminReports::reportsInstallsTheLayoutsAndKeepsEditedOnes() {
    TestDataFolder data;
    QFile edited(data.filePath(QStringLiteral("spp.rpt")));
    QVERIFY(edited.open(QIODevice::WriteOnly));
    edited.write("# diubah oleh kantor\n");
    edited.close();
    const Run run = admin(data.settings(), {QStringLiteral("reports")});
    QCOMPARE(run.code, 0);
    QCOMPARE(contents(data.filePath(QStringLiteral("spp.rpt"))), QByteArray("# diubah oleh kantor\n"));
    for (const QString& name : {QStringLiteral("buktipeserta.rpt"), QStringLiteral("crbukti.rpt")}) {
        QCOMPARE(contents(data.filePath(name)), ReportLayouts::shipped(name));
        QVERIFY(QFileInfo(data.filePath(name)).isWritable());
    }
    QVERIFY2(run.out.contains(QStringLiteral("sudah ada, tidak diubah: ") + data.filePath(QStringLiteral("spp.rpt"))),
             qPrintable(run.out));
    // There is no switch to overwrite edited layouts: with --paksa the command ends with code 1.
    QCOMPARE(admin(data.settings(), {QStringLiteral("reports"), QStringLiteral("--paksa")}).code, 1);
}

void TestAdminReports::anInstalledProgramCopiesItsSharedLayouts() {
    // Run from the build folder there is no <prefix>/share/diklat/reports beside the program.
    QVERIFY(ReportLayouts::installedFolder().isEmpty());
    // An installed one copies from there, and a layout missing there comes from the compiled-in copy.
    QTemporaryDir share;
    QFile shared(share.filePath(QStringLiteral("spp.rpt")));
    QVERIFY(shared.open(QIODevice::WriteOnly));
    // The added last line tells the copy in the share folder from the compiled-in one, which is
    // otherwise the same text.
    shared.write(ReportLayouts::shipped(QStringLiteral("spp.rpt")) + "# dipasang dari share\n");
    shared.close();
    // The source is made read-only on purpose. QFile::copy carries permissions over, so a plain
    // copy would be read-only too and fail the isWritable check below.
    QVERIFY(shared.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TestDataFolder data;
    ReportLayouts::install(data.folder(), share.path());
    QVERIFY(contents(data.filePath(QStringLiteral("spp.rpt"))).endsWith("# dipasang dari share\n"));
    QVERIFY(QFileInfo(data.filePath(QStringLiteral("spp.rpt"))).isWritable());
    QCOMPARE(contents(data.filePath(QStringLiteral("crbukti.rpt"))),
             ReportLayouts::shipped(QStringLiteral("crbukti.rpt"), {}));
}

void TestAdminReports::initInstallsTheLayoutsToo() {
    // With false the folder starts without a database, so init has everything to make.
    TestDataFolder data(false);
    QCOMPARE(admin(data.settings(), {QStringLiteral("init")}).code, 0);
    for (const QString& name : ReportLayouts::names())
        QCOMPARE(contents(data.filePath(name)), ReportLayouts::shipped(name));
}

void TestAdminReports::reportRendersToPdf() {
    TestDataFolder data;
    QCOMPARE(admin(data.settings(), {QStringLiteral("reports")}).code, 0);
    // One record has Keterangan true and one false. The formula keeps only the first, hence "1
    // data" in the output and one of the two names in the PDF.
    data.insert(QStringLiteral("Tspp"),
                {{"10234", "Siti Nurhaliza", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
                 {"10007", "Budi Santoso", "Bagian SDM", "Pengantar Komputer", "13/09/2004", "2004-09-17", false}});
    const QString pdf = data.filePath(QStringLiteral("lulus.pdf"));
    const Run run =
        admin(data.settings(), {QStringLiteral("report"), QStringLiteral("spp"), QStringLiteral("--formula"),
                                QStringLiteral("{Tspp.Keterangan} = True"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("1 data, 1 halaman")), qPrintable(run.out));
    // The text is read back with the pdftotext program, where "-" sends it to standard output. It
    // must be on the search path: if it cannot start, waitForFinished returns false and the test
    // fails.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished());
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Siti Nurhaliza")) && !text.contains(QStringLiteral("Budi Santoso")),
             qPrintable(text));
}

void TestAdminReports::reportRefusesBadInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown report") << QStringList{"report", "gaji", "--pdf", "x.pdf"}
                                    << "laporan 'gaji' tidak dikenal";
    QTest::newRow("no pdf") << QStringList{"report", "spp"} << "pemakaian";
    QTest::newRow("formula without value")
        << QStringList{"report", "spp", "--pdf", "x.pdf", "--formula"} << "--formula memerlukan nilai";
    // The formula is 13 characters long including its last blank, so position 14, counted from 1,
    // is just past the end, where the value is missing.
    QTest::newRow("malformed formula") << QStringList{"report",        "crbukti", "--formula",
                                                      "{Tdnp.NIP} = ", "--pdf",   "x.pdf"}
                                       << "posisi 14";
    QTest::newRow("missing layout") << QStringList{"report", "buktipeserta", "--pdf", "x.pdf"} << "tidak ditemukan";
}

void TestAdminReports::reportRefusesBadInput() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDataFolder data;
    // The missing-layout row is the one that uses buktipeserta, so the layouts are not installed
    // for it. The other rows get them first, so that their error comes from the arguments and not
    // from an absent layout.
    if (!args.contains(QStringLiteral("buktipeserta")))
        QCOMPARE(admin(data.settings(), {QStringLiteral("reports")}).code, 0);
    const Run run = admin(data.settings(), args);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The rows give x.pdf without a folder, so it would appear in the current directory of the
    // test.
    QVERIFY(!QFile::exists(QStringLiteral("x.pdf")));
}

void TestAdminReports::aLayoutHoldingNothingCountsAsMissing_data() {
    QTest::addColumn<QByteArray>("found"); // what spp.rpt holds before `reports`
    QTest::addColumn<bool>("repaired");
    QTest::newRow("no byte") << QByteArray() << true;
    QTest::newRow("blanks and line ends") << QByteArray(" \n\t\r\n") << true;
    QTest::newRow("zero bytes, as a crash leaves a file") << QByteArray(4096, '\0') << true;
    QTest::newRow("one comment line is an edited copy") << QByteArray("#\n") << false;
    // The reports command does not judge whether a layout can be used: text that is not blank
    // stays as it is, and the exit code is still 0.
    QTest::newRow("a broken layout is still the office's") << QByteArray("band detail nan\n") << false;
}

void TestAdminReports::aLayoutHoldingNothingCountsAsMissing() {
    QFETCH(QByteArray, found);
    QFETCH(bool, repaired);
    TestDataFolder data;
    const QString path = data.filePath(QStringLiteral("spp.rpt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(found);
    file.close();
    const Run run = admin(data.settings(), {QStringLiteral("reports")});
    QCOMPARE(run.code, 0);
    // A repaired file must equal the shipped layout and a kept one the bytes written above. The
    // message checked next differs in the same way, so the user learns which of the two happened.
    QCOMPARE(contents(path), repaired ? ReportLayouts::shipped(QStringLiteral("spp.rpt")) : found);
    const QString told = repaired ? QStringLiteral("kosong atau tidak terbaca, dipasang ulang: ")
                                  : QStringLiteral("sudah ada, tidak diubah: ");
    QVERIFY2(run.out.contains(told + path), qPrintable(run.out));
}

void TestAdminReports::aFullDiskLeavesNothingHalfWritten_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("reports") << QStringList{"reports"};
    QTest::newRow("init --demo") << QStringList{"init", "--demo"};
    QTest::newRow("init") << QStringList{"init"};
}

// Each command runs twice on the same folder: first with the disk full, then with room. The second
// run shows that the failed one left nothing that stops or misleads a later attempt.
void TestAdminReports::aFullDiskLeavesNothingHalfWritten() {
    QFETCH(QStringList, args);
    FullDisk disk;
    qInfo("full disk through %s", qPrintable(disk.how()));
    // The slash at the end is needed, as the layout names are joined straight to this path further
    // down.
    const QString folder = disk.folder() + QStringLiteral("/data/");
    const AdminProgram tool(folder);
    const AdminProgram::Run full = tool.run(args, &disk);
    QVERIFY2(full.finished && !full.crashed && full.code == 1, qPrintable(full.err));
    QVERIFY2(full.err.contains(QStringLiteral("tidak dapat ditulis")), qPrintable(full.err));
    // These are the words for installed and created. A failed run must not print them even for a
    // part of its work.
    QVERIFY2(!full.out.contains(QStringLiteral("dipasang")) && !full.out.contains(QStringLiteral("dibuat")),
             qPrintable(full.out));
    // Nothing half-made is left: no empty layout that would count as installed, no database, no temporary file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The second run gets no disk argument, and all three commands, init included, must then leave
    // the full set of layouts.
    disk.makeRoom();
    const AdminProgram::Run again = tool.run(args);
    QVERIFY2(again.code == 0, qPrintable(again.err));
    for (const QString& name : ReportLayouts::names())
        QCOMPARE(contents(folder + name), ReportLayouts::shipped(name));
}

void TestAdminReports::aPdfThatDoesNotFitIsNotReportedWritten() {
    TestDataFolder data;
    // The layouts go into an ordinary data folder first. Only the PDF is aimed at the full disk,
    // so the failure can come from writing the PDF alone.
    QCOMPARE(admin(data.settings(), {QStringLiteral("reports")}).code, 0);
    FullDisk disk;
    const QString pdf = disk.folder() + QStringLiteral("/spp.pdf");
    const AdminProgram::Run run =
        AdminProgram(data.folder())
            .run({QStringLiteral("report"), QStringLiteral("spp"), QStringLiteral("--pdf"), pdf}, &disk);
    QVERIFY2(run.finished && !run.crashed && run.code == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Berkas PDF %1 tidak dapat ditulis").arg(pdf)), qPrintable(run.err));
    // A PDF cut short would still look like a result to the user, so no file may stay behind under
    // any name.
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestAdminReports)
#include "tst_adminreports.moc"
