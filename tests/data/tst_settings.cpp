#include "Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWhenNothingIsConfigured();
    void dataFolderFollowsTheSetting();
};

void TestSettings::defaultsWhenNothingIsConfigured() {
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("empty.ini")));
    QCOMPARE(settings.dataFolder(), QDir::homePath() + QStringLiteral("/VELDRA/"));
    QCOMPARE(settings.databasePath(), QDir::homePath() + QStringLiteral("/VELDRA/DIKLAT.mdb"));
    QCOMPARE(settings.applicationTitle(), QStringLiteral("DIKLAT"));
    QVERIFY(!settings.contains(Settings::Key::LoginUser));
    QVERIFY(settings.text(Settings::Key::AuthorName).isEmpty());
}

void TestSettings::dataFolderFollowsTheSetting() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("diklat.ini"));
    {
        Settings settings(ini);
        settings.setValue(Settings::Key::DataFolder, QStringLiteral("~/kantor"));
        settings.setValue(Settings::Key::ApplicationTitle, QStringLiteral("Diklat Kantor"));
        QVERIFY(settings.sync());
    }
    Settings settings(ini);
    QCOMPARE(settings.dataFolder(), QDir::homePath() + QStringLiteral("/kantor/"));
    QCOMPARE(settings.dataFile(QStringLiteral("spp.rpt")), QDir::homePath() + QStringLiteral("/kantor/spp.rpt"));
    QCOMPARE(settings.applicationTitle(), QStringLiteral("Diklat Kantor"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
