/*
 * Writes one table to an XLSX or CSV file. The arguments give a table name and one file name, the
 * table is looked up in the schema, and its rows go from a RecordSource through a
 * RecordSourceTable to the matching writer in SpreadsheetExport.
 */
#include "AdminTool.h"

#include "ExportError.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "Schema.h"
#include "Settings.h"
#include "SpreadsheetExport.h"

#include <QDir>
#include <QFileInfo>

int runExport(const QStringList& args, Settings& settings, AdminIo& io) {
    const QString usage = QStringLiteral("pemakaian: diklat-admin export TABEL (--xlsx BERKAS | --csv BERKAS)");
    QString tableName;
    QString xlsx;
    QString csv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Checked before ++i below steps on to the file name, which would otherwise read past the
        // end of the list.
        if ((arg == QLatin1String("--xlsx") || arg == QLatin1String("--csv")) && i + 1 >= args.size())
            throw AdminError(QStringLiteral("%1 memerlukan nama berkas").arg(arg));
        if (arg == QLatin1String("--xlsx"))
            xlsx = args[++i];
        else if (arg == QLatin1String("--csv"))
            csv = args[++i];
        else if (arg.startsWith(QLatin1String("--")) || !tableName.isEmpty())
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
        else
            tableName = arg;
    }
    // The comparison is true when neither file is given and also when both are, so exactly one
    // format has to be chosen.
    if (tableName.isEmpty() || xlsx.isEmpty() == csv.isEmpty())
        throw AdminError(usage);
    const TableSchema* table = Schema::table(tableName);
    if (!table) {
        QStringList names;
        for (const auto* known : Schema::tables())
            names << QLatin1String(known->name);
        throw AdminError(QStringLiteral("tabel '%1' tidak ada (%2)").arg(tableName, names.join(QStringLiteral(", "))));
    }
    // Through a record source, as the browse window reads it, so the file is the one the program writes.
    const RecordSource source(DataSource::fromSettings(settings), *table);
    const RecordSourceTable rows(source);
    const QString path = xlsx.isEmpty() ? csv : xlsx;
    try {
        if (xlsx.isEmpty())
            SpreadsheetExport::writeCsv(csv, rows);
        else
            SpreadsheetExport::writeXlsx(xlsx, {&rows});
    } catch (const ExportError& error) {
        // Only the writer's own error is turned into an AdminError, with its text kept; other
        // exceptions pass through unchanged.
        throw AdminError(error.text());
    }
    io.out << "Tabel " << tableName << ": " << rows.rowCount() << " data, ditulis ke "
           << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << '\n';
    return 0;
}
