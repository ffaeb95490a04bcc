/*
 * Imports the rows of a spreadsheet file into one table of the database. The arguments are parsed
 * first, then the file and its header are read, and only then is the database opened. The
 * connection first serves to test the table and read its references, and is then handed to the
 * RecordTable that receives the records. Checking is separate from storing: the check gathers its
 * problems, they are printed, and the store step works from the same checked result. Import and
 * export errors leave as AdminError, while a DataError passes through to runAdmin.
 */
#include "AdminTool.h"

#include "Connection.h"
#include "DataSource.h"
#include "ExportError.h"
#include "ImportError.h"
#include "ImportPlan.h"
#include "RecordTable.h"
#include "Schema.h"
#include "Settings.h"
#include "SpreadsheetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
// Counts are printed with Indonesian digit grouping, so 1234 records read as 1.234.
const QLocale indonesian(QLocale::Indonesian);

// An unknown name ends the command with a message that lists each table Schema knows, so the user
// can pick a valid one.
const TableSchema& tableNamed(const QString& name) {
    if (const TableSchema* table = Schema::table(name))
        return *table;
    QStringList names;
    for (const auto* known : Schema::tables())
        names << QLatin1String(known->name);
    throw AdminError(QStringLiteral("tabel '%1' tidak ada (%2)").arg(name, names.join(QStringLiteral(", "))));
}

// Gives the sheet's zero-based position. Without a wanted name the first sheet is taken; otherwise
// the name must match exactly, including case. With sheets Mei and Juni, "Juni" gives 1 and "juni"
// is refused with both names listed.
int sheetIndex(const SpreadsheetFile& file, const QString& wanted) {
    if (wanted.isEmpty())
        return 0;
    const QStringList names = file.sheetNames();
    const qsizetype index = names.indexOf(wanted);
    if (index < 0) {
        throw AdminError(QStringLiteral("lembar '%1' tidak ada dalam berkas itu (ada: %2)")
                             .arg(wanted, names.join(QStringLiteral(", "))));
    }
    return int(index);
}
} // namespace

int runImportTable(const QStringList& args, Settings& settings, AdminIo& io) {
    const QString usage =
        QStringLiteral("pemakaian: diklat-admin impor TABEL BERKAS [--lembar NAMA] [--lewati-salah] [--tambah-daftar]");
    QStringList positional;
    QString sheetName;
    bool skipBad = false;
    bool addToLists = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--lembar")) {
            if (i + 1 >= args.size())
                throw AdminError(QStringLiteral("--lembar memerlukan nama lembar"));
            // The increment consumes the option's value, so the loop does not see it again as a
            // positional argument. A value that starts with dashes is therefore accepted as a
            // sheet name.
            sheetName = args[++i];
        } else if (arg == QLatin1String("--lewati-salah")) {
            skipBad = true;
        } else if (arg == QLatin1String("--tambah-daftar")) {
            addToLists = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    // Options may stand before, between or after the two positional arguments, since only what is
    // left over is counted.
    if (positional.size() != 2)
        throw AdminError(usage);
    const TableSchema& table = tableNamed(positional[0]);
    const QString& path = positional[1];
    try {
        const std::unique_ptr<SpreadsheetFile> file = SpreadsheetFile::open(path);
        const int sheet = sheetIndex(*file, sheetName);
        const Import::Header header = Import::readHeader(*file, sheet);
        std::unique_ptr<Connection> connection = Connection::open(DataSource::fromSettings(settings));
        // Must run while this function still owns the connection; it is moved into the RecordTable
        // further down.
        connection->requireTable(table);
        const Import::References references = Import::References::read(*connection, table);
        // The records go in as the program's windows write them, through the table; its read of the
        // records already there runs while the file is checked.
        RecordTable target(std::move(connection), table);
        const Import::Mapping mapping = Import::Mapping::byHeader(table, header.names);
        const Import::Checked checked = Import::check(table, *file, sheet, header, mapping, references,
                                                      {.addMissingToLists = addToLists, .previewRows = 0});
        // Printed and flushed before anything is stored, so the user has the row numbers and
        // reasons even when the store step throws.
        for (const Import::Problem& problem : checked.problems()) {
            io.err << "Baris " << problem.row << ": " << (problem.warning ? "(peringatan) " : "") << problem.text
                   << '\n';
        }
        io.err.flush();
        // Without --lewati-salah the mode is AllOrNothing; the option switches to storing the
        // sound rows only.
        const qint64 stored =
            Import::store(checked, target, skipBad ? Import::Mode::SoundRowsOnly : Import::Mode::AllOrNothing);
        if (checked.addsMissing()) {
            for (const Import::MissingName& name : checked.missing())
                io.out << "Ditambahkan ke " << name.table->name << ": " << name.code << " " << name.name << '\n';
        }
        io.out << "Impor selesai: " << indonesian.toString(stored) << " data masuk ke tabel " << table.name << '.'
               << '\n';
        // The path of the imported file is passed along, and the name of the file with the
        // rejected rows comes back for the message.
        if (checked.rejectedRows() > 0) {
            const QString rejected = Import::writeRejected(checked, path);
            io.out << indonesian.toString(checked.rejectedRows()) << " baris ditolak, alasannya ditulis ke "
                   << QDir::toNativeSeparators(rejected) << '\n';
        }
        io.out.flush();
    } catch (const ImportError& error) {
        throw AdminError(error.text());
    } catch (const ExportError& error) {
        throw AdminError(error.text());
    }
    return 0;
}
