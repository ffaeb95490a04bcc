#include "ImportMdb.h"

#include "AdminTool.h"
#include "Connection.h"
#include "FieldText.h"
#include "JetFile.h"
#include "Schema.h"
#include "TrainingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ImportMdb {

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

const QString nothingChanged = QStringLiteral(" Tidak ada berkas yang diubah.");

// The new database while it is being built; removed with its journal unless it was moved into place.
class TemporaryDatabase {
public:
    explicit TemporaryDatabase(const QString& folder) {
        // Created like any new file of the user (mode 0666 less the umask), as `init` makes DIKLAT.mdb,
        // and exclusively, so no file of that name is ever taken over.
        for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
            const QString candidate =
                folder + QStringLiteral("DIKLAT-impor-%1.tmp")
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            const int fd =
                ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                path_ = candidate;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (path_.isEmpty()) {
            throw AdminError(
                QStringLiteral("berkas sementara di folder data %1 tidak dapat dibuat.").arg(shown(folder)) +
                nothingChanged);
        }
    }
    ~TemporaryDatabase() {
        if (path_.isEmpty())
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path_ + QLatin1String(suffix));
    }
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;

    const QString& path() const { return path_; }
    void release() { path_.clear(); }

private:
    QString path_;
};

// Where each field of a table comes from in the source.
struct TablePlan {
    const TableSchema* schema = nullptr;
    std::unique_ptr<JetTable> source;
    std::vector<int> sourceColumn; // per field of the schema
};

bool acceptable(FieldKind kind, JetType type) {
    switch (kind) {
    case FieldKind::Text:
        // A date column becomes the text form in which the program carries a date; whole numbers their digits.
        return type == JetType::Text || type == JetType::Memo || type == JetType::DateTime || type == JetType::Byte ||
               type == JetType::Integer || type == JetType::LongInteger;
    case FieldKind::Date:
        return type == JetType::DateTime;
    case FieldKind::Boolean:
        return type == JetType::Boolean;
    }
    return false;
}

QString kindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("teks");
    case FieldKind::Date:
        return QStringLiteral("tanggal");
    case FieldKind::Boolean:
        return QStringLiteral("Yes/No");
    }
    return {};
}

std::vector<TablePlan> plan(JetFile& jet, Report& report) {
    std::vector<TablePlan> plans;
    QStringList missing;
    for (const TableSchema* schema : Schema::tables()) {
        TablePlan table;
        table.schema = schema;
        table.source = jet.table(QLatin1String(schema->name));
        if (!table.source)
            missing << QLatin1String(schema->name);
        plans.push_back(std::move(table));
    }
    if (!missing.isEmpty()) {
        throw AdminError(
            QStringLiteral(
                "%1 %2 tidak ada dalam berkas %3; berkas itu bukan basis data DIKLAT, atau rusak atau terpotong.")
                .arg(missing.size() == 1 ? QStringLiteral("tabel") : QStringLiteral("tabel-tabel"),
                     missing.join(QStringLiteral(", ")), shown(jet.path())) +
            nothingChanged);
    }
    for (const QString& name : jet.tableNames()) {
        if (!Schema::table(name) && std::none_of(plans.begin(), plans.end(), [&](const TablePlan& p) {
                return name.compare(QLatin1String(p.schema->name), Qt::CaseInsensitive) == 0;
            }))
            report.warnings << QStringLiteral("tabel %1 bukan bagian dari DIKLAT dan tidak dipindahkan.").arg(name);
    }
    for (TablePlan& table : plans)
        table.sourceColumn = mapColumns(*table.schema, table.source->columns(), report.warnings);
    return plans;
}

StoredValue storedValue(const FieldSchema& field, const JetValue& value, const QString& table, qint64 row) {
    if (value.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::Boolean:
        return StoredValue::text(value.boolean ? "1" : "0");
    case FieldKind::Date:
        if (!value.dateTime.isValid()) {
            throw AdminError(QStringLiteral("nilai tanggal pada field %1 baris %2 tabel %3 tidak sah (%4).")
                                 .arg(QLatin1String(field.name))
                                 .arg(row)
                                 .arg(table)
                                 .arg(value.real, 0, 'g', 17) +
                             nothingChanged);
        }
        return StoredValue::text(FieldText::storedDateTime(value.dateTime).toUtf8());
    case FieldKind::Text:
        if (value.kind == JetValue::Kind::Integer)
            return StoredValue::text(QByteArray::number(value.integer));
        if (value.kind == JetValue::Kind::DateTime)
            return StoredValue::text(FieldText::displayDate(value.dateTime).toUtf8());
        return StoredValue::text(value.text.toUtf8());
    }
    return {};
}

void copyTables(std::vector<TablePlan>& plans, Connection& target, const Options& options, Report& report) {
    qint64 total = 0;
    for (const TablePlan& table : plans)
        total += table.source->declaredRowCount();
    qint64 done = 0;
    const std::unique_ptr<TableLoad> load = target.load();
    for (TablePlan& table : plans) {
        const QString name = QLatin1String(table.schema->name);
        load->beginTable(*table.schema);
        std::vector<JetValue> row;
        StoredValues values(static_cast<size_t>(table.schema->fieldCount()));
        const StoredValuesRow record(values);
        if (options.progress)
            options.progress(name, done, total);
        while (table.source->next(row)) {
            const qint64 number = table.source->rowsRead();
            for (int i = 0; i < table.schema->fieldCount(); ++i)
                values[static_cast<size_t>(i)] =
                    storedValue(table.schema->fields[i], row[table.sourceColumn[i]], name, number);
            load->append(record);
            ++done;
            if (options.progress && done % 512 == 0)
                options.progress(name, done, total);
        }
        // A cut or damaged file can end a table early without any read failing.
        if (table.source->rowsRead() != table.source->declaredRowCount()) {
            throw AdminError(QStringLiteral("tabel %1 seharusnya berisi %2 baris, tetapi hanya %3 yang terbaca; "
                                            "berkas sumber rusak atau terpotong.")
                                 .arg(name)
                                 .arg(table.source->declaredRowCount())
                                 .arg(table.source->rowsRead()) +
                             nothingChanged);
        }
        report.rows.emplace_back(name, table.source->rowsRead());
    }
    if (options.progress)
        options.progress(QString(), done, total);
    load->commit();
}
} // namespace

std::vector<int> mapColumns(const TableSchema& table, const std::vector<JetColumn>& columns, QStringList& warnings) {
    std::vector<int> sourceColumn;
    std::vector<bool> used(columns.size(), false);
    for (const FieldSchema& field : table.fields) {
        int found = -1;
        for (size_t i = 0; i < columns.size() && found < 0; ++i) {
            if (columns[i].name.compare(QLatin1String(field.name), Qt::CaseInsensitive) == 0)
                found = int(i);
        }
        if (found < 0) {
            throw AdminError(QStringLiteral("field %1 tidak ada pada tabel %2 dalam berkas sumber.")
                                 .arg(QLatin1String(field.name), QLatin1String(table.name)) +
                             nothingChanged);
        }
        if (!acceptable(field.kind, columns[found].type)) {
            throw AdminError(QStringLiteral("field %1 pada tabel %2 bertipe %3 dan tidak dapat dipindahkan sebagai %4.")
                                 .arg(QLatin1String(field.name), QLatin1String(table.name),
                                      Jet::typeName(columns[found].type), kindName(field.kind)) +
                             nothingChanged);
        }
        used[found] = true;
        sourceColumn.push_back(found);
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!used[i]) {
            warnings << QStringLiteral("kolom %1 pada tabel %2 tidak dikenal dan dilewati.")
                            .arg(columns[i].name, QLatin1String(table.name));
        }
    }
    return sourceColumn;
}

QString backupPath(const QString& target, const QDateTime& when) {
    const QFileInfo info(target);
    const QString stem =
        info.dir().filePath(QStringLiteral("DIKLAT-jet-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString candidate = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1.mdb").arg(n);
    return candidate;
}

namespace {
void requireJet(const QString& source) {
    switch (TrainingDatabase::detectFormat(source)) {
    case TrainingDatabase::FileFormat::Missing:
        throw AdminError(QStringLiteral("berkas %1 tidak ditemukan.").arg(shown(source)));
    case TrainingDatabase::FileFormat::Jet:
        break;
    default:
        throw AdminError(QStringLiteral("berkas %1 bukan basis data Access (Jet).").arg(shown(source)));
    }
}
} // namespace

Report runToServer(const QString& source, const DataSource& server, const Options& options) {
    Report report;
    report.target = server.location;
    requireJet(source);
    JetFile jet(source);
    std::vector<TablePlan> plans = plan(jet, report);
    const std::unique_ptr<Connection> db = Connection::open(server);
    db->prepareEmptyTarget();
    copyTables(plans, *db, options, report);
    return report;
}

Report run(const QString& source, const QString& target, const Options& options) {
    Report report;
    report.target = target;
    requireJet(source);
    const TrainingDatabase::FileFormat existing = TrainingDatabase::detectFormat(target);
    if (existing == TrainingDatabase::FileFormat::Sqlite) {
        throw AdminError(
            QStringLiteral("%1 sudah berisi basis data SQLite; impor hanya dilakukan sekali dan berkas itu "
                           "tidak ditimpa. Pindahkan berkas itu dulu bila memang ingin mengimpor lagi.")
                .arg(shown(target)) +
            nothingChanged);
    }
    if (existing == TrainingDatabase::FileFormat::Other) {
        throw AdminError(
            QStringLiteral("%1 sudah ada tetapi bukan basis data Access maupun SQLite; berkas itu tidak ditimpa.")
                .arg(shown(target)) +
            nothingChanged);
    }
    const QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dibuat.").arg(QDir::toNativeSeparators(folder)));

    TemporaryDatabase temporary(folder);
    {
        JetFile jet(source);
        std::vector<TablePlan> plans = plan(jet, report);
        const std::unique_ptr<Connection> db = Connection::open(DataSource::sqliteFile(temporary.path()));
        db->createTables();
        copyTables(plans, *db, options, report);
        db->requireTables();
    }

    // Only now, with the new file complete and the source closed, is anything in the data folder moved.
    if (existing == TrainingDatabase::FileFormat::Jet) {
        report.backup = backupPath(target, QDateTime::currentDateTime());
        if (!QFile::rename(target, report.backup)) {
            throw AdminError(
                QStringLiteral("berkas %1 tidak dapat dipindahkan ke %2.").arg(shown(target), shown(report.backup)) +
                nothingChanged);
        }
    }
    if (!QFile::rename(temporary.path(), target)) {
        if (!report.backup.isEmpty() && !QFile::rename(report.backup, target)) {
            throw AdminError(
                QStringLiteral("berkas baru tidak dapat dipindahkan ke %1, dan berkas lama tetap tersimpan "
                               "sebagai %2.")
                    .arg(shown(target), shown(report.backup)));
        }
        throw AdminError(QStringLiteral("berkas baru tidak dapat dipindahkan ke %1.").arg(shown(target)) +
                         nothingChanged);
    }
    temporary.release();
    return report;
}

} // namespace ImportMdb
