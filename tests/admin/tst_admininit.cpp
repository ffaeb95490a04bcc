/*
 * Checks how the admin tool creates a database and how it answers when the data folder is set, by
 * running its commands on temporary folders and looking at what they leave behind. The settings
 * link the steps: config stores a folder and init then creates the database there, so the folder
 * need not exist when it is stored. A TestDataFolder built with false starts without a database,
 * which init needs because it refuses to replace one.
 */
#include "AdminRun.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
using Run = AdminRun;

Run admin(Settings& settings, const QStringList& args) {
    return runAdminCommand(settings, args);
}
} // namespace

class TestAdminInit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initMakesAnEmptyDatabaseTheProgramOpens();
    void demoHoldsARealisticSet();
    void refusesAnExistingFileAndUnknownInput();
    void configDataFolderSaysWhatIsMissing_data();
    void configDataFolderSaysWhatIsMissing();
    void configThenInitMakesANewDataFolder();
};

void TestAdminInit::initMakesAnEmptyDatabaseTheProgramOpens() {
    TestDataFolder data(false);
    // The folder baru/ does not exist yet, so init has to create it along with the database file.
    data.settings().setValue(Settings::Key::DataFolder, data.folder() + QStringLiteral("baru/"));
    const Run run = admin(data.settings(), {QStringLiteral("init")});
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.contains(QStringLiteral("DIKLAT.mdb")));
    // Opening each table of the schema shows that init created it, and a count of zero that
    // nothing is filled in without --demo.
    for (const auto* table : Schema::tables()) {
        RecordSource source(data.source(), *table);
        QCOMPARE(source.recordCount(), 0);
    }
}

void TestAdminInit::demoHoldsARealisticSet() {
    TestDataFolder data(false);
    QCOMPARE(admin(data.settings(), {QStringLiteral("init"), QStringLiteral("--demo")}).code, 0);
    const DataSource path = data.source();
    RecordSource units(path, Schema::tunit());
    RecordSource materials(path, Schema::tmateri());
    RecordSource participants(path, Schema::tdnp());
    RecordSource results(path, Schema::tspp());
    QVERIFY(units.recordCount() >= 3);
    QVERIFY(materials.recordCount() >= 3);
    QCOMPARE(participants.recordCount(), 12);
    int passed = 0;
    for (results.moveFirst(); !results.eof(); results.moveNext()) {
        passed += results.boolean(Tspp::Keterangan) ? 1 : 0;
        // Each result copies its participant.
        participants.moveFirst();
        // A result holds its own copy of the participant's name, with the NIP as the link, so a
        // demo result with an unknown NIP or a differing name fails here.
        QVERIFY(participants.find(Tdnp::NIP, results.text(Tspp::NIP)));
        QCOMPARE(results.text(Tspp::Nama), participants.text(Tdnp::Nama_Peserta));
    }
    // Strictly between none and all, so that the demo data shows both outcomes.
    QVERIFY(passed > 0 && passed < results.recordCount());
}

void TestAdminInit::refusesAnExistingFileAndUnknownInput() {
    TestDataFolder data;
    // This record shows that the refused init left the database alone: the count must still be 1
    // afterwards.
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}});
    const Run again = admin(data.settings(), {QStringLiteral("init"), QStringLiteral("--demo")});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("sudah ada")), qPrintable(again.err));
    QCOMPARE(data.count(QStringLiteral("Tunit")), 1);
    // A known command with a bad option ends with 1, an unknown command with 2.
    QCOMPARE(admin(data.settings(), {QStringLiteral("init"), QStringLiteral("--contoh")}).code, 1);
    QCOMPARE(admin(data.settings(), {QStringLiteral("hapus-semua")}).code, 2);
    const Run help = admin(data.settings(), {QStringLiteral("--help")});
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains(QStringLiteral("init")));
}

void TestAdminInit::configDataFolderSaysWhatIsMissing_data() {
    QTest::addColumn<QString>("folder");      // within the test's temporary folder
    QTest::addColumn<QStringList>("warning"); // parts of the warning; empty: no warning
    // Fragments shared by the rows where init is the next step: the command to run, and the notice
    // that the setting was kept all the same.
    const QStringList makeIt{"diklat-admin init", "tetap disimpan"};
    QTest::newRow("a folder that does not exist") << "belum/ada/" << QStringList{"belum ada"} + makeIt;
    QTest::newRow("written without the closing slash") << "belum" << QStringList{"belum ada"} + makeIt;
    QTest::newRow("an empty folder") << "kosong/" << QStringList{"belum berisi DIKLAT.mdb"} + makeIt;
    // The path names the database file itself, so running init would not help and the hint is to
    // set data/folder again.
    QTest::newRow("a file, not a folder")
        << "data/DIKLAT.mdb" << QStringList{"bukan folder", "tetap disimpan", "diklat-admin config data/folder"};
    QTest::newRow("the folder with its database") << "data/" << QStringList();
}

void TestAdminInit::configDataFolderSaysWhatIsMissing() {
    QFETCH(QString, folder);
    QFETCH(QStringList, warning);
    TestDataFolder data;
    // The data folder is itself a subfolder, named data in the rows, of the temporary folder. The
    // empty one is made beside it.
    QVERIFY(QDir().mkpath(data.folder() + QStringLiteral("../kosong")));
    // cleanPath() resolves the ".." but also drops the closing slash, so one is added back. The
    // row's text is appended as it stands, which lets "belum" reach the command without its slash.
    const QString path = QDir::cleanPath(data.folder() + QStringLiteral("../")) + QLatin1Char('/') + folder;
    const Run run = admin(data.settings(), {QStringLiteral("config"), QStringLiteral("data/folder"), path});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("data/folder = %1\n").arg(path));
    // Stored all the same: init makes the folder the settings name.
    QCOMPARE(Settings(data.settings().filePath()).text(Settings::Key::DataFolder), path);
    if (warning.isEmpty())
        QCOMPARE(run.err, QString());
    for (const QString& part : warning)
        QVERIFY2(run.err.contains(part), qPrintable(run.err));
    // The cleaned path has no closing slash, so the check holds whether or not the warning prints
    // one.
    if (!warning.isEmpty())
        QVERIFY2(run.err.contains(QDir::cleanPath(path)), qPrintable(run.err));
}

void TestAdminInit::configThenInitMakesANewDataFolder() {
    TestDataFolder data(false);
    const QString folder = data.folder() + QStringLiteral("kantor/diklat/");
    // A warning is expected here, since neither kantor/ nor the folder inside it exists yet.
    QVERIFY(!admin(data.settings(), {QStringLiteral("config"), QStringLiteral("data/folder"), folder}).err.isEmpty());
    QCOMPARE(admin(data.settings(), {QStringLiteral("init")}).code, 0);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("DIKLAT.mdb")));
    // The very same command must now be silent, because init has made both the folder and the
    // database it had warned about.
    const Run again = admin(data.settings(), {QStringLiteral("config"), QStringLiteral("data/folder"), folder});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.err, QString());
}

QTEST_GUILESS_MAIN(TestAdminInit)
#include "tst_admininit.moc"
