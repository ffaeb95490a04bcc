/*
 * Checks Settings against ini files: the defaults, the paths built from a configured data folder,
 * the permissions of the written file, and the folder offered to save dialogs. Each test works in
 * its own QTemporaryDir, so no setting passes from one test to the next. Values that must last are
 * read back through a second Settings object on the same path, after the first has written them.
 */
#include "Settings.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWhenNothingIsConfigured();
    void dataFolderFollowsTheSetting();
    void fileIsReadableByItsOwnerAlone();
    void saveDialogsStartInTheLastFolderSavedInto();
};

void TestSettings::defaultsWhenNothingIsConfigured() {
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("empty.ini")));
    QCOMPARE(settings.dataFolder(), QDir::homePath() + QStringLiteral("/VELDRA/"));
    // The database path is the data folder, with its closing slash, followed by the file name.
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
        // The leading ~ stands for the home folder and a closing slash is added: "~/kantor" reads
        // back as <home>/kantor/, so dataFile() can append "spp.rpt" directly.
        settings.setValue(Settings::Key::DataFolder, QStringLiteral("~/kantor"));
        settings.setValue(Settings::Key::ApplicationTitle, QStringLiteral("Diklat Kantor"));
        QVERIFY(settings.sync());
    }
    Settings settings(ini);
    QCOMPARE(settings.dataFolder(), QDir::homePath() + QStringLiteral("/kantor/"));
    QCOMPARE(settings.dataFile(QStringLiteral("spp.rpt")), QDir::homePath() + QStringLiteral("/kantor/spp.rpt"));
    QCOMPARE(settings.applicationTitle(), QStringLiteral("Diklat Kantor"));
}

void TestSettings::fileIsReadableByItsOwnerAlone() {
    QTemporaryDir dir;
    // Nothing here creates the folder "baru", so storing the settings has to create it too.
    const QString ini = dir.filePath(QStringLiteral("baru/diklat.ini"));
    // The mask drops the file type bits. A failed stat gives 0, which can never equal 0600.
    const auto mode = [&ini] {
        struct stat info {};
        return ::stat(QFile::encodeName(ini).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    Settings settings(ini);
    settings.setValue(Settings::Key::ApplicationTitle, QStringLiteral("Diklat"));
    QVERIFY(settings.sync());
    QCOMPARE(mode(), mode_t(0600));
    // A file someone widened by hand is narrowed again on the next write.
    QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    settings.setValue(Settings::Key::ApplicationTitle, QStringLiteral("Diklat Kantor"));
    QVERIFY(settings.sync());
    QCOMPARE(mode(), mode_t(0600));
    QCOMPARE(Settings(ini).applicationTitle(), QStringLiteral("Diklat Kantor"));
}

void TestSettings::saveDialogsStartInTheLastFolderSavedInto() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("diklat.ini"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(Settings(ini).saveFolder(), start);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("laporan")));
    // The argument names a file that need not exist; its folder is what is remembered.
    Settings(ini).rememberSaveFolder(dir.filePath(QStringLiteral("laporan/Tdnp.xlsx")));
    QCOMPARE(Settings(ini).saveFolder(), dir.filePath(QStringLiteral("laporan")));
    // A folder that has gone since (a USB stick taken out) is not offered.
    QVERIFY(QDir(dir.filePath(QStringLiteral("laporan"))).removeRecursively());
    QCOMPARE(Settings(ini).saveFolder(), start);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
