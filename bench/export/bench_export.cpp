// Exporting 100,000 participants to XLSX and CSV, next to a plain C step-through of the same table
// with the SQLite API, in the same run: time (min/median/max of several rounds) and the memory the
// export adds to what the program holds anyway (the open record source).
#include "BigTdnp.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "Schema.h"
#include "SpreadsheetExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
// Resident and peak resident memory (VmRSS, VmHWM) in bytes.
long statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size())) * 1024;
    }
    return 0;
}

// Starts the peak over from the present resident size (Linux 4.0 and later).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Range {
    double min, median, max;
};

Range range(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void row(const char* what, const Range& r, const char* unit) {
    std::printf("%-44s min %8.3f  median %8.3f  max %8.3f %s\n", what, r.min, r.median, r.max, unit);
}

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-44s %8.2f %-2s (target <= %.1f %s) %s\n", what, value, unit, target, unit,
                value <= target ? "OK" : "MISSED");
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench/export-%1").arg(rows);
    const QString database = folder + QStringLiteral("/DIKLAT.mdb");
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(database));
    makeBigTdnp(database, rows);
    const QString csv = folder + QStringLiteral("/Tdnp.csv");
    const QString xlsx = folder + QStringLiteral("/Tdnp.xlsx");

    stepThroughTdnp(database); // warm the page cache
    const long baseline = statusBytes("VmRSS:");
    RecordSource source(DataSource::sqliteFile(database), Schema::tdnp());
    const RecordSourceTable table(source);
    // What the program holds anyway while the browse window is open.
    const long programBaseline = statusBytes("VmRSS:");
    std::printf("Record source open: %.1f MB resident (process before it: %.1f MB)\n",
                (programBaseline - baseline) / 1e6, baseline / 1e6);

    std::vector<double> plain, csvTimes, xlsxTimes, csvAdmin, xlsxAdmin;
    long csvPeak = 0;
    long xlsxPeak = 0;
    const bool peaks = resetPeak();
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(seconds([&] { stepThroughTdnp(database); }));
        QFile::remove(csv);
        long before = statusBytes("VmRSS:");
        resetPeak();
        csvTimes.push_back(seconds([&] { SpreadsheetExport::writeCsv(csv, table); }));
        csvPeak = std::max(csvPeak, statusBytes("VmHWM:") - before);
        QFile::remove(xlsx);
        before = statusBytes("VmRSS:");
        resetPeak();
        xlsxTimes.push_back(seconds([&] { SpreadsheetExport::writeXlsx(xlsx, {&table}); }));
        xlsxPeak = std::max(xlsxPeak, statusBytes("VmHWM:") - before);
        // diklat-admin export: opening the table is part of its work.
        csvAdmin.push_back(seconds([&] {
            const RecordSource opened(DataSource::sqliteFile(database), Schema::tdnp());
            SpreadsheetExport::writeCsv(csv, RecordSourceTable(opened));
        }));
        xlsxAdmin.push_back(seconds([&] {
            const RecordSource opened(DataSource::sqliteFile(database), Schema::tdnp());
            const RecordSourceTable adminTable(opened);
            SpreadsheetExport::writeXlsx(xlsx, {&adminTable});
        }));
    }
    std::printf("\n%d rounds; CSV %.1f MB, XLSX %.1f MB\n", rounds, QFileInfo(csv).size() / 1e6,
                QFileInfo(xlsx).size() / 1e6);
    const Range step = range(plain);
    row("plain C step-through (sqlite3 API)", step, "s");
    row("CSV from the open record source", range(csvTimes), "s");
    row("XLSX from the open record source", range(xlsxTimes), "s");
    row("diklat-admin export --csv (open + write)", range(csvAdmin), "s");
    row("diklat-admin export --xlsx (open + write)", range(xlsxAdmin), "s");
    std::printf("\n");
    verdict("CSV / step-through (medians)", range(csvTimes).median / step.median, 1.5, "x");
    // With the reference written on every cell: within 5x.
    verdict("XLSX / step-through (medians)", range(xlsxTimes).median / step.median, 5.0, "x");
    std::printf("%-44s %8.2f x\n", "admin CSV / step-through (medians)", range(csvAdmin).median / step.median);
    std::printf("%-44s %8.2f x\n", "admin XLSX / step-through (medians)", range(xlsxAdmin).median / step.median);
    if (peaks) {
        verdict("CSV peak memory above the program's baseline", csvPeak / 1e6, 20, "MB");
        verdict("XLSX peak memory above the program's baseline", xlsxPeak / 1e6, 20, "MB");
    } else {
        std::printf("peak memory: /proc/self/clear_refs not writable here\n");
    }
    return 0;
}
