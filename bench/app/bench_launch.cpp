// Start-up as a whole process: the program (launch_menu, started as src/app/main.cpp starts it) from
// exec until its main menu is on the screen and painted, against a Qt hello world (launch_hello)
// until its window is, alternating in each round. Target: at most 1.1x the hello world (medians of
// the rounds' ratios), with none of libpq, libqpdf and libmdb loaded. Both run on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise. The program starts twice a round: on an empty
// settings folder of its own (no data folder, so no daily copy), and as a clerk's first start of the
// day, on a data folder with a DIKLAT.mdb of 10,000 participants whose day's copy is not made yet
// (removed before each start), since the records are not read before a window asks for them.
// Run by hand: build/bench/app/bench_launch [ROUNDS]
#include "BackupFolder.h"
#include "BenchFigures.h"
#include "BigTdnp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <cstdio>

namespace {
struct Launch {
    double ms = 0;
    int libraries = 0;
    QByteArray late;
};

Launch launch(const QString& program, const QString& config) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    process.waitForFinished(-1);
    Launch result;
    result.ms = timer.nsecsElapsed() / 1e6;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    result.libraries = words.value(0).toInt();
    result.late = words.value(1);
    return result;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = QDir::tempPath() + QStringLiteral("/diklat-bench-launch");
    {
        QSettings settings(config + QStringLiteral("/DIKLAT/diklat.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("data/folder"), config + QStringLiteral("/data/"));
        settings.setValue(QStringLiteral("backup/keep"), 0);
    }
    // The clerk's office: a DIKLAT.mdb, the daily copy on (as it is unless set).
    const QString office = QDir::tempPath() + QStringLiteral("/diklat-bench-launch-office");
    const QString officeData = office + QStringLiteral("/data/");
    makeBigTdnp(officeData + QStringLiteral("DIKLAT.mdb"), 10000);
    {
        QSettings settings(office + QStringLiteral("/DIKLAT/diklat.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("data/folder"), officeData);
        settings.remove(QStringLiteral("backup/keep"));
    }
    const auto firstOfTheDay = [&officeData] { QDir(BackupFolder::of(officeData)).removeRecursively(); };
    const QString folder = QCoreApplication::applicationDirPath();
    const QString hello = folder + QStringLiteral("/launch_hello");
    const QString menu = folder + QStringLiteral("/launch_menu");
    launch(hello, config); // the page cache warmed for all
    launch(menu, config);
    firstOfTheDay();
    launch(menu, office);
    BenchFigures helloMs, menuMs, ratio, officeMs, officeRatio;
    Launch lastHello, lastMenu, lastOffice;
    for (int round = 0; round < rounds; ++round) {
        lastHello = launch(hello, config);
        lastMenu = launch(menu, config);
        firstOfTheDay();
        lastOffice = launch(menu, office);
        helloMs.add(lastHello.ms);
        menuMs.add(lastMenu.ms);
        officeMs.add(lastOffice.ms);
        ratio.add(lastMenu.ms / lastHello.ms);
        officeRatio.add(lastOffice.ms / lastHello.ms);
    }
    std::printf("Start-up as a whole process, %d rounds (%s platform):\n", rounds,
                qgetenv("QT_QPA_PLATFORM").constData());
    helloMs.print(qPrintable(QStringLiteral("Qt hello world (%1 shared objects)").arg(lastHello.libraries)), "ms", "-",
                  true);
    menuMs.print(qPrintable(QStringLiteral("program until the main menu (%1 shared objects)").arg(lastMenu.libraries)),
                 "ms", "-", true);
    officeMs.print(
        qPrintable(QStringLiteral("the same, first start of the day (%1 shared objects)").arg(lastOffice.libraries)),
        "ms", "-", true);
    const bool fast = ratio.median() <= 1.1;
    ratio.print("program / hello world", "x", "<= 1.1x", fast);
    const bool officeFast = officeRatio.median() <= 1.1;
    officeRatio.print("first start of the day / hello world", "x", "<= 1.1x", officeFast);
    const bool clean = lastMenu.late == "-" && lastOffice.late == "-";
    std::printf("  libpq, libqpdf, libmdb loaded at start: %-31s target none       %s\n",
                (lastMenu.late + " " + lastOffice.late).constData(), clean ? "OK" : "MISSED");
    return fast && officeFast && clean ? 0 : 1;
}
