#include "AdminTool.h"
#include "ImportMdb.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {
// A progress bar only makes sense when the output is the terminal itself.
bool writesToTerminal(QTextStream& out) {
    auto* file = qobject_cast<QFile*>(out.device());
    return file && file->handle() == STDOUT_FILENO && isatty(STDOUT_FILENO);
}

class ProgressBar {
public:
    explicit ProgressBar(QTextStream& out) : out_(out) {}

    void show(const QString& table, qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == shownPercent_ && table == shownTable_)
            return;
        shownPercent_ = percent;
        shownTable_ = table;
        constexpr int width = 30;
        const int filled = percent * width / 100;
        out_ << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('-')) << "] "
             << QString::number(percent).rightJustified(3) << "%  " << done << '/' << total << ' '
             << table.leftJustified(8) << Qt::flush;
        started_ = true;
    }
    void finish() {
        if (started_)
            out_ << '\n' << Qt::flush;
        started_ = false;
    }

private:
    QTextStream& out_;
    int shownPercent_ = -1;
    QString shownTable_;
    bool started_ = false;
};
} // namespace

int runImportMdb(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        throw AdminError(QStringLiteral("beri satu berkas Access program lama: diklat-admin import-mdb SUMBER"));
    const QString& source = args.first();
    const QString target = settings.databasePath();

    ProgressBar bar(io.out);
    ImportMdb::Options options;
    if (writesToTerminal(io.out))
        options.progress = [&bar](const QString& table, qint64 done, qint64 total) { bar.show(table, done, total); };
    ImportMdb::Report report;
    try {
        report = ImportMdb::run(source, target, options);
    } catch (...) {
        bar.finish();
        throw;
    }
    bar.finish();

    for (const QString& leftover : report.leftovers)
        io.out << "Sisa impor yang terhenti dihapus: " << QDir::toNativeSeparators(leftover) << '\n';
    for (const QString& warning : report.warnings)
        io.err << "diklat-admin: peringatan: " << warning << '\n';
    io.err.flush();
    io.out << "Impor selesai: " << QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()) << " -> "
           << QDir::toNativeSeparators(target) << '\n';
    for (const auto& [table, rows] : report.rows)
        io.out << "  " << table.leftJustified(8) << ' ' << QString::number(rows).rightJustified(8) << " baris\n";
    if (!report.backup.isEmpty())
        io.out << "Berkas Access yang lama disimpan sebagai " << QDir::toNativeSeparators(report.backup) << '\n';
    io.out.flush();
    return 0;
}
