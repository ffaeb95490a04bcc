// Export of Tdnp at 10,000, 100,000 and 1,000,000 participants, each measured as a whole process
// from its start to its end, with its peak memory (the table it reads included), side by side in
// each round:
//  - a plain C step-through of the table with the SQLite API (bench_stepthrough), the yardstick;
//  - diklat-admin export Tdnp --csv and --xlsx: CSV under 1.5x and XLSX under 4x the step-through,
//    and under 40 MB at 1,000,000;
//  - sqlite3 -csv, for reference, where it is installed.
// Also the grid menu's export of an open record source, inside this process (the table is then in
// memory already), against the step-through inside this process.
// Run by hand: build/bench/export/bench_export [ROUNDS] [DIKLAT-ADMIN]
// (another diklat-admin, such as an older build, is measured in place of this build's).
#include "BenchFigures.h"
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
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

// A whole process, from its start to its end, with its peak resident memory.
Run runProcess(const QStringList& arguments, const QString& output = {}) {
    std::vector<std::string> strings;
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!output.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.toLocal8Bit().constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakMb = double(usage.ru_maxrss) / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Size {
    int rows = 0;
    QString folder;
    QString database;
    BenchFigures step, csv, xlsx, sqliteCsv, stepMb, csvMb, xlsxMb, sqliteMb, csvRatio, xlsxRatio;
};
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString admin = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(DIKLAT_ADMIN);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // diklat-admin finds the data folder in its settings: a settings folder of the benchmark's own.
    const QString config = QDir::tempPath() + QStringLiteral("/diklat-bench/export-config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

    std::vector<Size> sizes;
    for (const int rows : {10000, 100000, 1000000}) {
        Size size;
        size.rows = rows;
        size.folder = QDir::tempPath() + QStringLiteral("/diklat-bench/export-%1/").arg(rows);
        size.database = size.folder + QStringLiteral("DIKLAT.mdb");
        std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(size.database));
        makeBigTdnp(size.database, rows);
        sizes.push_back(size);
    }
    const auto useFolder = [&config](const QString& folder) {
        QSettings settings(config + QStringLiteral("/DIKLAT/diklat.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("data/folder"), folder);
        settings.sync();
    };

    for (int round = 0; round < rounds; ++round) {
        for (Size& size : sizes) {
            useFolder(size.folder);
            const QString csv = size.folder + QStringLiteral("Tdnp.csv");
            const QString xlsx = size.folder + QStringLiteral("Tdnp.xlsx");
            QFile::remove(csv);
            QFile::remove(xlsx);
            const Run step = runProcess({QStringLiteral(STEP_THROUGH), size.database});
            const Run toCsv =
                runProcess({admin, QStringLiteral("export"), QStringLiteral("Tdnp"), QStringLiteral("--csv"), csv});
            const Run toXlsx =
                runProcess({admin, QStringLiteral("export"), QStringLiteral("Tdnp"), QStringLiteral("--xlsx"), xlsx});
            if (!step.ok || !toCsv.ok || (!toXlsx.ok && size.rows < 1048576))
                std::printf("a process failed: step-through %d, CSV %d, XLSX %d\n", step.ok, toCsv.ok, toXlsx.ok);
            size.step.add(step.seconds);
            size.stepMb.add(step.peakMb);
            size.csv.add(toCsv.seconds);
            size.csvMb.add(toCsv.peakMb);
            size.xlsx.add(toXlsx.seconds);
            size.xlsxMb.add(toXlsx.peakMb);
            size.csvRatio.add(toCsv.seconds / step.seconds);
            size.xlsxRatio.add(toXlsx.seconds / step.seconds);
            if (!sqlite3.isEmpty()) {
                const Run reference =
                    runProcess({sqlite3, QStringLiteral("-csv"), size.database, QStringLiteral("SELECT * FROM Tdnp")});
                size.sqliteCsv.add(reference.seconds);
                size.sqliteMb.add(reference.peakMb);
            }
        }
    }

    bool ok = true;
    const auto check = [&ok](const BenchFigures& f, const char* what, const char* unit, const char* target, bool met) {
        f.print(what, unit, target, met);
        ok = ok && met;
    };
    std::printf("\ndiklat-admin export Tdnp as a whole process (%s), %d rounds:\n", qPrintable(admin), rounds);
    for (Size& size : sizes) {
        const bool million = size.rows == 1000000;
        std::printf(" %d participants (CSV %.1f MB, XLSX %.1f MB):\n", size.rows,
                    QFileInfo(size.folder + QStringLiteral("Tdnp.csv")).size() / 1e6,
                    QFileInfo(size.folder + QStringLiteral("Tdnp.xlsx")).size() / 1e6);
        check(size.step, "  plain C step-through (process)", "s", "-", true);
        check(size.csv, "  export --csv", "s", "-", true);
        check(size.xlsx, "  export --xlsx", "s", "-", true);
        if (!size.sqliteCsv.values.empty())
            check(size.sqliteCsv, "  sqlite3 -csv (reference)", "s", "-", true);
        check(size.csvRatio, "  --csv / step-through", "x", "< 1.5x", size.csvRatio.median() < 1.5);
        check(size.xlsxRatio, "  --xlsx / step-through", "x", "< 4x", size.xlsxRatio.median() < 4);
        check(size.stepMb, "  peak memory, step-through", "MB", "-", true);
        check(size.csvMb, "  peak memory, export --csv", "MB", million ? "< 40 MB" : "-",
              !million || size.csvMb.max() < 40);
        check(size.xlsxMb, "  peak memory, export --xlsx", "MB", million ? "< 40 MB" : "-",
              !million || size.xlsxMb.max() < 40);
        if (!size.sqliteMb.values.empty())
            check(size.sqliteMb, "  peak memory, sqlite3 -csv", "MB", "-", true);
    }

    // The grid menu: the record source is open already, so its table is in memory; the export's own cost.
    const Size& middle = sizes[1];
    RecordSource source(DataSource::sqliteFile(middle.database), Schema::tdnp());
    const RecordSourceTable table(source);
    BenchFigures step, csv, xlsx;
    for (int round = 0; round < rounds; ++round) {
        step.add(seconds([&] { stepThroughTdnp(middle.database); }));
        csv.add(seconds([&] { SpreadsheetExport::writeCsv(middle.folder + QStringLiteral("grid.csv"), table); }));
        xlsx.add(seconds([&] { SpreadsheetExport::writeXlsx(middle.folder + QStringLiteral("grid.xlsx"), {&table}); }));
    }
    std::printf("\nThe grid menu's export of an open record source of %d participants, in this process:\n",
                middle.rows);
    check(step, "  plain C step-through (in process)", "s", "-", true);
    check(csv, "  CSV", "s", "< 1.5x step", csv.median() < 1.5 * step.median());
    check(xlsx, "  XLSX", "s", "< 4x step", xlsx.median() < 4 * step.median());
    return ok ? 0 : 1;
}
