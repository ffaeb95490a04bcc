// Opening a record source over 1,000,000 participants, next to a plain C step-through of the same
// table with the SQLite API; a worst-case find; one append including the disk sync.
#include "BigTdnp.h"
#include "RecordSource.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <unistd.h>

namespace {
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double plainStepThrough(const QString& path, long* bytesSeen) {
    QElapsedTimer timer;
    timer.start();
    *bytesSeen = stepThroughTdnp(path);
    return timer.nsecsElapsed() / 1e9;
}

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-52s %10.3f %-3s (target <= %.3f %s) %s\n", what, value, unit, target, unit,
                value <= target ? "OK" : "MISSED");
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const QString path = QDir::tempPath() + QStringLiteral("/diklat-bench/DIKLAT.mdb");
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(path));
    makeBigTdnp(path, rows);
    const double fileMb = QFileInfo(path).size() / 1e6;
    std::printf("File size: %.1f MB\n", fileMb);

    long bytes = 0;
    plainStepThrough(path, &bytes); // warm the page cache
    double plain = 1e9;
    for (int i = 0; i < 3; ++i)
        plain = std::min(plain, plainStepThrough(path, &bytes));
    std::printf("Plain C step-through (best of 3): %.3f s, %.1f MB of text\n", plain, bytes / 1e6);

    double open = 1e9;
    double residentMb = 0;
    double snapshotMb = 0;
    for (int i = 0; i < 3; ++i) {
        const long before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        RecordSource source(DataSource::sqliteFile(path), Schema::tdnp());
        open = std::min(open, timer.nsecsElapsed() / 1e9);
        residentMb = std::max(residentMb, (residentBytes() - before) / 1e6);
        snapshotMb = source.memoryUsed() / 1e6;
        if (source.recordCount() != rows)
            std::printf("WRONG COUNT %d\n", source.recordCount());
    }
    std::printf("RecordSource open (best of 3): %.3f s; resident growth (largest) %.1f MB, snapshot %.1f MB\n", open,
                residentMb, snapshotMb);
    verdict("open time / plain step-through", open / plain, 1.5, "x");
    verdict("memory / file size", residentMb / fileMb, 1.5, "x");

    RecordSource source(DataSource::sqliteFile(path), Schema::tdnp());
    double worstFind = 0;
    for (int i = 0; i < 5; ++i) {
        source.moveFirst();
        QElapsedTimer timer;
        timer.start();
        source.find(Tdnp::NIP, QStringLiteral("tidak-ada"));
        worstFind = std::max(worstFind, timer.nsecsElapsed() / 1e6);
    }
    verdict("Find without a match over all rows (worst of 5)", worstFind, 20, "ms");

    double worstAppend = 0;
    double totalAppend = 0;
    constexpr int appends = 20;
    for (int i = 0; i < appends; ++i) {
        QElapsedTimer timer;
        timer.start();
        source.addNew();
        source.setText(Tdnp::NIP, QStringLiteral("B%1").arg(i));
        source.setText(Tdnp::Nama_Peserta, QStringLiteral("Peserta Uji"));
        source.setDate(Tdnp::Tanggal_Pelatihan, QDate(2004, 8, 1));
        source.update();
        const double ms = timer.nsecsElapsed() / 1e6;
        worstAppend = std::max(worstAppend, ms);
        totalAppend += ms;
    }
    std::printf("AddNew+Update: mean %.2f ms over %d\n", totalAppend / appends, appends);
    verdict("AddNew+Update with disk sync (worst)", worstAppend, 20, "ms");
    // Take the appended rows out again so the file stays reusable.
    for (source.moveLast(); source.recordCount() > rows; source.moveLast())
        source.deleteCurrent();
    return 0;
}
