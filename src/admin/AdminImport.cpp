/*
 * Imports one Access file into the database the settings name, be it a SQLite file or a server,
 * and reports the outcome. ImportMdb does the work and returns a report, whose leftovers,
 * warnings, row counts and backup are printed once the progress bar is closed.
 */
#include "AdminProgress.h"
#include "AdminTool.h"
#include "ImportMdb.h"

#include "DataSource.h"
#include "Settings.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFileInfo>

int runImportMdb(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        throw AdminError(QStringLiteral("beri satu berkas Access program lama: diklat-admin import-mdb SUMBER"));
    const QString& source = args.first();
    // A FIFO or a device in place of the Access file would keep the import waiting for ever.
    SqliteFile::requireRegular(source, QStringLiteral("Berkas Access"));
    const DataSource data = DataSource::fromSettings(settings);
    // Decides both the way the target is named in the summary and which of the two import
    // functions runs.
    const bool file = data.traits().holdsAFile;
    const QString target = file ? QDir::toNativeSeparators(data.location) : data.described();

    ProgressBar bar(io.out);
    ImportMdb::Options options;
    // Without a terminal the callback stays unset, so no bar is drawn into redirected output. The
    // callback refers to bar, which must outlive the import.
    if (ProgressBar::writesToTerminal(io.out))
        options.progress = [&bar](const QString& table, qint64 done, qint64 total) { bar.show(table, done, total); };
    ImportMdb::Report report;
    try {
        report = file ? ImportMdb::run(source, data.location, options) : ImportMdb::runToServer(source, data, options);
    } catch (...) {
        // The bar is closed on failure too, before the error goes on unchanged to the caller.
        bar.finish();
        throw;
    }
    bar.finish();

    for (const QString& leftover : report.leftovers)
        io.out << "Sisa impor yang terhenti dihapus: " << QDir::toNativeSeparators(leftover) << '\n';
    for (const QString& warning : report.warnings)
        io.err << "diklat-admin: peringatan: " << warning << '\n';
    io.err.flush();
    io.out << "Impor selesai: " << QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()) << " -> " << target
           << '\n';
    // Names are padded and numbers right-aligned to eight characters; a longer name is kept whole
    // and shifts its row.
    for (const auto& [table, rows] : report.rows)
        io.out << "  " << table.leftJustified(8) << ' ' << QString::number(rows).rightJustified(8) << " baris\n";
    if (!report.backup.isEmpty())
        io.out << "Berkas Access yang lama disimpan sebagai " << QDir::toNativeSeparators(report.backup) << '\n';
    io.out.flush();
    return 0;
}
