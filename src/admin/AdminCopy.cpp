#include "AdminProgress.h"
#include "AdminTool.h"

#include "Connection.h"
#include "DataError.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>

namespace {
// A target file the copy made goes again when the copy fails, so a second try finds no half copy.
class MadeTarget {
public:
    explicit MadeTarget(const DataSource& target) {
        if (target.traits().holdsAFile && !QFileInfo::exists(target.location)) {
            Connection::create(target);
            path_ = target.location;
        }
    }
    ~MadeTarget() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    MadeTarget(const MadeTarget&) = delete;
    MadeTarget& operator=(const MadeTarget&) = delete;
    void keep() { path_.clear(); }

private:
    QString path_;
};
} // namespace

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

    const std::unique_ptr<Connection> source = Connection::open(from);
    source->requireTables();
    qint64 total = 0;
    for (const TableSchema* table : Schema::tables())
        total += source->count(*table);

    MadeTarget made(to);
    const std::unique_ptr<Connection> target = Connection::open(to);
    target->prepareEmptyTarget();

    ProgressBar bar(io.out);
    const bool showProgress = ProgressBar::writesToTerminal(io.out);
    std::vector<std::pair<QString, qint64>> copied;
    qint64 done = 0;
    try {
        const std::unique_ptr<TableLoad> load = target->load();
        for (const TableSchema* table : Schema::tables()) {
            const QString name = QLatin1String(table->name);
            qint64 records = 0;
            load->beginTable(*table);
            const std::vector<int> fields = source->storedFields(*table);
            std::vector<int> columns(static_cast<size_t>(table->fieldCount()), -1);
            for (size_t column = 0; column < fields.size(); ++column)
                columns[static_cast<size_t>(fields[column])] = static_cast<int>(column);
            source->read({*table, fields}, [&](RecordId, const StoredRow& row) {
                load->append(WholeRow(row, columns));
                ++records;
                if (showProgress && ++done % 512 == 0)
                    bar.show(name, done, total);
            });
            copied.emplace_back(name, records);
        }
        load->commit();
    } catch (...) {
        bar.finish();
        throw;
    }
    if (showProgress)
        bar.show(QString(), total, total);
    bar.finish();
    made.keep();

    io.out << "Salinan selesai: " << from.described() << " -> " << to.described() << '\n';
    for (const auto& [table, records] : copied)
        io.out << "  " << table.leftJustified(8) << ' ' << QString::number(records).rightJustified(8) << " baris\n";
    io.out.flush();
    return 0;
}
