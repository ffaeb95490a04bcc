#include "AdminRun.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"

#include <QFile>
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
};

void TestAdminInit::initMakesAnEmptyDatabaseTheProgramOpens() {
    TestDataFolder data(false);
    data.settings().setValue(Settings::Key::DataFolder, data.folder() + QStringLiteral("baru/"));
    const Run run = admin(data.settings(), {QStringLiteral("init")});
    QCOMPARE(run.code, 0);
    QVERIFY(run.out.contains(QStringLiteral("DIKLAT.mdb")));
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
        QVERIFY(participants.find(Tdnp::NIP, results.text(Tspp::NIP)));
        QCOMPARE(results.text(Tspp::Nama), participants.text(Tdnp::Nama_Peserta));
    }
    QVERIFY(passed > 0 && passed < results.recordCount());
}

void TestAdminInit::refusesAnExistingFileAndUnknownInput() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}});
    const Run again = admin(data.settings(), {QStringLiteral("init"), QStringLiteral("--demo")});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("sudah ada")), qPrintable(again.err));
    QCOMPARE(data.count(QStringLiteral("Tunit")), 1);
    QCOMPARE(admin(data.settings(), {QStringLiteral("init"), QStringLiteral("--contoh")}).code, 1);
    QCOMPARE(admin(data.settings(), {QStringLiteral("hapus-semua")}).code, 2);
    const Run help = admin(data.settings(), {QStringLiteral("--help")});
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains(QStringLiteral("init")));
}

QTEST_GUILESS_MAIN(TestAdminInit)
#include "tst_admininit.moc"
