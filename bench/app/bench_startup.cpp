// Start-up with the daily copy on 1,000,000 participants: the main menu from start() until it is on
// the screen, with and without the day's copy, side by side in each round; how long the copy keeps
// the main menu from answering at most (the longest pause between two turns of the event loop while
// it runs; every step runs on a thread of its own, so this is what the copy takes from the window's
// thread) and in all, against the same copy made in one step. Min / median / max of the rounds. To
// see it on a busy disk, run it beside a writer (for example `dd if=/dev/zero of=X bs=1M count=4000
// oflag=dsync` on the same disk).
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/app/bench_startup [ROWS] [ROUNDS]
#include "Application.h"
#include "BackupFolder.h"
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "DailyBackup.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "MessageService.h"
#include "Settings.h"
#include "SqliteFile.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {
class NoBoxes : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        std::printf("unexpected box: %s\n", qPrintable(message.text));
        return MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override { return {}; }
    QString saveFileName(const SaveQuestion&) override { return {}; }
};

struct Round {
    double menuMs = 0;         // start() until the main menu is exposed and painted
    double longestPauseMs = 0; // the longest the event loop waited on the copy
    double copyMs = 0;         // until the copy was made
};

Round startOnce(const QString& folder, int kept) {
    Settings settings(folder + QStringLiteral("diklat.ini"));
    settings.setValue(Settings::Key::DataFolder, folder);
    settings.setValue(Settings::Key::BackupKeep, kept);
    QDir(BackupFolder::of(folder)).removeRecursively();
    DataSession data(settings);
    NoBoxes messages;
    WindowRegistry windows;
    Round round;
    QElapsedTimer timer;
    timer.start();
    Application app({settings, data, messages, windows});
    app.start();
    // Connected before the first turn of the event loop: a small file's copy ends during the first paint.
    bool done = kept == 0;
    if (DailyBackup* backup = app.dailyBackup())
        QObject::connect(backup, &DailyBackup::finished, [&done](const QString& failure) {
            if (!failure.isEmpty())
                std::printf("copy failed: %s\n", qPrintable(failure));
            done = true;
        });
    QWidget* menu = windows.find(QStringLiteral("frmutama"));
    while (!menu->windowHandle() || !menu->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    menu->repaint();
    round.menuMs = timer.nsecsElapsed() / 1e6;

    // Turns of the event loop while the copy runs: the longest gap is how long a click would wait.
    QElapsedTimer gap;
    gap.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        round.longestPauseMs = std::max(round.longestPauseMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    }
    round.copyMs = timer.nsecsElapsed() / 1e6;
    windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return round;
}

double wholeStepMs(const QString& database, const QString& target) {
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    SqliteBackup backup(database, target);
    while (backup.step(-1) != SqliteBackup::Progress::Done) {
    }
    backup.finish();
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile::remove(target);
    return ms;
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-startup/");
    QDir().mkpath(folder);
    const QString database = folder + QStringLiteral("DIKLAT.mdb");
    makeBigTdnp(database, rows);
    std::printf("start-up with the daily copy: %d participants, %.0f MB, %d rounds\n", rows,
                QFileInfo(database).size() / 1e6, rounds);

    BenchFigures without, with, pause, copy, whole;
    for (int i = 0; i < rounds; ++i) {
        const Round plain = startOnce(folder, 0);
        const Round daily = startOnce(folder, 14);
        without.add(plain.menuMs);
        with.add(daily.menuMs);
        pause.add(daily.longestPauseMs);
        copy.add(daily.copyMs);
        whole.add(wholeStepMs(database, folder + QStringLiteral("eins.mdb")));
    }
    without.print("main menu on screen, no daily copy", "ms", "-", true);
    with.print("main menu on screen, with the daily copy", "ms", "<= +10 ms", with.median() <= without.median() + 10);
    pause.print("longest wait of the event loop on the copy", "ms", "<= 10", pause.max() <= 10);
    copy.print("start() until the copy is made, in steps", "ms", "-", true);
    whole.print("the same copy in one step (menu blocked)", "ms", "-", true);
    QDir(BackupFolder::of(folder)).removeRecursively();
    return 0;
}
