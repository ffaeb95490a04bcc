// diklat-admin on a server: init --server makes the four tables, copy carries the four tables
// between an SQLite file and a server either way, and config never writes a password.
#include "AdminProgram.h"
#include "AdminRun.h"
#include "Migrations.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = AdminRun;

// Values that a copy could change: blanks, quotes, backslashes, tabs and line ends, non-ASCII,
// the empty text, NULL in every kind of field, dates with and without a time of day, both verdicts.
void fillTricky(TestDataFolder& data) {
    data.insert(QStringLiteral("Tunit"), {{"U2", " Umum "}, {"U1", "Keu\tangan"}, {"", QVariant()}});
    data.insert(QStringLiteral("Tmateri"), {{"M\\1", "Akuntansi \"Dasar\"\nlanjutan\r\n"}, {QVariant(), ""}});
    data.insert(
        QStringLiteral("Tdnp"),
        {{"10002", "P2", QStringLiteral("Ñoño Ünal 😀"), "Garut", "1981-05-06", "2004-09-02 13:45:00", "Jl. A\\B", "022",
          "SMA", "Umum", "K3"},
         {"10001", QVariant(), "Ani", QVariant(), QVariant(), QVariant(), "", QVariant(), "", "", QVariant()},
         {"'; DROP TABLE \"Tdnp\"; --", "P3", "Citra", "Bogor", "1899-12-31", "2004-09-03", "x", "y", "z", "u", "m"}});
    data.insert(QStringLiteral("Tspp"),
                {{"10002", "Budi", "Umum", "K3", "02/09/2004 13:45:00", "2004-10-01", true},
                 {"10001", "Ani", "", "", " bebas ", QVariant(), false},
                 {"10003", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
}

QList<QList<QStringList>> everything(TestDataFolder& data) {
    QList<QList<QStringList>> tables;
    for (const TableSchema* table : Schema::tables())
        tables << data.rows(QLatin1String(table->name));
    return tables;
}
} // namespace

class TestAdminCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void copyToTheServerAndBackKeepsEveryValueInOrder();
    void copyRefusesATargetThatHoldsRecords_data();
    void copyRefusesATargetThatHoldsRecords();
    void initMakesTheFourTablesOnAServer();
    void anOlderFileIsCopiedAsItIsAndUpgradedInPlaceByUpgrade();
    void anOlderBackupIsRestoredAtTheProgramsVersion();
    void aServerWithoutItsLibraryIsToldWhatToInstall();
    void configNeverWritesAPasswordOrAnUnknownEngine_data();
    void configNeverWritesAPasswordOrAnUnknownEngine();
};

void TestAdminCopy::init() {
    const QByteArray test = QTest::currentTestFunction();
    if (test != "configNeverWritesAPasswordOrAnUnknownEngine" && test != "aServerWithoutItsLibraryIsToldWhatToInstall")
        DIKLAT_NEED_SERVER_FOR(true);
}

void TestAdminCopy::copyToTheServerAndBackKeepsEveryValueInOrder() {
    TestDataFolder original;
    fillTricky(original);
    TestDataFolder server(false, DataSource::Engine::Postgresql);
    TestDataFolder back(false);

    const Run there = runAdminCommand(original.settings(),
                                      {QStringLiteral("copy"), original.databasePath(), server.source().location});
    QVERIFY2(there.code == 0, qPrintable(there.err));
    QVERIFY2(there.out.contains(QStringLiteral("Tdnp")) && there.out.contains(QStringLiteral("3 baris")),
             qPrintable(there.out));
    QCOMPARE(everything(server), everything(original));
    // The server's tables are typed, with the hidden identity last; the windows read them as the file's.
    RecordSource results(server.source(), Schema::tspp());
    QVERIFY(results.boolean(Tspp::Keterangan));
    QCOMPARE(results.text(Tspp::Tanggal_Pelatihan), QStringLiteral("02/09/2004 13:45:00"));

    const Run home =
        runAdminCommand(original.settings(), {QStringLiteral("copy"), server.source().location, back.databasePath()});
    QVERIFY2(home.code == 0, qPrintable(home.err));
    QCOMPARE(everything(back), everything(original));
}

void TestAdminCopy::copyRefusesATargetThatHoldsRecords_data() {
    QTest::addColumn<bool>("toServer");
    QTest::newRow("a server") << true;
    QTest::newRow("an SQLite file") << false;
}

void TestAdminCopy::copyRefusesATargetThatHoldsRecords() {
    QFETCH(bool, toServer);
    TestDataFolder file;
    TestDataFolder server(true, DataSource::Engine::Postgresql);
    TestDataFolder& source = toServer ? file : server;
    TestDataFolder& target = toServer ? server : file;
    source.insert(QStringLiteral("Tunit"), {{"U1", "Baru"}});
    target.insert(QStringLiteral("Tmateri"), {{"M1", "Lama"}});
    const QString from = toServer ? file.databasePath() : server.source().location;
    const QString to = toServer ? server.source().location : file.databasePath();
    const Run run = runAdminCommand(file.settings(), {QStringLiteral("copy"), from, to});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Tmateri")) && run.err.contains(QStringLiteral("sudah berisi 1 data")),
             qPrintable(run.err));
    QCOMPARE(target.rows(QStringLiteral("Tmateri")), (QList<QStringList>{{"M1", "Lama"}}));
    QCOMPARE(target.count(QStringLiteral("Tunit")), 0);
}

void TestAdminCopy::anOlderFileIsCopiedAsItIsAndUpgradedInPlaceByUpgrade() {
    // A file made by init before schema versions were kept.
    TestDataFolder old(false);
    QVERIFY(QFile::copy(QStringLiteral(DIKLAT_TESTDATA "/schema/DIKLAT-init-demo-14aef27.mdb"), old.databasePath()));
    QFile::setPermissions(old.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    const QList<QList<QStringList>> records = everything(old);
    TestDataFolder server(false, DataSource::Engine::Postgresql);
    const Run copied =
        runAdminCommand(old.settings(), {QStringLiteral("copy"), old.databasePath(), server.source().location});
    QVERIFY2(copied.code == 0, qPrintable(copied.err));
    QCOMPARE(everything(server), records);
    // The source is read, never changed.
    QCOMPARE(TestDataFolder::column(old.databasePath(), "PRAGMA user_version"), QStringList{"0"});
    QVERIFY(!QDir(old.filePath(QStringLiteral("backup"))).exists());

    const Run upgraded = runAdminCommand(old.settings(), {QStringLiteral("upgrade")});
    QVERIFY2(upgraded.code == 0, qPrintable(upgraded.err));
    QVERIFY2(upgraded.out.contains(QStringLiteral("dari versi 0 ke versi %1").arg(Migrations::current())) &&
                 upgraded.out.contains(QStringLiteral("indeks NIP")) &&
                 upgraded.out.contains(QStringLiteral("DIKLAT-sebelum-versi-0-")),
             qPrintable(upgraded.out));
    QCOMPARE(TestDataFolder::column(old.databasePath(), "PRAGMA user_version"),
             QStringList{QString::number(Migrations::current())});
    QCOMPARE(everything(old), records);
    const Run again = runAdminCommand(old.settings(), {QStringLiteral("upgrade")});
    QVERIFY2(again.code == 0 && !again.out.contains(QStringLiteral("diperbarui")), qPrintable(again.out));
    QCOMPARE(QDir(old.filePath(QStringLiteral("backup"))).entryList(QDir::Files).size(), 1);
}

void TestAdminCopy::anOlderBackupIsRestoredAtTheProgramsVersion() {
    TestDataFolder old(false);
    QVERIFY(QFile::copy(QStringLiteral(DIKLAT_TESTDATA "/schema/DIKLAT-init-demo-14aef27.mdb"), old.databasePath()));
    const QList<QList<QStringList>> records = everything(old);
    TestDataFolder data;
    const Run restored = runAdminCommand(data.settings(), {QStringLiteral("restore"), old.databasePath()});
    QVERIFY2(restored.code == 0, qPrintable(restored.err));
    QCOMPARE(everything(data), records);
    QCOMPARE(TestDataFolder::column(data.databasePath(), "PRAGMA user_version"),
             QStringList{QString::number(Migrations::current())});
    QCOMPARE(TestDataFolder::column(data.databasePath(),
                                    "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
             (QStringList{"Tdnp_NIP", "Tsertifikat_NIP", "Tsertifikat_Nomor", "Tsertifikat_Urut", "Tspp_NIP",
                          "diklat_riwayat_data", "diklat_riwayat_jenis", "diklat_riwayat_pengguna",
                          "diklat_riwayat_waktu"}));
}

void TestAdminCopy::initMakesTheFourTablesOnAServer() {
    TestDataFolder server(false, DataSource::Engine::Postgresql);
    const QString address = server.source().location;
    const Run made =
        runAdminCommand(server.settings(), {QStringLiteral("init"), QStringLiteral("--server"), address, "--demo"});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY2(made.out.contains(QStringLiteral("diklat-admin config data/engine postgresql")), qPrintable(made.out));
    ServerSession session(address);
    for (const TableSchema* table : Schema::tables()) {
        const auto columns = session.query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                          "WHERE table_schema = current_schema() AND table_name = $1 "
                                                          "ORDER BY ordinal_position"),
                                           {QLatin1String(table->name)});
        QStringList names;
        for (const QStringList& column : columns)
            names << column.first();
        // The fields in their order, and the hidden identity and save key beside them.
        QCOMPARE(names.removeAll(QStringLiteral("record_id")), 1);
        QCOMPARE(names.removeAll(QStringLiteral("save_key")), 1);
        QCOMPARE(names, table->fieldNames());
    }
    RecordSource participants(server.source(), Schema::tdnp());
    QCOMPARE(participants.recordCount(), 12);

    const Run again = runAdminCommand(server.settings(), {QStringLiteral("init"), QStringLiteral("--server"), address});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("sudah ada")), qPrintable(again.err));
    QCOMPARE(server.count(QStringLiteral("Tdnp")), 12);
}

// libpq is loaded only when a server is used: a PC without it (or with a broken copy) still works
// on a file, and a server command says which package to install instead of failing to start.
void TestAdminCopy::aServerWithoutItsLibraryIsToldWhatToInstall() {
    TestDataFolder data;
    QTemporaryDir libraries;
    QFile broken(libraries.filePath(QStringLiteral("libpq.so.5")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("bukan pustaka") > 0);
    broken.close();
    const QByteArray before = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(libraries.path()));
    const AdminProgram admin(data.folder());
    const AdminProgram::Run server = admin.run({"init", "--server", "postgresql://diklat@127.0.0.1:1/diklat"});
    const AdminProgram::Run file = admin.run({"export", "Tunit", "--csv", data.filePath(QStringLiteral("unit.csv"))});
    qputenv("LD_LIBRARY_PATH", before);
    QCOMPARE(server.code, 1);
    QVERIFY2(server.err.contains(QStringLiteral("Pustaka PostgreSQL libpq.so.5 tidak dapat dimuat")) &&
                 server.err.contains(QStringLiteral("sudo apt-get install libpq5")),
             qPrintable(server.err));
    QVERIFY2(file.code == 0, qPrintable(file.err));
}

void TestAdminCopy::configNeverWritesAPasswordOrAnUnknownEngine_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("password in the address") << "data/server"
                                             << "postgresql://diklat:rahasia123@localhost/diklat";
    QTest::newRow("unknown engine") << "data/engine"
                                    << "mysql";
}

void TestAdminCopy::configNeverWritesAPasswordOrAnUnknownEngine() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestDataFolder data(false);
    const Run run = runAdminCommand(data.settings(), {QStringLiteral("config"), key, value});
    QCOMPARE(run.code, 1);
    QVERIFY(!run.err.contains(QStringLiteral("rahasia123")));
    Settings reread(data.settings().filePath());
    QVERIFY(
        !reread.contains(key == QLatin1String("data/server") ? Settings::Key::DataServer : Settings::Key::DataEngine));
}

QTEST_GUILESS_MAIN(TestAdminCopy)
#include "tst_admincopy.moc"
