// The participant browse window over 1,000,000 participants: opening it until its first record is
// painted, next to a plain C step-through of the table and a lazily reading generic browser in the
// same rounds; CARI of the last NIP from the answer to the display, right after the window opens (the
// rest of the table still being read) and after the read; the resident memory after the whole
// snapshot is read; paging the grid with the current record. Min / median / max of the rounds.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/browse/bench_browse [ROWS] [ROUNDS]
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "BoundGrid.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "DataSession.h"
#include "MessageService.h"
#include "ProcessMemory.h"
#include "RecordSource.h"
#include "Schema.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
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

// A generic SQLite browser that reads lazily, as DB Browser for SQLite does: Qt's SQL model over
// SELECT * in a table view, which fetches the rows as the view needs them (256 at a time).
double lazyBrowserFirstPaint(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    double ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lazy"));
        db.setDatabaseName(path);
        db.open();
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("SELECT * FROM Tdnp"), db);
        QTableView view;
        view.setModel(&model);
        view.resize(1000, 700);
        auto* painted = new PaintCounter(view.viewport());
        view.show();
        waitUntilExposed(&view);
        view.repaint();
        ms = timer.nsecsElapsed() / 1e6;
        if (painted->paints == 0 || model.rowCount() == 0)
            std::printf("THE LAZY BROWSER SHOWED NOTHING\n");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lazy"));
    return ms;
}

// frmdnp alone, as the program opens it, over the benchmark's data folder.
struct ParticipantsProgram {
    explicit ParticipantsProgram(const QString& folder)
        : settings(folder + QStringLiteral("diklat.ini")), data(settings) {
        settings.setValue(Settings::Key::DataFolder, folder);
        windows.add(member.name, [this] { return new BrowseWindow(member, {settings, data, messages, windows}); });
    }
    BrowseWindow* open() { return qobject_cast<BrowseWindow*>(windows.open(member.name)); }

    Settings settings;
    DataSession data;
    TimedAnswers messages;
    WindowRegistry windows;
    const BrowseWindowKind& member = BrowseWindowKinds::participants();
};

// Child: frmdnp until the whole snapshot is there; the resident memory of the whole process then.
int measureMemory(const QString& folder) {
    ParticipantsProgram program(folder);
    auto* browse = program.open();
    waitUntilExposed(browse);
    browse->recordSource().waitUntilLoaded();
    QCoreApplication::processEvents();
    std::printf("%.1f\n", residentBytes() / 1e6);
    closeAll(program.windows);
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-browse/");
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--memory"))
        return measureMemory(folder);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString path = folder + QLatin1String(Schema::databaseFileName);
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(path));
    makeBigTdnp(path, rows);
    const double fileMb = QFileInfo(path).size() / 1e6;

    ParticipantsProgram program(folder);

    // The last NIP, for CARI.
    {
        RecordSource last(DataSource::sqliteFile(path), Schema::tdnp());
        last.moveLast();
        program.messages.answer = last.text(Tdnp::NIP);
    }

    // Opening, round by round: the plain C step-through of the table, frmdnp until its first record
    // is painted, CARI of the last NIP at once (the rest of the table still being read), until its
    // whole snapshot is there, and the lazy generic browser.
    BenchFigures plain, first, whole, lazy, firstToPlain, firstToLazy, findAtOnce;
    int findsWhileReading = 0;
    stepThroughTdnp(path); // the file into the page cache
    program.open();
    closeAll(program.windows);
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        stepThroughTdnp(path);
        plain.add(timer.nsecsElapsed() / 1e6);

        timer.start();
        auto* browse = program.open();
        auto* nip = browse->findChild<QLineEdit*>(QStringLiteral("txtnip"));
        auto* painted = new PaintCounter(nip);
        waitUntilExposed(browse);
        browse->repaint();
        first.add(timer.nsecsElapsed() / 1e6);
        if (nip->text().isEmpty() || painted->paints == 0)
            std::printf("THE FIRST RECORD DOES NOT SHOW\n");
        findsWhileReading += browse->recordSource().isReading() ? 1 : 0;
        button(browse, "cmdcari")->click();
        browse->repaint();
        findAtOnce.add(program.messages.answered.nsecsElapsed() / 1e6);
        if (nip->text() != program.messages.answer)
            std::printf("CARI RIGHT AFTER OPENING DID NOT FIND THE LAST NIP\n");
        browse->recordSource().waitUntilLoaded();
        whole.add(timer.nsecsElapsed() / 1e6);
        if (browse->recordSource().recordCount() != rows)
            std::printf("WRONG COUNT %d\n", browse->recordSource().recordCount());
        closeAll(program.windows);

        lazy.add(lazyBrowserFirstPaint(path));
        firstToPlain.add(first.values.back() / plain.values.back());
        firstToLazy.add(first.values.back() / lazy.values.back());
    }
    std::printf("Opening frmdnp over %d participants (%d rounds):\n", rows, rounds);
    plain.print("plain C step-through of Tdnp", "ms", "-", true);
    first.print("frmdnp, first record painted", "ms", "< 300 ms", first.median() < 300);
    lazy.print("lazy generic browser (Qt SQL model), painted", "ms", "-", true);
    firstToLazy.print("frmdnp / lazy browser, round by round", "x", "< 1 x", firstToLazy.median() < 1);
    firstToPlain.print("frmdnp / plain step-through", "x", "-", true);
    whole.print("frmdnp, whole snapshot read", "ms", "-", true);
    std::printf("CARI right after opening, the rest of the table still being read in %d of %d rounds:\n",
                findsWhileReading, rounds);
    findAtOnce.print("CARI of the last NIP at once, to display", "ms", "< 50 ms", findAtOnce.median() < 50);

    BenchFigures resident;
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory")});
        child.waitForFinished(-1);
        resident.add(child.readAllStandardOutput().trimmed().split('\n').last().toDouble() / fileMb);
    }
    std::printf("File %.1f MB; the whole process after the full load, in a process of its own:\n", fileMb);
    resident.print("resident memory / file size", "x", "<= 1.2 x", resident.max() <= 1.2);

    // CARI of the last NIP after the read, on both tabs.
    auto* browse = program.open();
    waitUntilExposed(browse);
    RecordSource& source = browse->recordSource();
    source.waitUntilLoaded();
    source.moveFirst();
    auto* tabs = browse->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    for (int tab = 0; tab < 2; ++tab) {
        tabs->setCurrentIndex(tab);
        browse->repaint();
        BenchFigures find;
        for (int i = 0; i < rounds; ++i) {
            button(browse, "cmdcari")->click();
            browse->repaint();
            find.add(program.messages.answered.nsecsElapsed() / 1e6);
            if (source.currentRow() != source.recordCount() - 1)
                std::printf("CARI DID NOT FIND THE LAST NIP\n");
        }
        find.print(tab == 0 ? "CARI of the last NIP after the read, to display (Nama Peserta)"
                            : "CARI of the last NIP after the read, to display (Browse)",
                   "ms", "< 100 ms", find.median() < 100);
    }

    // Paging the grid: each page moves the current record a page on, so the grid scrolls and the
    // bound boxes show it too. 2,000 pages spread evenly from the top to the bottom.
    BoundGrid* grid = browse->grid();
    QScrollBar* bar = grid->verticalScrollBar();
    const int pageRows = std::max(bar->pageStep(), 1);
    auto* nip = browse->findChild<QLineEdit*>(QStringLiteral("txtnip"));
    source.moveFirst();
    auto* gridPaints = new PaintCounter(grid->viewport());
    BenchFigures pages;
    const int samples = std::min(2000, rows / pageRows);
    for (int i = 0; i < samples; ++i) {
        const int row = int(qint64(rows - pageRows) * i / std::max(samples - 1, 1));
        QElapsedTimer timer;
        timer.start();
        source.moveTo(row);
        grid->viewport()->repaint();
        nip->repaint();
        pages.add(timer.nsecsElapsed() / 1e6);
        if (nip->text() != source.text(Tdnp::NIP))
            std::printf("THE BOUND BOX DID NOT FOLLOW\n");
    }
    if (gridPaints->paints < samples)
        std::printf("ONLY %d OF %d PAGES WERE PAINTED\n", gridPaints->paints, samples);
    std::printf("Paging the grid (%d rows a page, current record moved with it):\n", pageRows);
    pages.print("one page, move and redraw", "ms", "< 16 ms", pages.median() < 16);
    closeAll(program.windows);
    return 0;
}
