/*
 * Checks the login commands of the admin tool, which set, refuse and clear the user name and
 * password hash kept in the settings file. The password arrives by two routes: a text stream in
 * place of piped input, and a pseudo-terminal, where the command must hide the typing and ask
 * twice. After a command the tests open the settings file afresh, so they judge what reached the
 * disk and not what the Settings object holds in memory. init() runs before each test and each
 * data row and gives it a new folder and file.
 */
#include "AdminRun.h"
#include "Credentials.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
using Run = AdminRun;

Run admin(Settings& settings, const QStringList& args, QString input = {}) {
    return runAdminCommand(settings, args, std::move(input));
}

// Runs the command with a pseudo-terminal as standard input. The "user" types each line only once
// echo is off, and everything the terminal showed is returned in `screen`.
Run adminOnTerminal(Settings& settings, const QStringList& args, const QByteArrayList& lines, QByteArray& screen) {
    int master = -1;
    // The slave end becomes the command's standard input. The master end plays the person at the
    // terminal: what is written to it is typed, what is read from it was shown.
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {-1, {}, QStringLiteral("openpty")};
    // Kept so that the test program gets its own standard input back after the run.
    const int savedStdin = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    // The command blocks while it reads, so the typing has to come from a second thread. A line
    // written while echo is still on would be shown by the terminal and turn up in `screen`.
    std::thread typist([&] {
        for (const QByteArray& line : lines) {
            // A command that never turns echo off gets the line after two seconds all the same.
            termios mode{};
            for (int waited = 0; waited < 2000 && tcgetattr(slave, &mode) == 0 && (mode.c_lflag & ECHO); ++waited)
                usleep(1000);
            if (write(master, line.constData(), line.size()) < 0)
                return;
            // Give the command the time to read the line before the next one is typed.
            usleep(50000);
        }
    });
    Run run;
    {
        // The streams write straight into run.out and run.err. The block ends their life before
        // more text is appended to run.err below.
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        QTextStream in(stdin);
        AdminIo io{out, err, in};
        run.code = runAdmin(args, settings, io);
        out.flush();
        err.flush();
    }
    // The thread uses both ends of the terminal, so it must finish before either is closed.
    typist.join();
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    termios mode{};
    // Must be read while the slave is still open. It tells whether the command switched echo back
    // on, without which a user's shell would go on hiding what is typed.
    tcgetattr(slave, &mode);
    const bool echoRestored = mode.c_lflag & ECHO;
    // Standard input no longer refers to the slave, so this closes its last descriptor. The loop
    // below depends on that: read() then returns what the terminal still holds and fails after it,
    // where an open slave would leave it waiting.
    close(slave);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(master, buffer, sizeof buffer)) > 0)
        screen.append(buffer, got);
    close(master);
    if (!echoRestored)
        run.err += QStringLiteral("<echo left off>");
    return run;
}
} // namespace

class TestAdminLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void setStoresTheUserAndAHashFromStandardInput();
    void setRefusesAMissingOrEmptyPassword_data();
    void setRefusesAMissingOrEmptyPassword();
    void clearRemovesBoth();
    void terminalAsksTwiceWithoutEcho_data();
    void terminalAsksTwiceWithoutEcho();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Settings> settings_;
};

void TestAdminLogin::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<Settings>(dir_->filePath(QStringLiteral("diklat.ini")));
}

void TestAdminLogin::setStoresTheUserAndAHashFromStandardInput() {
    // Only the first line is the password, and the second must be ignored. The space inside the
    // password has to survive.
    const Run run = admin(*settings_, {"login", "set", "Budi Santoso"}, QStringLiteral("Sandi Rahasia\nbaris lain\n"));
    QCOMPARE(run.code, 0);
    QVERIFY(!run.out.contains(QStringLiteral("Sandi")));
    const Settings reread(settings_->filePath());
    QVERIFY(Credentials::configured(reread));
    QCOMPARE(Credentials::user(reread), QStringLiteral("Budi Santoso"));
    QVERIFY(Credentials::passwordMatches(reread, QStringLiteral("Sandi Rahasia")));
    QFile file(settings_->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Sandi Rahasia"));
    // Qt reports the current user's rights in the User flags besides the Owner ones, so those are
    // masked out. What is left must be the owner's read and write alone, with nothing for group or
    // others.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Neither the password nor its hash is shown by the settings listing.
    const Run config = admin(*settings_, {"config"});
    QVERIFY(!config.out.contains(QStringLiteral("argon2")));
}

void TestAdminLogin::setRefusesAMissingOrEmptyPassword_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    // The second line would make a valid password, but an empty first line must be refused and not
    // skipped.
    QTest::newRow("empty line") << QStringList{"login", "set", "admin"} << "\nrahasia\n";
    QTest::newRow("no input") << QStringList{"login", "set", "admin"} << "";
    QTest::newRow("no user") << QStringList{"login", "set"} << "rahasia\n";
    QTest::newRow("unknown") << QStringList{"login", "ubah", "admin"} << "rahasia\n";
}

void TestAdminLogin::setRefusesAMissingOrEmptyPassword() {
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    Credentials::store(*settings_, QStringLiteral("lama"), QStringLiteral("sandi lama"));
    // Puts the earlier login into the file, which is where the check at the end reads it from.
    QVERIFY(settings_->sync());
    const Run run = admin(*settings_, args, input);
    QCOMPARE(run.code, 1);
    QVERIFY(run.err.startsWith(QStringLiteral("diklat-admin: ")));
    // The earlier login is left as it was.
    const Settings reread(settings_->filePath());
    QCOMPARE(Credentials::user(reread), QStringLiteral("lama"));
    QVERIFY(Credentials::passwordMatches(reread, QStringLiteral("sandi lama")));
}

void TestAdminLogin::clearRemovesBoth() {
    QCOMPARE(admin(*settings_, {"login", "set", "admin"}, QStringLiteral("rahasia\n")).code, 0);
    QCOMPARE(admin(*settings_, {"login", "clear"}).code, 0);
    const Settings reread(settings_->filePath());
    // Both keys must be gone from the file, which is stricter than being empty.
    QVERIFY(!reread.contains(Settings::Key::LoginUser));
    QVERIFY(!reread.contains(Settings::Key::LoginPasswordHash));
    // Clearing what is not there is no failure.
    QCOMPARE(admin(*settings_, {"login", "clear"}).code, 0);
}

void TestAdminLogin::terminalAsksTwiceWithoutEcho_data() {
    QTest::addColumn<QByteArrayList>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stored");
    QTest::newRow("same twice") << QByteArrayList{"Rah4sia\n", "Rah4sia\n"} << 0 << "Rah4sia";
    QTest::newRow("mismatch") << QByteArrayList{"Rah4sia\n", "Rah4sib\n"} << 1 << "";
    // Two empty lines do match each other, so this row fails unless emptiness is refused
    // separately from a mismatch.
    QTest::newRow("empty twice") << QByteArrayList{"\n", "\n"} << 1 << "";
}

void TestAdminLogin::terminalAsksTwiceWithoutEcho() {
    QFETCH(QByteArrayList, typed);
    QFETCH(int, code);
    QFETCH(QString, stored);
    QByteArray screen;
    const Run run = adminOnTerminal(*settings_, {"login", "set", "admin"}, typed, screen);
    QVERIFY2(run.code == code, qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("<echo left off>")), qPrintable(run.err));
    // The second prompt is expected in each row, so even an empty first line is followed by the
    // request to repeat it.
    QVERIFY(run.err.contains(QStringLiteral("Ulangi kata sandi: ")));
    // "Rah4si" is the common start of the passwords typed in the rows, so one check covers the
    // mistyped one as well.
    QVERIFY2(!screen.contains("Rah4si"), screen.constData());
    const Settings reread(settings_->filePath());
    // An empty `stored` stands for a refused command, after which no login may be configured.
    QCOMPARE(Credentials::configured(reread), !stored.isEmpty());
    if (!stored.isEmpty())
        QVERIFY(Credentials::passwordMatches(reread, stored));
}

QTEST_GUILESS_MAIN(TestAdminLogin)
#include "tst_adminlogin.moc"
