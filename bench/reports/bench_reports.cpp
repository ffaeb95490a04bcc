// Benchmark of the reports, each figure next to its target:
//  - the SPP report's first preview page on screen (from CETAK to the page painted in the preview
//    window), for 10,000, 100,000 and 1,000,000 results: under 0.2 s at 1,000,000, and the peak
//    memory of that run under 64 MB;
//  - the SPP report to PDF at 10,000, 100,000 and 1,000,000 results, on all cores and on two
//    (taskset -c 0,1), with the peak memory of the process: at 100,000 on two cores under 2.5 s, at
//    1,000,000 under 150 MB, and at most 5 MB more at 1,000,000 than at 100,000; beside one Qt PDF
//    writer painting every page in turn, and the program with the clerk's progress dialog.
// Every figure is measured in a process of its own (so the memory is that of one run), in rounds
// that alternate between the sizes; min / median / max of the rounds.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/reports/bench_reports [ROUNDS]
#include "BandedReportComponent.h"
#include "BenchFigures.h"
#include "Connection.h"
#include "LongWork.h"
#include "MessageService.h"
#include "PagePainter.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "Settings.h"
#include "SqliteDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {
// Answers each message with Ok at once, so a child process never waits for a click. The text goes
// to standard output, the same channel as the figures, which is why child() reads the last line
// only.
class PrintingMessages : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        std::printf("pesan: %s\n", qPrintable(message.text));
        return MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override { return {}; }
    QString saveFileName(const SaveQuestion&) override { return {}; }
};

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak since
// the process started and never falls, so a later call includes whatever came before it.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A data folder of `records` results, made once in $TMPDIR/diklat-bench and kept for later runs.
QString resultsFolder(int records) {
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench/spp-%1").arg(records);
    const QString path = folder + QStringLiteral("/DIKLAT.mdb");
    // A kept folder is used again only if both files are there and the table holds exactly the
    // wanted number of rows. The check has a block of its own, so its read-only connection is
    // closed before the folder is deleted and made anew.
    if (QFileInfo::exists(path) && QFileInfo::exists(folder + QStringLiteral("/spp.rpt"))) {
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
        SqliteStatement count(db, "SELECT count(*) FROM Tspp");
        if (count.step() && count.integer(0) == records)
            return folder;
    }
    std::printf("Membuat %d hasil di %s ...\n", records, qPrintable(folder));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Connection::create(DataSource::sqliteFile(path));
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    // Spares the waits for the disk; a database damaged by a power cut can simply be made again.
    // SQLite does not let this setting change inside a transaction, so it has to come before the
    // one below.
    db.exec("PRAGMA synchronous = OFF");
    // One transaction around all rows; otherwise SQLite would commit each insert by itself, which
    // is far slower for a million rows.
    SqliteTransaction transaction(db);
    SqliteStatement insert(db, "INSERT INTO Tspp VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    const char* units[] = {"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"};
    const char* materials[] = {"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah",
                               "Bahasa Inggris Dasar", "Kepemimpinan Tingkat IV"};
    for (int i = 0; i < records; ++i) {
        // Stays at five digits: 0 gives 10000, 89999 gives 99999, and 90000 starts at 10000 again,
        // so the larger tables hold repeated numbers. The name with the full counter still tells
        // the rows apart.
        insert.bindText(1, QString::number(10000 + i % 90000));
        insert.bindText(2, QStringLiteral("Peserta Pelatihan Nomor %1").arg(i));
        insert.bindText(3, QByteArray(units[i % 4]));
        insert.bindText(4, QByteArray(materials[i % 5]));
        insert.bindText(5, QStringLiteral("02/08/2004"));
        // Runs from 2004-08-06 to 2004-08-25 and starts over, so the date is always a real day in
        // August. The unit repeats every 4 rows and the material every 5, so the same combination
        // of unit, material and date returns every 20 rows.
        insert.bindText(6, QStringLiteral("2004-08-%1").arg(6 + i % 20, 2, 10, QLatin1Char('0')));
        // 0 for every third row, starting with the first, and 1 for the other two: of 10,000 rows
        // 3,334 get 0 and 6,666 get 1.
        insert.bindInt(7, i % 3 != 0);
        insert.step();
        // SQLite accepts new bindings on a statement that has been stepped only after a reset.
        insert.reset();
    }
    transaction.commit();
    // The layouts come last, after the commit. A run broken off earlier leaves no spp.rpt behind,
    // and the next run builds the folder again.
    ReportLayouts::install(folder);
    return folder;
}

// Reports the first paint of the preview's page once it happened.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application, so it sees the events of every widget and picks the
        // page by its object name. If that name changes in the preview, the wait in runPreview
        // lasts its full 60 seconds.
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("halaman"))
            painted = true;
        // The event must go on to the widget; returning true would swallow the paint being
        // measured.
        return false;
    }
};

// Child: CETAK of the SPP report to the preview, until its first page is painted on screen.
int runPreview(const QString& folder, const QString& choice) {
    const double baseline = peakMegabytes();
    Settings settings(folder + QStringLiteral("/diklat.ini"));
    settings.setValue(Settings::Key::DataFolder, folder);
    PrintingMessages messages;
    BandedReportComponent component(folder + QStringLiteral("/spp.rpt"), settings, messages,
                                    std::make_shared<SystemReportOutput>(messages, &settings));
    FirstPaint paint;
    // Installed before the report starts, so that a first paint that comes while runSppReport is
    // still at work is not missed.
    qApp->installEventFilter(&paint);
    QElapsedTimer timer;
    timer.start();
    const auto result =
        choice == QLatin1String("lulus") ? ReportJobs::ResultChoice::Passed : ReportJobs::ResultChoice::All;
    ReportJobs::runSppReport(component, result, ReportComponent::Preview, 1);
    // The paint is delivered inside processEvents, so by the time the loop sees the flag the page
    // has been painted. After 60 seconds it gives up: the figures are still printed, and the exit
    // code is 1.
    while (!paint.painted && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.4f %.1f %.1f\n", seconds, peakMegabytes(), baseline);
    return paint.painted ? 0 : 1;
}

// The way PDFs were written before: one Qt PDF writer, every page painted in turn.
void writeSinglePdf(const ReportDocument& document, const QString& path) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    {
        // The block ends the painter first and then the writer, which completes the PDF in the
        // file. Only after that may commit() put the file in place under its final name.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("DIKLAT"));
        writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PagePainter::paintDocument(painter, writer, document);
    }
    file.commit();
}

// Child: the whole SPP report to a PDF file, the program's way (with the clerk's progress dialog
// too) or the single writer's.
int runPdf(const QString& folder, bool single, bool dialog) {
    const QString pdf = QDir::tempPath() + QStringLiteral("/diklat-bench/spp-%1.pdf").arg(single ? "satu" : "program");
    QElapsedTimer timer;
    timer.start();
    // Building the report is inside the timed part for all three ways of writing, so the
    // comparison is of the whole job and not of the painting alone.
    const ReportDocument document = buildReport(folder + QStringLiteral("/spp.rpt"), std::nullopt,
                                                DataSource::sqliteFile(folder + QStringLiteral("/DIKLAT.mdb")));
    if (single) {
        writeSinglePdf(document, pdf);
    } else if (dialog) {
        LongWork work(nullptr, QStringLiteral("Menyimpan laporan ke PDF..."));
        PagePainter::writePdf(document, pdf, work.callback());
    } else {
        PagePainter::writePdf(document, pdf);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The order is what main reads by position: seconds, peak megabytes, pages, megabytes of the
    // PDF. This must stay the last line printed.
    std::printf("%.4f %.1f %d %.1f\n", seconds, peakMegabytes(), document.pageCount(), QFileInfo(pdf).size() / 1e6);
    return 0;
}

// A child run of this program, on all cores or on the first two; the numbers of its last line.
QList<double> child(const QStringList& arguments, bool twoCores = false) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (twoCores)
        process.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), QStringLiteral("0,1"),
                                                             QCoreApplication::applicationFilePath()} +
                                                     arguments);
    else
        process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    QList<double> numbers;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray& word : lines.last().split(' '))
        numbers << word.toDouble();
    return numbers;
}

std::string label(const char* format, int number) {
    return QString::asprintf(format, number).toStdString();
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--pratinjau"))
        return runPreview(args[2], args.value(3));
    if (args.size() >= 3 && args[1] == QLatin1String("--pdf"))
        return runPdf(args[2], args.value(3) == QLatin1String("satu"), args.value(3) == QLatin1String("dialog"));
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;

    const std::vector<int> sizes{10000, 100000, 1000000};
    std::vector<QString> folders;
    for (int size : sizes)
        folders.push_back(resultsFolder(size));

    std::vector<BenchFigures> seconds(sizes.size()), memory(sizes.size());
    BenchFigures passed, passedMemory;
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const QList<double> run = child({QStringLiteral("--pratinjau"), folders[s]});
            seconds[s].add(run.value(0));
            memory[s].add(run.value(1));
        }
        const QList<double> run = child({QStringLiteral("--pratinjau"), folders.back(), QStringLiteral("lulus")});
        passed.add(run.value(0));
        passedMemory.add(run.value(1));
    }
    bool ok = true;
    const auto check = [&ok](const BenchFigures& f, const char* what, const char* unit, const char* target, bool met) {
        f.print(what, unit, target, met);
        ok = ok && met;
    };
    std::printf("SPP report to the preview, until its first page is painted on screen (%d rounds):\n", rounds);
    for (size_t s = 0; s < sizes.size(); ++s) {
        const bool last = s + 1 == sizes.size();
        check(seconds[s], label("%d results, SEMUA", sizes[s]).c_str(), "s", last ? "< 0.2 s" : "-",
              !last || seconds[s].median() < 0.2);
        check(memory[s], "  peak memory of the process", "MB", last ? "< 64 MB" : "-", !last || memory[s].max() < 64);
    }
    check(passed, "1000000 results, LULUS", "s", "-", true);
    check(passedMemory, "  peak memory of the process", "MB", "< 64 MB", passedMemory.max() < 64);
    BenchFigures ratio;
    for (int round = 0; round < rounds; ++round)
        ratio.add(seconds.back().values[size_t(round)] / seconds.front().values[size_t(round)]);
    check(ratio, "1,000,000 / 10,000", "x", "-", true);

    const int pdfRounds = std::max(3, (rounds + 1) / 2);
    std::vector<BenchFigures> all(sizes.size()), two(sizes.size()), allMemory(sizes.size()), twoMemory(sizes.size());
    std::vector<int> pages(sizes.size());
    std::vector<double> megabytes(sizes.size());
    BenchFigures single, withDialog, memoryGrowth;
    for (int round = 0; round < pdfRounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const QList<double> many = child({QStringLiteral("--pdf"), folders[s]});
            const QList<double> few = child({QStringLiteral("--pdf"), folders[s]}, true);
            all[s].add(many.value(0));
            allMemory[s].add(many.value(1));
            two[s].add(few.value(0));
            twoMemory[s].add(few.value(1));
            pages[s] = int(many.value(2));
            megabytes[s] = many.value(3);
        }
        memoryGrowth.add(allMemory[2].values.back() - allMemory[1].values.back());
        single.add(child({QStringLiteral("--pdf"), folders[1], QStringLiteral("satu")}).value(0));
        withDialog.add(child({QStringLiteral("--pdf"), folders[1], QStringLiteral("dialog")}).value(0));
    }
    std::printf("SPP report to PDF, the whole run from the layout to the file (%d rounds):\n", pdfRounds);
    for (size_t s = 0; s < sizes.size(); ++s) {
        std::printf(" %d results: %d pages, %.1f MB\n", sizes[s], pages[s], megabytes[s]);
        const bool hundred = sizes[s] == 100000;
        const bool million = sizes[s] == 1000000;
        check(all[s], "  all cores", "s", "-", true);
        check(two[s], "  2 cores (taskset -c 0,1)", "s", hundred ? "< 2.5 s" : "-", !hundred || two[s].median() < 2.5);
        check(allMemory[s], "  peak memory, all cores", "MB", million ? "< 150 MB" : "-",
              !million || allMemory[s].max() < 150);
        check(twoMemory[s], "  peak memory, 2 cores", "MB", million ? "< 150 MB" : "-",
              !million || twoMemory[s].max() < 150);
    }
    // Flat: what grows with the records is the list of pages (some 80 bytes a page, 33,000 pages more).
    check(memoryGrowth, "peak memory 1,000,000 less 100,000", "MB", "< 5 MB", memoryGrowth.max() < 5);
    check(withDialog, "100000 results, with the progress dialog", "s", "-", true);
    check(single, "100000 results, one Qt PDF writer", "s", "-", true);
    BenchFigures share;
    for (int round = 0; round < pdfRounds; ++round)
        share.add(all[1].values[size_t(round)] / single.values[size_t(round)]);
    check(share, "program / one Qt PDF writer", "x", "-", true);
    return ok ? 0 : 1;
}
