/*
 * Exercises how a login is stored in a Settings ini file and how typed passwords are checked
 * against it. Qt Test calls init() before each test function and each data row, so no login
 * carries over from one to the next. Rows built in a _data function reach the test of the same
 * name through QFETCH. Checks on what was stored call sync() first and then read the file afresh.
 */
#include "Credentials.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestCredentials : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void storedPasswordVerifiesAndNothingElseDoes_data();
    void storedPasswordVerifiesAndNothingElseDoes();
    void eachHashHasItsOwnSalt();
    void halfALoginStillAsksAndNeverPasses();
    void settingsFileNeverHoldsThePassword();
    void unreadableHashesNeverMatch_data();
    void unreadableHashesNeverMatch();

private:
    // Assigning a new QTemporaryDir in init() destroys the previous one, which deletes its folder
    // and the ini file in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString ini() const { return dir_->filePath(QStringLiteral("diklat.ini")); }
};

void TestCredentials::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestCredentials::storedPasswordVerifiesAndNothingElseDoes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    QTest::newRow("the password") << "Rahasia 7" << true;
    // Each false row departs from "Rahasia 7" in its own way, so folding case, trimming blanks or
    // accepting a prefix fails under its own row name.
    QTest::newRow("other case") << "rahasia 7" << false;
    QTest::newRow("trailing blank") << "Rahasia 7 " << false;
    QTest::newRow("a prefix") << "Rahasia" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCredentials::storedPasswordVerifiesAndNothingElseDoes() {
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    {
        // The inner block ends this Settings before a second one opens the same path.
        Settings settings(ini());
        Credentials::store(settings, QStringLiteral("admin"), QStringLiteral("Rahasia 7"));
        QVERIFY(settings.sync());
    }
    // Read back from the file, as the program does at its next start.
    const Settings settings(ini());
    QVERIFY(Credentials::configured(settings));
    QCOMPARE(Credentials::user(settings), QStringLiteral("admin"));
    QCOMPARE(Credentials::passwordMatches(settings, typed), matches);
}

void TestCredentials::eachHashHasItsOwnSalt() {
    const QByteArray first = Credentials::hashPassword(QStringLiteral("sama"));
    const QByteArray second = Credentials::hashPassword(QStringLiteral("sama"));
    QVERIFY(first.startsWith("$argon2id$"));
    QVERIFY(first != second);
    // Only the hash and the password are passed in, so the salt has to be readable from the hash
    // text itself.
    QVERIFY(Credentials::verifyPassword(second, QStringLiteral("sama")));
}

void TestCredentials::halfALoginStillAsksAndNeverPasses() {
    Settings settings(ini());
    QVERIFY(!Credentials::configured(settings));
    QVERIFY(!Credentials::passwordMatches(settings, QString()));
    // A user name without a hash (or a hash without a user name) still asks for a login, which
    // then cannot pass: a half-written login never opens the program unchecked.
    settings.setValue(Settings::Key::LoginUser, QStringLiteral("admin"));
    QVERIFY(Credentials::configured(settings));
    QVERIFY(!Credentials::passwordMatches(settings, QString()));
    Credentials::store(settings, QStringLiteral("admin"), QStringLiteral("x"));
    QVERIFY(Credentials::configured(settings));
    settings.remove(Settings::Key::LoginUser);
    QVERIFY(Credentials::configured(settings));
    // The hash alone decides here: passwordMatches() takes no user name.
    QVERIFY(Credentials::passwordMatches(settings, QStringLiteral("x")));
    // Stores both keys again, as the user name was removed above and its check after clear() would
    // otherwise hold anyway.
    Credentials::store(settings, QStringLiteral("admin"), QStringLiteral("x"));
    Credentials::clear(settings);
    QVERIFY(!settings.contains(Settings::Key::LoginUser));
    QVERIFY(!settings.contains(Settings::Key::LoginPasswordHash));
}

void TestCredentials::settingsFileNeverHoldsThePassword() {
    const QString password = QStringLiteral("KataSandiYangUnik42");
    Settings settings(ini());
    Credentials::store(settings, QStringLiteral("admin"), password);
    QVERIFY(settings.sync());
    QFile file(ini());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Shows that the login did reach the file; on an empty file the two searches below would pass
    // for nothing.
    QVERIFY(content.contains("$argon2id$"));
    QVERIFY(!content.contains(password.toUtf8()));
    QVERIFY(!content.contains(password.toUtf8().toBase64()));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(ini()).constData(), &info), 0);
    // The mask drops the file type bits from st_mode, leaving read and write for the owner alone.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestCredentials::unreadableHashesNeverMatch_data() {
    QTest::addColumn<QByteArray>("hash");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("the password itself") << QByteArray("rahasia");
    // Starts as a real hash but lacks its last ten characters.
    QTest::newRow("cut short") << Credentials::hashPassword(QStringLiteral("rahasia")).chopped(10);
    QTest::newRow("overlong") << QByteArray(200, 'a');
}

void TestCredentials::unreadableHashesNeverMatch() {
    QFETCH(QByteArray, hash);
    QVERIFY(!Credentials::verifyPassword(hash, QStringLiteral("rahasia")));
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
