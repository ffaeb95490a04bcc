// Start-up as a whole process: the program (launch_menu, started as src/app/main.cpp starts it) from
// exec until its main menu is on the screen and painted, against a Qt hello world (launch_hello)
// until its window is, alternating in each round. Target: at most 1.1x the hello world (medians of
// the rounds' ratios), with none of libpq, libqpdf and libmdb loaded. Both run on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise; the program on an empty settings folder of its own
// (no login, no daily copy), since the records are not read before a window asks for them.
// Run by hand: build/bench/app/bench_launch [ROUNDS]
#include "BenchFigures.h"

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

Launch launch(const QString& program) {
    QProcess process;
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
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    {
        QSettings settings(config + QStringLiteral("/DIKLAT/diklat.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("data/folder"), config + QStringLiteral("/data/"));
        settings.setValue(QStringLiteral("backup/keep"), 0);
    }
    const QString folder = QCoreApplication::applicationDirPath();
    const QString hello = folder + QStringLiteral("/launch_hello");
    const QString menu = folder + QStringLiteral("/launch_menu");
    launch(hello); // the page cache warmed for both
    launch(menu);
    BenchFigures helloMs, menuMs, ratio;
    Launch lastHello, lastMenu;
    for (int round = 0; round < rounds; ++round) {
        lastHello = launch(hello);
        lastMenu = launch(menu);
        helloMs.add(lastHello.ms);
        menuMs.add(lastMenu.ms);
        ratio.add(lastMenu.ms / lastHello.ms);
    }
    std::printf("Start-up as a whole process, %d rounds (%s platform):\n", rounds,
                qgetenv("QT_QPA_PLATFORM").constData());
    helloMs.print(qPrintable(QStringLiteral("Qt hello world (%1 shared objects)").arg(lastHello.libraries)), "ms", "-",
                  true);
    menuMs.print(qPrintable(QStringLiteral("program until the main menu (%1 shared objects)").arg(lastMenu.libraries)),
                 "ms", "-", true);
    const bool fast = ratio.median() <= 1.1;
    ratio.print("program / hello world", "x", "<= 1.1x", fast);
    const bool clean = lastMenu.late == "-";
    std::printf("  libpq, libqpdf, libmdb loaded at start: %-31s target none       %s\n", lastMenu.late.constData(),
                clean ? "OK" : "MISSED");
    return fast && clean ? 0 : 1;
}
