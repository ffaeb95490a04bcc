#include "AdminProgress.h"
#include "AdminTool.h"

#include "Connection.h"
#include "DataError.h"
#include "History.h"
#include "Platform.h"
#include "Settings.h"
#include "SqliteFile.h"

#include <QFileInfo>

int runCopy(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() != 2 || args[0].startsWith(QLatin1Char('-')) || args[1].startsWith(QLatin1Char('-')))
        throw AdminError(QStringLiteral("pemakaian: diklat-admin copy SUMBER TUJUAN (masing-masing berkas SQLite atau "
                                        "alamat postgresql://)"));
    DataSource from = DataSource::fromArgument(args[0]);
    DataSource to = DataSource::fromArgument(args[1]);
    from.lockTimeoutMs = to.lockTimeoutMs = settings.busyTimeoutMs();
    // The source is read as it is, whatever its schema version: a field it lacks is copied as NULL.
    from.keepsSchema = true;
    if (from.engine == to.engine && from.location == to.location)
        throw AdminError(QStringLiteral("sumber dan tujuan sama; tidak ada yang disalin"));

    // A FIFO or a device in place of a file would keep the copy waiting for ever.
    if (from.traits().holdsAFile)
        SqliteFile::requireRegular(from.location, QStringLiteral("Berkas sumber"));
    const std::unique_ptr<Connection> source = Connection::open(from);
    source->requireTables();
    qint64 total = 0;
    for (const TableSchema* table : Schema::tables())
        total += source->count(*table);

    ProgressBar bar(io.out);
    const bool showProgress = ProgressBar::writesToTerminal(io.out);
    std::vector<std::pair<QString, qint64>> copied;
    qint64 done = 0;
    qint64 entries = 0;
    auto copyInto = [&](Connection& target) {
        const std::unique_ptr<TableLoad> load = target.load();
        for (const TableSchema* table : Schema::tables()) {
            const QString name = QLatin1String(table->name);
            qint64 records = 0;
            // Each record keeps its identity, which the history's entries name.
            load->beginTableKeepingIdentities(*table);
            const std::vector<int> fields = source->storedFields(*table);
            std::vector<int> columns(static_cast<size_t>(table->fieldCount()), -1);
            for (size_t column = 0; column < fields.size(); ++column)
                columns[static_cast<size_t>(fields[column])] = static_cast<int>(column);
            source->read({*table, fields}, [&](RecordId id, const StoredRow& row) {
                load->appendWithIdentity(id, WholeRow(row, columns));
                ++records;
                if (showProgress && ++done % 512 == 0)
                    bar.show(name, done, total);
            });
            copied.emplace_back(name, records);
        }
        // The certificate register goes with the records: the running numbers go on where they were,
        // and the certificates given out stay registered. (It knows its results by their fields, not
        // by the record identities, which the target numbers anew.)
        if (source->hasCertificateRegister() && source->count(Schema::tsertifikat()) > 0) {
            const TableSchema& table = Schema::tsertifikat();
            qint64 records = 0;
            load->beginTable(table);
            std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
            for (int i = 0; i < table.fieldCount(); ++i)
                fields[static_cast<size_t>(i)] = i;
            source->read({table, fields}, [&](RecordId, const StoredRow& row) {
                load->append(row);
                ++records;
            });
            copied.emplace_back(QLatin1String(table.name), records);
        }
        // The history comes along, every entry as it was recorded.
        HistoryRead everything;
        everything.newestFirst = false;
        source->readHistory(everything, [&](const HistoryEntry& entry) {
            if (entry.table) {
                load->appendHistory(entry);
                ++entries;
            }
        });
        load->commit();
    };
    try {
        const bool newFile = to.traits().holdsAFile && Platform::kindOf(to.location) == Platform::Kind::Missing &&
                             !QFileInfo(to.location).isSymLink();
        if (newFile) {
            // A new file takes its name only when every record is in it; what a killed copy left goes.
            SqliteFile::create(to, copyInto);
        } else {
            if (to.traits().holdsAFile)
                SqliteFile::requireRegular(to.location, QStringLiteral("Berkas tujuan"));
            const std::unique_ptr<Connection> target = Connection::open(to);
            target->prepareEmptyTarget();
            if (source->hasCertificateRegister())
                target->prepareCertificateRegister();
            copyInto(*target);
        }
    } catch (...) {
        bar.finish();
        throw;
    }
    if (showProgress)
        bar.show(QString(), total, total);
    bar.finish();

    io.out << "Salinan selesai: " << from.described() << " -> " << to.described() << '\n';
    for (const auto& [table, records] : copied)
        io.out << "  " << table.leftJustified(8) << ' ' << QString::number(records).rightJustified(8) << " baris\n";
    io.out << "  riwayat  " << QString::number(entries).rightJustified(8) << " perubahan\n";
    io.out.flush();
    return 0;
}
