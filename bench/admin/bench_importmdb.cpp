// Importing the 20,000-participant, 20,000-result Access file against mdb-export dumping the same four
// tables, like with like: `diklat-admin import-mdb` as a process (on a data folder of its own)
// against mdb-export as four processes, alternating, min / median / max of the rounds; the import
// should take at most 1.3 times as long. Run by hand:
//   build/bench/admin/bench_importmdb [FILE.mdb]
#include "BenchFigures.h"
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

double importOnce(const QString& admin, const QString& source) {
    QTemporaryDir home;
    QProcess process;
    // A settings folder of its own, whose data folder is empty: the import makes a new DIKLAT.mdb there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(admin,
                  {QStringLiteral("config"), QStringLiteral("data/folder"), home.filePath(QStringLiteral("data"))});
    process.waitForFinished(-1);
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QElapsedTimer timer;
    timer.start();
    process.start(admin, {QStringLiteral("import-mdb"), source});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("diklat-admin import-mdb failed: %s", process.readAllStandardError().constData());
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
    const QString admin = QStringLiteral(DIKLAT_ADMIN);
    BenchFigures imports, exports, ratio;
    for (int i = 0; i < rounds; ++i) {
        imports.add(importOnce(admin, source));
        exports.add(exportOnce(tool, source));
        ratio.add(imports.values.back() / exports.values.back());
    }
    out << "berkas: " << source << '\n';
    out.flush();
    imports.print("diklat-admin import-mdb (proses)", "ms", "-", true);
    exports.print("mdb-export x4 (proses)", "ms", "-", true);
    ratio.print("rasio, putaran demi putaran", "x", "<= 1.3 x", ratio.median() <= 1.3);
    return ratio.median() <= 1.3 ? 0 : 1;
}
