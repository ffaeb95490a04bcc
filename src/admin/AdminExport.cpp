/*
 * Writes one table of the configured database to an XLSX or a CSV file. The arguments and the
 * table name are settled before the database is opened, so a mistyped call costs no connection. A
 * StoredTable then supplies the rows to SpreadsheetExport, and the whole write is repeated when
 * the table changed under it, up to three attempts.
 */
#include "AdminTool.h"

#include "Connection.h"
#include "ExportError.h"
#include "Schema.h"
#include "Settings.h"
#include "SpreadsheetExport.h"
#include "StoredTable.h"

#include <QDir>
#include <QFileInfo>

int runExport(const QStringList& args, Settings& settings, AdminIo& io) {
    const QString usage = QStringLiteral("pemakaian: diklat-admin export TABEL (--xlsx BERKAS | --csv BERKAS)");
    QString tableName;
    QString xlsx;
    QString csv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // One check serves both options and keeps the args[++i] below within the list.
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
    // The two isEmpty() results are equal when both files or neither were named, so only a call
    // with exactly one of them gets past.
    if (tableName.isEmpty() || xlsx.isEmpty() == csv.isEmpty())
        throw AdminError(usage);
    const TableSchema* table = Schema::table(tableName);
    if (!table) {
        QStringList names;
        for (const auto* known : Schema::tables())
            names << QLatin1String(known->name);
        throw AdminError(QStringLiteral("tabel '%1' tidak ada (%2)").arg(tableName, names.join(QStringLiteral(", "))));
    }
    // Straight from the engine, a page at a time, in the same form as the grid menu writes it.
    const std::unique_ptr<Connection> connection = Connection::open(DataSource::fromSettings(settings));
    connection->requireTable(*table);
    const QString path = xlsx.isEmpty() ? csv : xlsx;
    qint64 written = 0;
    // A record another program deleted meanwhile spoils that run only: the export starts again.
    for (int attempt = 1;; ++attempt) {
        try {
            // Made anew in each attempt, so a repeated export does not go on with the row set that
            // has just proved outdated.
            const StoredTable rows(*connection, *table);
            if (xlsx.isEmpty())
                SpreadsheetExport::writeCsv(csv, rows);
            else
                SpreadsheetExport::writeXlsx(xlsx, {&rows});
            written = rows.rowCount();
            break;
        } catch (const ExportTableChanged& changed) {
            // After attempts 1 and 2 the handler ends quietly and the loop starts over; the third
            // failure is reported to the user.
            if (attempt == 3)
                throw AdminError(changed.text());
        } catch (const ExportError& error) {
            throw AdminError(error.text());
        }
    }
    io.out << "Tabel " << tableName << ": " << written << " data, ditulis ke "
           << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << '\n';
    return 0;
}
