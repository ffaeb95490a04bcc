#include "ImportMdb.h"

#include "AdminTool.h"
#include "ChildProcess.h"
#include "Connection.h"
#include "DataFolderLock.h"
#include "DataSource.h"
#include "FieldText.h"
#include "JetFile.h"
#include "Migrations.h"
#include "Platform.h"
#include "Schema.h"
#include "SqliteFile.h"
#include "TrainingDatabase.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace ImportMdb {

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

const QString nothingChanged = QStringLiteral(" Tidak ada berkas yang diubah.");

// Only one import into a data folder at a time: the second one would take the first one's new
// database for the old Access file. The lock is the folder's own (flock), so nothing is left behind
// when an import is killed.
class ImportLock {
public:
    explicit ImportLock(const QString& folder) : lock_(folder, DataFolderLock::Kind::Exclusive) {
        if (lock_.busy()) {
            throw AdminError(QStringLiteral("impor lain ke folder data %1 sedang berjalan, atau folder itu sedang "
                                            "dipulihkan. Tunggu sampai itu selesai; impor ini tidak dijalankan.")
                                 .arg(shown(folder)) +
                             nothingChanged);
        }
        // A file system without locks: the import goes on, guarded by the checks before its renames.
    }

    bool held() const { return lock_.held(); }

private:
    DataFolderLock lock_;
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

void appendDigits(std::string& out, int value, int width) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (auto length = end - at; length < width; ++length)
        out += '0';
    out.append(at, end);
}

// " 13:45:00", only with a time of day.
void appendTimeOfDay(std::string& out, const JetDateTime& when) {
    if (!when.hasTimeOfDay())
        return;
    out += ' ';
    appendDigits(out, when.hour, 2);
    out += ':';
    appendDigits(out, when.minute, 2);
    out += ':';
    appendDigits(out, when.second, 2);
}

// FieldText::storedDateTime's text ("2004-08-01", with the time of day), written straight as
// bytes: the import stores tens of thousands of dates.
void appendStoredDateTime(std::string& out, const JetDateTime& when) {
    appendDigits(out, when.year, 4);
    out += '-';
    appendDigits(out, when.month, 2);
    out += '-';
    appendDigits(out, when.day, 2);
    appendTimeOfDay(out, when);
}

// FieldText::displayDate's text ("01/08/2004", with the time of day), as bytes.
void appendDisplayDateTime(std::string& out, const JetDateTime& when) {
    appendDigits(out, when.day, 2);
    out += '/';
    appendDigits(out, when.month, 2);
    out += '/';
    appendDigits(out, when.year, 4);
    appendTimeOfDay(out, when);
}

// A record as the load takes it, its fields' bytes kept from one record to the next.
class ImportRow : public StoredRow {
public:
    explicit ImportRow(int fields) : values_(size_t(fields)), nulls_(size_t(fields), true) {}
    bool isNull(int column) const override { return nulls_[size_t(column)]; }
    std::string_view text(int column) const override { return values_[size_t(column)]; }

    // The field's bytes, emptied, for a value.
    std::string& value(int column) {
        nulls_[size_t(column)] = false;
        std::string& bytes = values_[size_t(column)];
        bytes.clear();
        return bytes;
    }
    void setNull(int column) {
        nulls_[size_t(column)] = true;
        values_[size_t(column)].clear();
    }

private:
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
};

// What the new database stores for `value` in `field`, into field `column` of `record`.
void store(ImportRow& record, int column, const FieldSchema& field, const JetValue& value, const QString& table,
           qint64 row) {
    if (value.isNull()) {
        record.setNull(column);
        return;
    }
    switch (field.kind) {
    case FieldKind::Boolean:
        record.value(column) = value.boolean ? "1" : "0";
        return;
    case FieldKind::Date:
        if (!value.dateTime.isValid()) {
            throw AdminError(QStringLiteral("nilai tanggal pada field %1 baris %2 tabel %3 tidak sah (%4).")
                                 .arg(QLatin1String(field.name))
                                 .arg(row)
                                 .arg(table)
                                 .arg(value.real, 0, 'g', 17) +
                             nothingChanged);
        }
        appendStoredDateTime(record.value(column), value.dateTime);
        return;
    case FieldKind::Text:
        if (value.kind == JetValue::Kind::Integer) {
            record.value(column) = std::to_string(value.integer);
        } else if (value.kind == JetValue::Kind::DateTime) {
            // A date that Access cannot hold reads as an empty text, as the windows show it.
            std::string& text = record.value(column);
            if (value.dateTime.isValid())
                appendDisplayDateTime(text, value.dateTime);
        } else {
            record.value(column) = value.text;
        }
        return;
    }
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
        ImportRow record(table.schema->fieldCount());
        if (options.progress)
            options.progress(name, done, total);
        while (table.source->next(row)) {
            const qint64 number = table.source->rowsRead();
            for (int i = 0; i < table.schema->fieldCount(); ++i) {
                const int column = table.sourceColumn[static_cast<size_t>(i)];
                if (column < 0)
                    record.setNull(i);
                else
                    store(record, i, table.schema->fields[i], row[static_cast<size_t>(column)], name, number);
            }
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

// An SQLite file at the target is never replaced, nor a file of another kind.
void refuseAnyButJet(const QString& target) {
    switch (TrainingDatabase::detectFormat(target)) {
    case TrainingDatabase::FileFormat::Sqlite:
        throw AdminError(
            QStringLiteral("%1 sudah berisi basis data SQLite; impor hanya dilakukan sekali dan berkas itu "
                           "tidak ditimpa. Pindahkan berkas itu dulu bila memang ingin mengimpor lagi.")
                .arg(shown(target)) +
            nothingChanged);
    case TrainingDatabase::FileFormat::Other:
        throw AdminError(
            QStringLiteral("%1 sudah ada tetapi bukan basis data Access maupun SQLite; berkas itu tidak ditimpa.")
                .arg(shown(target)) +
            nothingChanged);
    case TrainingDatabase::FileFormat::Missing:
    case TrainingDatabase::FileFormat::Jet:
        break;
    }
}

// Messages from the child that reads the source to the admin tool.
enum class Said : quint8 { Reading, Progress, Finished, Failed };

QByteArray progressMessage(const QString& table, qint64 done, qint64 total) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(Said::Progress) << table << done << total;
    return message;
}

QByteArray finishedMessage(const Report& report) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(Said::Finished) << report.warnings << qint32(report.rows.size());
    for (const auto& [table, rows] : report.rows)
        out << table << rows;
    return message;
}

QByteArray failedMessage(const QString& text) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(Said::Failed) << text;
    return message;
}

// Writes the records of the planned tables into the new database.
using Writer = std::function<void(std::vector<TablePlan>& plans, const Options& options, Report& report)>;

// The child's part: open the source and find its tables, and only then make and fill the new database.
int build(const QString& source, const Writer& write, ChildProcess::Channel& channel) {
    Report report;
    Options options;
    options.progress = [&channel](const QString& table, qint64 done, qint64 total) {
        channel.send(progressMessage(table, done, total));
    };
    try {
        JetFile jet(source);
        std::vector<TablePlan> plans = plan(jet, report);
        channel.send(QByteArray(1, char(Said::Reading)));
        write(plans, options, report);
    } catch (const AdminError& error) {
        channel.send(failedMessage(error.text()));
        return 1;
    } catch (const JetError& error) {
        channel.send(failedMessage(error.text()));
        return 1;
    } catch (const DataError& error) {
        channel.send(failedMessage(error.text() + nothingChanged));
        return 1;
    } catch (const std::bad_alloc&) {
        channel.send(
            failedMessage(QStringLiteral("memori komputer tidak cukup untuk membaca berkas %1.").arg(shown(source)) +
                          nothingChanged));
        return 1;
    }
    channel.send(finishedMessage(report));
    return 0;
}

// What libmdb wrote before it stopped, a few lines at most, for the message.
QString libraryOutput(const QByteArray& output) {
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    while (lines.size() > 3)
        lines.removeLast();
    for (QString& line : lines)
        line = line.trimmed().left(200);
    return QStringLiteral(" Pesan pembaca berkas Access: ") + lines.join(QStringLiteral(" / "));
}

// The program that reads the source; this one unless set.
QString& readerProgram() {
    static QString program;
    return program;
}

// Reads the source and builds the new file in a process of its own (diklat-admin started again):
// a damaged file can make libmdb hang, crash or write without end, and none of that may reach the
// admin tool. `target` says where the records go, as readInChild() takes it.
void buildInChild(const QString& source, const QStringList& target, const Options& options, Report& report) {
    QString failure;
    bool finished = false;
    auto onMessage = [&](const QByteArray& message) {
        QDataStream in(message);
        quint8 said = 0;
        in >> said;
        if (said == quint8(Said::Progress)) {
            QString table;
            qint64 done = 0;
            qint64 total = 0;
            in >> table >> done >> total;
            if (options.progress)
                options.progress(table, done, total);
        } else if (said == quint8(Said::Finished)) {
            qint32 tables = 0;
            in >> report.warnings >> tables;
            for (qint32 i = 0; i < tables; ++i) {
                QString table;
                qint64 rows = 0;
                in >> table >> rows;
                report.rows.emplace_back(table, rows);
            }
            finished = true;
        } else if (said == quint8(Said::Failed)) {
            in >> failure;
        }
    };
    const QString program = readerProgram().isEmpty() ? QCoreApplication::applicationFilePath() : readerProgram();
    const ChildProcess::Outcome outcome = ChildProcess::run(
        program,
        QStringList{QLatin1String(readerCommand), QString::number(QCoreApplication::applicationPid()), source} + target,
        onMessage, {.stall = options.stallLimit, .output = 4096});
    if (!failure.isEmpty())
        throw AdminError(failure);
    if (finished && outcome.end == ChildProcess::Outcome::End::Exited && outcome.code == 0)
        return;
    if (outcome.end == ChildProcess::Outcome::End::NotStarted) {
        throw AdminError(
            QStringLiteral("pembaca berkas %1 (%2) tidak dapat dijalankan: %3.")
                .arg(shown(source), QDir::toNativeSeparators(program), QString::fromLocal8Bit(outcome.output)) +
            nothingChanged);
    }
    const QString output = libraryOutput(outcome.output);
    if (outcome.end == ChildProcess::Outcome::End::Stalled) {
        throw AdminError(QStringLiteral("berkas %1 tidak dapat dibaca: pembacaannya macet, tanpa kemajuan selama %2 "
                                        "detik, dan dihentikan; berkas itu rusak.%3")
                             .arg(shown(source))
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(options.stallLimit).count())
                             .arg(output) +
                         nothingChanged);
    }
    if (outcome.end == ChildProcess::Outcome::End::Signalled) {
        throw AdminError(QStringLiteral("pembacaan berkas %1 berhenti mendadak (sinyal %2); berkas itu rusak.%3")
                             .arg(shown(source))
                             .arg(outcome.code)
                             .arg(output) +
                         nothingChanged);
    }
    throw AdminError(QStringLiteral("pembacaan berkas %1 berhenti tanpa hasil (kode %2).%3")
                         .arg(shown(source))
                         .arg(outcome.code)
                         .arg(output) +
                     nothingChanged);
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
        // A field added since the old program's layout (a migration's) is not in its files: it stays NULL.
        if (found < 0 && !Migrations::hasField(0, table, table.fieldIndex(QLatin1String(field.name)))) {
            sourceColumn.push_back(-1);
            continue;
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
    // The child makes a connection of its own; should it be stopped, the server rolls its transaction back.
    buildInChild(source,
                 {QStringLiteral("server"), server.location, QString::number(server.lockTimeoutMs),
                  QString::number(server.connectTimeoutSeconds), QString::number(server.commandTimeoutSeconds)},
                 options, report);
    return report;
}

Report run(const QString& source, const QString& target, const Options& options) {
    Report report;
    report.target = target;
    requireJet(source);
    refuseAnyButJet(target);
    const QString folder = QFileInfo(target).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dibuat.").arg(QDir::toNativeSeparators(folder)));

    ImportLock lock(folder);
    // What an import (or an init) killed while it made the new file left: none of it is in use, the
    // lock is held. The new file is made as init makes one, the child fills its tables.
    if (lock.held())
        report.leftovers = SqliteFile::removeLeftovers(folder, NewSqliteFile::temporaryPattern(target));
    NewSqliteFile temporary = [&] {
        try {
            return SqliteFile::createUncommitted(DataSource::sqliteFile(target));
        } catch (const DataError& error) {
            throw AdminError(error.text() + nothingChanged);
        }
    }();
    buildInChild(source, {QStringLiteral("file"), temporary.path()}, options, report);

    // Only now, with the new file complete and the source closed, is anything in the data folder
    // moved, after a last look at the target: another program may have put a database there meanwhile.
    refuseAnyButJet(target);
    if (TrainingDatabase::detectFormat(target) == TrainingDatabase::FileFormat::Jet) {
        report.backup = backupPath(target, QDateTime::currentDateTime());
        if (Platform::renameWithoutReplacing(target, report.backup) != 0) {
            throw AdminError(
                QStringLiteral("berkas %1 tidak dapat dipindahkan ke %2.").arg(shown(target), shown(report.backup)) +
                nothingChanged);
        }
    }
    try {
        temporary.commit(NewSqliteFile::Replace::Never);
    } catch (const DataError& error) {
        if (!report.backup.isEmpty() && Platform::renameWithoutReplacing(report.backup, target) != 0) {
            throw AdminError(
                QStringLiteral("berkas baru tidak dapat dipindahkan ke %1 (%2), dan berkas lama tetap tersimpan "
                               "sebagai %3.")
                    .arg(shown(target), error.text(), shown(report.backup)));
        }
        throw AdminError(
            QStringLiteral("berkas baru tidak dapat dipindahkan ke %1 (%2).").arg(shown(target), error.text()) +
            nothingChanged);
    }
    return report;
}

void setReaderProgram(const QString& program) {
    readerProgram() = program;
}

int readInChild(const QStringList& args) {
    const bool toFile = args.size() == 4 && args[2] == QLatin1String("file");
    const bool toServer = args.size() == 7 && args[2] == QLatin1String("server");
    if (!toFile && !toServer)
        return 2;
    ChildProcess::Channel channel = ChildProcess::Channel::ofChild(args[0].toLongLong());
    const QString& source = args[1];
    if (toFile) {
        const QString& path = args[3];
        return build(
            source,
            [&path](std::vector<TablePlan>& plans, const Options& childOptions, Report& childReport) {
                // The admin tool made the file with its tables; here they are filled.
                const std::unique_ptr<Connection> db = Connection::open(DataSource::sqliteFile(path));
                db->requireTables();
                copyTables(plans, *db, childOptions, childReport);
            },
            channel);
    }
    DataSource server = DataSource::server(args[3]);
    server.lockTimeoutMs = args[4].toInt();
    server.connectTimeoutSeconds = args[5].toInt();
    server.commandTimeoutSeconds = args[6].toInt();
    return build(
        source,
        [&server](std::vector<TablePlan>& plans, const Options& childOptions, Report& childReport) {
            const std::unique_ptr<Connection> db = Connection::open(server);
            db->prepareEmptyTarget();
            copyTables(plans, *db, childOptions, childReport);
        },
        channel);
}

} // namespace ImportMdb
