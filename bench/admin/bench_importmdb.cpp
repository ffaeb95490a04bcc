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

namespace {
constexpr int rounds = 5;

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
    double bestImport = 1e300;
    double bestExport = 1e300;
    try {
        for (int i = 0; i < rounds; ++i) {
            bestImport = std::min(bestImport, importOnce(source));
            bestExport = std::min(bestExport, exportOnce(tool, source));
        }
    } catch (const std::exception& error) {
        out << "gagal: " << error.what() << '\n';
        return 1;
    }
    out << "berkas:            " << source << '\n'
        << "import-mdb:        " << QString::number(bestImport, 'f', 1) << " ms (terbaik dari " << rounds << ")\n"
        << "mdb-export x4:     " << QString::number(bestExport, 'f', 1) << " ms (terbaik dari " << rounds << ")\n"
        << "rasio:             " << QString::number(bestImport / bestExport, 'f', 2) << " (sasaran <= 3.00)\n";
    return 0;
}
