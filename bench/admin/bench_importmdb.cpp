// Importing the 20,000-participant, 20,000-result Access file against mdb-export dumping the same four
// tables; the import should take at most three times as long. Run by hand:
//   build/bench/admin/bench_importmdb [FILE.mdb]
#include "ImportMdb.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {
constexpr int rounds = 7;

double importOnce(const QString& source) {
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(QLatin1String(Schema::databaseFileName));
    QElapsedTimer timer;
    timer.start();
    ImportMdb::run(source, target);
    return double(timer.nsecsElapsed()) / 1e6;
}

double exportOnce(const QString& tool, const QString& source) {
    QElapsedTimer timer;
    timer.start();
    for (const auto* table : Schema::tables()) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(tool, {source, QLatin1String(table->name)});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            qFatal("mdb-export failed on %s", table->name);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString source =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(DIKLAT_TESTDATA "/jet/DIKLAT-jet4-big.mdb");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (tool.isEmpty()) {
        out << "mdb-export tidak ditemukan (paket mdbtools)\n";
        return 1;
    }
    std::vector<double> imports;
    std::vector<double> exports;
    try {
        // Side by side, round after round, so both see the same load of a noisy machine.
        for (int i = 0; i < rounds; ++i) {
            imports.push_back(importOnce(source));
            exports.push_back(exportOnce(tool, source));
        }
    } catch (const std::exception& error) {
        out << "gagal: " << error.what() << '\n';
        return 1;
    }
    auto spread = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return QStringLiteral("%1 / %2 / %3 ms")
            .arg(times.front(), 0, 'f', 1)
            .arg(times[times.size() / 2], 0, 'f', 1)
            .arg(times.back(), 0, 'f', 1);
    };
    const double median = [&] {
        std::vector<double> a = imports;
        std::vector<double> b = exports;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a[a.size() / 2] / b[b.size() / 2];
    }();
    out << "berkas:            " << source << '\n'
        << "                   terkecil / median / terbesar dari " << rounds << '\n'
        << "import-mdb:        " << spread(imports) << '\n'
        << "mdb-export x4:     " << spread(exports) << '\n'
        << "rasio median:      " << QString::number(median, 'f', 2) << " (sasaran <= 3.00)\n";
    return 0;
}
