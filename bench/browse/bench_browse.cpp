// The participant browse window over 1,000,000 participants: opening it against opening its record
// source alone, CARI of the last NIP from the answer to the display, and paging the grid from top to
// bottom with the time of each page's redraw.
#include "BigTdnp.h"
#include "BoundGrid.h"
#include "BrowseMember.h"
#include "BrowseWindow.h"
#include "DataSession.h"
#include "MessageService.h"
#include "RecordSource.h"
#include "Schema.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Answers the search box with a set text and notes when it did, so the time from answer to display
// leaves out the clerk.
class TimedAnswers : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        std::printf("unexpected box: %s\n", qPrintable(message.text));
        return MessageAnswer::No;
    }
    QString input(const QString&, const QString&) override {
        answered.start();
        return answer;
    }
    QString saveFileName(const SaveQuestion&) override { return {}; }
    QString answer;
    QElapsedTimer answered;
};

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-56s %10.3f %-3s (target <= %.3f %s) %s\n", what, value, unit, target, unit,
                value <= target ? "OK" : "MISSED");
}

// Counts the paint events a widget gets, to be sure a timed redraw really painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Until the window system has put the window on screen, a repaint paints nothing.
void waitUntilExposed(QWidget* window) {
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void closeAll(WindowRegistry& windows) {
    windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAbstractButton* button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-browse/");
    const QString path = folder + QLatin1String(Schema::databaseFileName);
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(path));
    makeBigTdnp(path, rows);

    Settings settings(folder + QStringLiteral("diklat.ini"));
    settings.setValue(Settings::Key::DataFolder, folder);
    DataSession data(settings);
    TimedAnswers messages;
    WindowRegistry windows;
    const WindowContext context{settings, data, messages, windows};
    const BrowseMember& participants = BrowseMembers::participants();
    windows.add(participants.name, [context, &participants] { return new BrowseWindow(participants, context); });

    // Opening: the record source alone, then the whole window until its first record is painted.
    double sourceOnly = 1e9;
    double window = 1e9;
    QString firstNip;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            RecordSource source(DataSource::fromSettings(settings), Schema::tdnp());
            sourceOnly = std::min(sourceOnly, timer.nsecsElapsed() / 1e6);
            firstNip = source.text(Tdnp::NIP);
        }
        timer.start();
        auto* browse = qobject_cast<BrowseWindow*>(windows.open(participants.name));
        auto* nip = browse->findChild<QLineEdit*>(QStringLiteral("txtnip"));
        auto* painted = new PaintCounter(nip);
        waitUntilExposed(browse);
        browse->repaint();
        window = std::min(window, timer.nsecsElapsed() / 1e6);
        if (nip->text() != firstNip || painted->paints == 0)
            std::printf("THE FIRST RECORD DOES NOT SHOW\n");
        closeAll(windows);
    }
    std::printf("Record source alone opens in %.0f ms, frmdnp shows its first record in %.0f ms (best of 3)\n",
                sourceOnly, window);
    verdict("Opening frmdnp / opening its record source", window / sourceOnly, 1.5, "x");

    // CARI of the last NIP, on both tabs.
    auto* browse = qobject_cast<BrowseWindow*>(windows.open(participants.name));
    waitUntilExposed(browse);
    RecordSource& source = browse->recordSource();
    source.moveLast();
    messages.answer = source.text(Tdnp::NIP);
    source.moveFirst();
    auto* tabs = browse->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    for (int tab = 0; tab < 2; ++tab) {
        tabs->setCurrentIndex(tab);
        browse->repaint();
        double worst = 0;
        for (int i = 0; i < 3; ++i) {
            button(browse, "cmdcari")->click();
            browse->repaint();
            worst = std::max(worst, messages.answered.nsecsElapsed() / 1e6);
            if (source.currentRow() != source.recordCount() - 1)
                std::printf("CARI DID NOT FIND THE LAST NIP\n");
        }
        verdict(tab == 0 ? "CARI of the last NIP, answer to display (Nama Peserta)"
                         : "CARI of the last NIP, answer to display (Browse)",
                worst, 100, "ms");
    }

    // Paging the grid from top to bottom.
    BoundGrid* grid = browse->grid();
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(0);
    auto* gridPaints = new PaintCounter(grid->viewport());
    grid->viewport()->repaint();
    std::vector<double> pages;
    pages.reserve(static_cast<size_t>(bar->maximum() / std::max(bar->pageStep(), 1) + 2));
    QElapsedTimer total;
    total.start();
    for (int value = 0;; value = std::min(value + bar->pageStep(), bar->maximum())) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        grid->viewport()->repaint();
        pages.push_back(timer.nsecsElapsed() / 1e6);
        if (value == bar->maximum())
            break;
    }
    if (gridPaints->paints < static_cast<int>(pages.size()))
        std::printf("ONLY %d OF %zu PAGES WERE PAINTED\n", gridPaints->paints, pages.size());
    std::sort(pages.begin(), pages.end());
    std::printf("Grid paged through %zu pages of %d rows in %.1f s; median %.3f ms, 99th percentile %.3f ms\n",
                pages.size(), bar->pageStep(), total.nsecsElapsed() / 1e9, pages[pages.size() / 2],
                pages[pages.size() * 99 / 100]);
    verdict("Slowest page redraw of the grid", pages.back(), 16, "ms");
    closeAll(windows);
    return 0;
}
