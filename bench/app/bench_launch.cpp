// Start-up as a whole process: the program (launch_menu, started as src/app/main.cpp starts it) from
// exec until its main menu is on the screen and painted, against a Qt hello world (launch_hello)
// until its window is, alternating in each round. Target: at most 1.1x the hello world (medians of
// the rounds' ratios), with none of libpq, libqpdf and libmdb loaded. Both run on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise. The program starts twice a round: on an empty
// settings folder of its own (no data folder, so no daily copy), and as a clerk's first start of the
// day, on a data folder with a DIKLAT.mdb of 10,000 participants whose day's copy is not made yet
// (removed before each start), since the records are not read before a window asks for them.
// Run by hand: build/bench/app/bench_launch [ROUNDS] [OTHER-LAUNCH-MENU]
// (another build's launch_menu, such as an older one, is measured beside this build's in each round).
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
    const QString other = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // One program's two starts, and their ratios to the hello world of the same round.
    struct Program {
        explicit Program(QString program) : path(std::move(program)) {}
        QString path;
        BenchFigures plainMs, plainRatio, officeMs, officeRatio;
        Launch plain, office;
    };
    std::vector<Program> programs{Program(menu)};
    if (!other.isEmpty())
        programs.emplace_back(other);
    launch(hello, config); // the page cache warmed for all
    for (const Program& program : programs) {
        launch(program.path, config);
        firstOfTheDay();
        launch(program.path, office);
    }
    BenchFigures helloMs;
    Launch lastHello;
    for (int round = 0; round < rounds; ++round) {
        lastHello = launch(hello, config);
        helloMs.add(lastHello.ms);
        for (Program& program : programs) {
            program.plain = launch(program.path, config);
            firstOfTheDay();
            program.office = launch(program.path, office);
            program.plainMs.add(program.plain.ms);
            program.officeMs.add(program.office.ms);
            program.plainRatio.add(program.plain.ms / lastHello.ms);
            program.officeRatio.add(program.office.ms / lastHello.ms);
        }
    }
    std::printf("Start-up as a whole process, %d rounds (%s platform):\n", rounds,
                qgetenv("QT_QPA_PLATFORM").constData());
    helloMs.print(qPrintable(QStringLiteral("Qt hello world (%1 shared objects)").arg(lastHello.libraries)), "ms", "-",
                  true);
    bool ok = true;
    for (const Program& program : programs) {
        const bool mine = &program == &programs.front();
        if (!mine)
            std::printf(" %s:\n", qPrintable(program.path));
        program.plainMs.print(
            qPrintable(QStringLiteral("program until the main menu (%1 shared objects)").arg(program.plain.libraries)),
            "ms", "-", true);
        program.officeMs.print(
            qPrintable(
                QStringLiteral("the same, first start of the day (%1 shared objects)").arg(program.office.libraries)),
            "ms", "-", true);
        const bool fast = program.plainRatio.median() <= 1.1;
        program.plainRatio.print("program / hello world", "x", "<= 1.1x", fast);
        const bool officeFast = program.officeRatio.median() <= 1.1;
        program.officeRatio.print("first start of the day / hello world", "x", "<= 1.1x", officeFast);
        const bool clean = program.plain.late == "-" && program.office.late == "-";
        std::printf("  libpq, libqpdf, libmdb loaded at start: %-31s target none       %s\n",
                    (program.plain.late + " " + program.office.late).constData(), clean ? "OK" : "MISSED");
        if (mine)
            ok = fast && officeFast && clean;
    }
    return ok ? 0 : 1;
}
