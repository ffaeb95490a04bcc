// Benchmark of the reports: the SPP report of 100,000 results to PDF (target: at most 10 s and
// 500 MB peak memory) and the preview's first page (target: under 1 s whatever the number of pages).
// Run by hand: build/bench/reports/bench_reports [records]
#include "BandedReportComponent.h"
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {
// A message service that only prints, for a benchmark without a screen.
class PrintingMessages : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        std::printf("pesan: %s\n", qPrintable(message.text));
        return MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override { return {}; }
    QString saveFileName(const SaveQuestion&) override { return {}; }
};

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void fill(const QString& folder, int records) {
    const QString path = folder + QStringLiteral("/DIKLAT.mdb");
    Connection::create(DataSource::sqliteFile(path));
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    SqliteTransaction transaction(db);
    SqliteStatement insert(db, "INSERT INTO Tspp VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    const char* units[] = {"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"};
    const char* materials[] = {"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah",
                               "Bahasa Inggris Dasar", "Kepemimpinan Tingkat IV"};
    for (int i = 0; i < records; ++i) {
        insert.bindText(1, QString::number(10000 + i % 90000));
        insert.bindText(2, QStringLiteral("Peserta Pelatihan Nomor %1").arg(i));
        insert.bindText(3, QByteArray(units[i % 4]));
        insert.bindText(4, QByteArray(materials[i % 5]));
        insert.bindText(5, QStringLiteral("02/08/2004"));
        insert.bindText(6, QStringLiteral("2004-08-%1").arg(6 + i % 20, 2, 10, QLatin1Char('0')));
        insert.bindInt(7, i % 3 != 0);
        insert.step();
        insert.reset();
    }
    transaction.commit();
    ReportLayouts::install(folder);
}

double firstPreviewPage(const QString& folder, PrintingMessages& messages) {
    Settings settings(folder + QStringLiteral("/diklat.ini"));
    settings.setValue(Settings::Key::DataFolder, folder);
    BandedReportComponent component(folder + QStringLiteral("/spp.rpt"), settings, messages,
                                    std::make_shared<SystemReportOutput>(messages));
    QElapsedTimer timer;
    timer.start();
    ReportJobs::runSppReport(component, ReportJobs::ResultChoice::All, ReportComponent::Preview, 1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<ReportPreview*>(widget)) {
            std::printf("  pratinjau: halaman %d dari laporan %s\n", preview->currentPage() + 1,
                        qPrintable(preview->windowTitle()));
            delete preview;
        }
    }
    return seconds;
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    fill(dir.path(), 1000);
    QTemporaryDir big;
    fill(big.path(), records);
    const double baseline = peakMegabytes();

    const QString pdf = big.filePath(QStringLiteral("spp.pdf"));
    QElapsedTimer timer;
    timer.start();
    const ReportDocument document = buildReport(big.filePath(QStringLiteral("spp.rpt")), std::nullopt,
                                                DataSource::sqliteFile(big.filePath(QStringLiteral("DIKLAT.mdb"))));
    const double read = timer.nsecsElapsed() / 1e9;
    PagePainter::writePdf(document, pdf);
    const double total = timer.nsecsElapsed() / 1e9;
    const double peak = peakMegabytes();
    std::printf("Laporan SPP, %d hasil, %d halaman, PDF %.1f MB\n", document.recordCount(), document.pageCount(),
                QFileInfo(pdf).size() / 1e6);
    std::printf("  membaca dan memilih: %.2f s\n", read);
    std::printf("  sampai PDF selesai:  %.2f s   (sasaran <= 10 s)  %s\n", total, total <= 10 ? "OK" : "GAGAL");
    std::printf("  memori puncak:       %.0f MB  (sebelumnya %.0f MB; sasaran <= 500 MB)  %s\n", peak, baseline,
                peak <= 500 ? "OK" : "GAGAL");

    // What the clerk's progress dialog costs while the PDF is written: the same document, plainly and
    // with the preview's LongWork (its dialog shows after a second and is updated while pages go out),
    // in turns, so both see the same load on the machine.
    constexpr int rounds = 3;
    std::vector<double> plain;
    std::vector<double> shown;
    for (int round = 0; round < rounds; ++round) {
        timer.restart();
        PagePainter::writePdf(document, pdf);
        plain.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        {
            LongWork work(nullptr, QStringLiteral("Menyimpan laporan ke PDF..."));
            PagePainter::writePdf(document, pdf, work.callback());
        }
        shown.push_back(timer.nsecsElapsed() / 1e9);
    }
    const auto spread = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return QStringLiteral("min %1 s, median %2 s, maks %3 s")
            .arg(times.front(), 0, 'f', 2)
            .arg(times[times.size() / 2], 0, 'f', 2)
            .arg(times.back(), 0, 'f', 2);
    };
    std::printf("Menulis PDF, %d putaran bergantian:\n", rounds);
    std::printf("  tanpa jendela kemajuan:  %s\n", qPrintable(spread(plain)));
    std::printf("  dengan jendela kemajuan: %s\n", qPrintable(spread(shown)));

    PrintingMessages messages;
    const double small = firstPreviewPage(dir.path(), messages);
    const double large = firstPreviewPage(big.path(), messages);
    std::printf("Pratinjau, halaman pertama tampil (sasaran < 1 s):\n");
    std::printf("  1.000 hasil:   %.3f s  %s\n", small, small < 1 ? "OK" : "GAGAL");
    std::printf("  %d hasil: %.3f s  %s\n", records, large, large < 1 ? "OK" : "GAGAL");
    return total <= 10 && peak <= 500 && small < 1 && large < 1 ? 0 : 1;
}
