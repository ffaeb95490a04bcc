// Benchmark of the reports, each figure next to its target:
//  - the SPP report's first preview page on screen (from CETAK to the page painted in the preview
//    window), for 10,000, 100,000 and 1,000,000 results: under 0.2 s at 1,000,000, and the peak
//    memory of that run under 64 MB;
//  - the SPP report of 100,000 results to PDF: under 4 s, and at least twice as fast as one Qt PDF
//    writer painting every page in turn, the way the program wrote PDFs before, timed in the same run.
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

// Starts this same program with the arguments of a child mode and waits without a time limit.
// Standard error goes straight through to the terminal; standard output is captured, and the words
// of its last line become the numbers, in the order the child printed them.
QList<double> child(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    QList<double> numbers;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray& word : lines.last().split(' '))
        numbers << word.toDouble();
    return numbers;
}

// Prints the verdict the caller worked out and keeps nothing; main gathers its exit code
// separately in ok.
void line(const char* what, const BenchFigures& f, const char* unit, const QString& target, bool ok) {
    std::printf("  %-40s min %8.3f  median %8.3f  max %8.3f %-3s  sasaran %s  %s\n", what, f.min(), f.median(), f.max(),
                unit, qPrintable(target), ok ? "OK" : "GAGAL");
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child modes are settled before the round count is read. A missing fourth argument comes
    // back from value(3) as an empty string, which means all results here and the program's own
    // way without the dialog for --pdf.
    if (args.size() >= 3 && args[1] == QLatin1String("--pratinjau"))
        return runPreview(args[2], args.value(3));
    if (args.size() >= 3 && args[1] == QLatin1String("--pdf"))
        return runPdf(args[2], args.value(3) == QLatin1String("satu"), args.value(3) == QLatin1String("dialog"));
    // At least one round: toInt() gives 0 for text that is not a number, and the ratios below need
    // a first value.
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;

    // The order matters: the PDF part takes folders[1] as the 100,000 results, and the targets,
    // the LULUS run and the ratio take the last entry as the largest.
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
    std::printf("Laporan SPP ke pratinjau, sampai halaman pertama tergambar di layar (%d putaran):\n", rounds);
    bool ok = true;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const bool last = s + 1 == sizes.size();
        const QString what = QStringLiteral("%1 hasil, SEMUA").arg(sizes[s]);
        // Time is judged by the median, so one disturbed round does not decide it; memory is
        // judged by the maximum, so no round may go over. Only the largest size has targets.
        line(qPrintable(what), seconds[s], "s", last ? QStringLiteral("< 0.2 s") : QStringLiteral("-"),
             !last || seconds[s].median() < 0.2);
        line("  memori puncak proses", memory[s], "MB", last ? QStringLiteral("< 64 MB") : QStringLiteral("-"),
             !last || memory[s].max() < 64);
        if (last)
            ok = ok && seconds[s].median() < 0.2 && memory[s].max() < 64;
    }
    line("1000000 hasil, LULUS", passed, "s", QStringLiteral("(tanpa sasaran)"), true);
    line("  memori puncak proses", passedMemory, "MB", QStringLiteral("< 64 MB"), passedMemory.max() < 64);
    BenchFigures ratio;
    // Divides figures of the same round, so values must still be in the order they were added.
    // 0.18 s for the largest against 0.12 s for the smallest gives 1.5x.
    for (int round = 0; round < rounds; ++round)
        ratio.add(seconds.back().values[size_t(round)] / seconds.front().values[size_t(round)]);
    line("1.000.000 / 10.000", ratio, "x", QStringLiteral("(tanpa sasaran)"), true);

    // About half the rounds, rounded up, but no fewer than three: 5 rounds give 3, and 10 give 5.
    const int pdfRounds = std::max(3, (rounds + 1) / 2);
    BenchFigures program, single, programMemory, withDialog;
    int pages = 0;
    double megabytes = 0;
    for (int round = 0; round < pdfRounds; ++round) {
        const QList<double> ours = child({QStringLiteral("--pdf"), folders[1]});
        const QList<double> before = child({QStringLiteral("--pdf"), folders[1], QStringLiteral("satu")});
        program.add(ours.value(0));
        programMemory.add(ours.value(1));
        pages = int(ours.value(2));
        megabytes = ours.value(3);
        single.add(before.value(0));
        withDialog.add(child({QStringLiteral("--pdf"), folders[1], QStringLiteral("dialog")}).value(0));
    }
    std::printf("Laporan SPP, 100000 hasil ke PDF (%d halaman, %.1f MB; %d putaran):\n", pages, megabytes, pdfRounds);
    line("program", program, "s", QStringLiteral("< 4 s"), program.median() < 4);
    line("program, dengan jendela kemajuan", withDialog, "s", QStringLiteral("< 4 s"), withDialog.median() < 4);
    line("satu penulis PDF Qt (cara lama)", single, "s", QStringLiteral("-"), true);
    BenchFigures speedup;
    // The old way's time over the program's, again round by round: 7.0 s against 2.8 s is 2.5x, so
    // a higher figure is better here.
    for (int round = 0; round < pdfRounds; ++round)
        speedup.add(single.values[size_t(round)] / program.values[size_t(round)]);
    line("kecepatan program / cara lama", speedup, "x", QStringLiteral(">= 2x"), speedup.median() >= 2);
    line("memori puncak program", programMemory, "MB", QStringLiteral("-"), true);
    // The exit code rests on the preview time and peak memory at the largest size, the PDF time
    // and the speedup. The lines for LULUS and for the progress dialog show a verdict but do not
    // count.
    ok = ok && program.median() < 4 && speedup.median() >= 2;
    return ok ? 0 : 1;
}
