#include "SqliteConnection.h"

#include "BackupFolder.h"
#include "CertificateRegister.h"
#include "FieldText.h"
#include "FileProblem.h"
#include "History.h"
#include "Platform.h"
#include "SqlBuilder.h"
#include "SqliteFile.h"
#include "TrainingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace {
// The absolute path with the platform's separators, for messages, so that even a relative location
// tells the reader exactly which file is meant.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Borrows the bytes without copying them, so the array must stay alive and unchanged for as long
// as the view is used.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// A stored boolean as the program reads it (FieldText::parseStoredBoolean), for values that are not
// the integers the program writes: text that another tool left in the file. NULL is false.
void storedBooleanFunction(sqlite3_context* context, int, sqlite3_value** values) {
    // The text is asked for before its length: sqlite3_value_text may convert the value to UTF-8,
    // and the byte count must be that of the converted text. A null pointer means SQL NULL and
    // gives 0.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const bool value = text && FieldText::parseStoredBoolean(QString::fromUtf8(text, sqlite3_value_bytes(values[0])));
    sqlite3_result_int(context, value ? 1 : 0);
}
// Shared by the registration in openFile() and the SQL of BooleanIs. The two must agree, or
// preparing such a condition fails with an unknown function.
constexpr const char* storedBooleanName = "diklat_stored_boolean";

// SQLite's side of the shared SQL: numbered parameters, the rowid, TEXT with its BINARY collation
// (bytes), and booleans as the integers 0 and 1.
class SqliteDialect : public SqlDialect {
public:
    QByteArray placeholder(int number) const override { return "?" + QByteArray::number(number); }
    QByteArray identity() const override { return "rowid"; }
    QByteArray identityDeclaration() const override { return {}; }
    QByteArray columnType(FieldKind kind) const override {
        switch (kind) {
        case FieldKind::Text:
            return "TEXT";
        case FieldKind::Date:
            return "DATE";
        case FieldKind::Boolean:
            return "BOOLEAN";
        }
        return "TEXT";
    }
    QByteArray textColumn(const QByteArray& column) const override { return column; }
    // The integers the program writes are read at once; any other value as the program reads it.
    QByteArray booleanIs(const QByteArray& column, bool value) const override {
        const QByteArray stored = "(CASE WHEN typeof(" + column + ") = 'integer' THEN " + column + " <> 0 ELSE " +
                                  storedBooleanName + "(" + column + ") END)";
        return value ? stored : "(NOT " + stored + ")";
    }
    QByteArray trueLiteral() const override { return "1"; }
    QByteArray falseLiteral() const override { return "0"; }
    QByteArray noLimit() const override { return "-1"; }
    QByteArray identityIn(const QByteArray& parameter) const override {
        return "rowid IN (SELECT value FROM json_each(" + parameter + "))";
    }
    QByteArray identityList(const std::vector<RecordId>& ids) const override {
        QByteArray list = "[";
        for (const RecordId id : ids)
            list += (list.size() > 1 ? "," : "") + QByteArray::number(id);
        return list + "]";
    }
    // Booleans are stored as the integers 0 and 1, whatever text stands for them.
    SqlParameter written(FieldKind kind, const StoredValue& value) const override {
        if (value.null)
            return {};
        if (kind == FieldKind::Boolean)
            return SqlParameter::ofInteger(FieldText::parseStoredBoolean(QString::fromUtf8(value.bytes)) ? 1 : 0);
        return SqlParameter::ofText(value.bytes);
    }
    // A rowid table gives a new record the rowid of the last one when that was deleted: the next
    // after every identity the table or its history has known instead.
    QByteArray newIdentity(const TableSchema& table) const override {
        const QByteArray name = SqlBuilder::quoted(table.name);
        return "(SELECT max(coalesce((SELECT max(rowid) FROM " + name + "), 0), coalesce((SELECT max(data) FROM " +
               SqlBuilder::quoted(History::tableName) + " WHERE tabel = '" + QByteArray(table.name) + "'), 0)) + 1)";
    }
    QByteArray historyNumberDeclaration() const override { return "INTEGER PRIMARY KEY"; }
    QByteArray integerType() const override { return "INTEGER"; }
    // "YYYY-MM-DD HH:MM:SS", the local time, which sorts as it reads.
    QByteArray momentType() const override { return "TEXT"; }
    QByteArray jsonType() const override { return "TEXT"; }
    QByteArray momentText(const QByteArray& column) const override { return column; }
    QByteArray jsonText(const QByteArray& column) const override { return column; }
    QByteArray momentParameter(const QByteArray& placeholder) const override { return placeholder; }
};

const SqliteDialect sqliteDialect;

void bind(SqliteStatement& statement, int index, const SqlParameter& parameter) {
    switch (parameter.kind) {
    case SqlParameter::Kind::Text:
        statement.bindText(index, view(parameter.text));
        break;
    case SqlParameter::Kind::Null:
        statement.bindNull(index);
        break;
    case SqlParameter::Kind::Integer:
        statement.bindInt(index, parameter.integer);
        break;
    }
}

void bindAll(SqliteStatement& statement, const std::vector<SqlParameter>& parameters) {
    for (size_t i = 0; i < parameters.size(); ++i)
        bind(statement, static_cast<int>(i) + 1, parameters[i]);
}

// A statement made from the builder's SQL with its parameters bound.
class BoundStatement : public SqliteStatement {
public:
    BoundStatement(SqliteDatabase& db, const SqlStatement& statement) : SqliteStatement(db, view(statement.sql)) {
        bindAll(*this, statement.parameters);
    }
};

// Copies the columns out of the statement's row, because the text it lends is gone after the next
// step or reset. A NULL column leaves its entry as a default StoredValue, which keeps it apart
// from an empty text. The first argument skips leading columns: insert() passes 1 to step over the
// rowid.
StoredValues valuesOf(const SqliteStatement& statement, int first, int count) {
    StoredValues values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!statement.isNull(first + i)) {
            const std::string_view text = statement.text(first + i);
            values[static_cast<size_t>(i)] = StoredValue::text(QByteArray(text.data(), qsizetype(text.size())));
        }
    }
    return values;
}

// The statement's current row, its columns after the first (the rowid).
class StatementRow : public StoredRow {
public:
    // One object serves all the rows of a statement, since it looks at whatever row the statement
    // is on now. A handler that wants to keep a text must copy it before it returns.
    explicit StatementRow(const SqliteStatement& statement) : statement_(statement) {}
    // Column 0 of the SELECT is the rowid, so the handler's field 0 is the statement's column 1.
    bool isNull(int column) const override { return statement_.isNull(column + 1); }
    std::string_view text(int column) const override { return statement_.text(column + 1); }

private:
    const SqliteStatement& statement_;
};

// The statement's current row, every column.
class WholeStatementRow : public StoredRow {
public:
    explicit WholeStatementRow(const SqliteStatement& statement) : statement_(statement) {}
    bool isNull(int column) const override { return statement_.isNull(column); }
    std::string_view text(int column) const override { return statement_.text(column); }

private:
    const SqliteStatement& statement_;
};

void bindRow(SqliteStatement& insert, const TableSchema& table, const StoredRow& record, int first) {
    // Bound straight from the row's bytes, without a copy (they stay as they are during this call):
    // a load is millions of values.
    for (int i = 0; i < table.fieldCount(); ++i) {
        const std::string_view text = record.text(i);
        if (record.isNull(i))
            insert.bindNull(first + i);
        else if (table.fields[i].kind == FieldKind::Boolean)
            insert.bindInt(first + i, text == "1" || (text != "0" && FieldText::parseStoredBoolean(QString::fromUtf8(
                                                                         text.data(), qsizetype(text.size())))));
        else
            insert.bindTextInPlace(first + i, text);
    }
}

class SqliteLoad : public TableLoad {
public:
    // The lookup indexes of tables that are empty now are made once over the loaded records at the
    // commit, in the same transaction, instead of kept up record by record (a fifth of an import).
    explicit SqliteLoad(SqliteDatabase& db) : db_(db), transaction_(db) {
        for (const Schema::IndexSchema& index : Schema::indexes()) {
            bool unused = false;
            {
                SqliteStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
                exists.bindText(1, QByteArray(index.name));
                SqliteStatement any(
                    db_, ("SELECT 1 FROM " + SqlBuilder::quoted(index.table->name) + " LIMIT 1").toStdString());
                unused = exists.step() && !any.step();
            }
            if (unused) {
                db_.exec(("DROP INDEX " + SqlBuilder::quoted(index.name)).constData());
                deferred_.push_back(&index);
            }
        }
    }
    void beginTable(const TableSchema& table) override {
        insert_.reset();
        table_ = &table;
        insert_ = std::make_unique<SqliteStatement>(db_, view(SqlBuilder(sqliteDialect).insertAll(table)));
    }
    void beginTableKeepingIdentities(const TableSchema& table) override {
        insert_.reset();
        table_ = &table;
        insert_ = std::make_unique<SqliteStatement>(db_, view(SqlBuilder(sqliteDialect).insertAll(table, true)));
    }
    void append(const StoredRow& record) override {
        bindRow(*insert_, *table_, record, 1);
        insert_->step();
        insert_->reset();
    }
    void appendWithIdentity(RecordId id, const StoredRow& record) override {
        insert_->bindInt(1, id);
        bindRow(*insert_, *table_, record, 2);
        insert_->step();
        insert_->reset();
    }
    void appendHistory(const HistoryEntry& entry) override {
        insert_.reset();
        BoundStatement insert(db_, SqlBuilder(sqliteDialect).historyInsert(entry));
        insert.step();
    }
    void commit() override {
        insert_.reset();
        for (const Schema::IndexSchema* index : deferred_)
            db_.exec(SqlBuilder(sqliteDialect).createIndex(*index).constData());
        transaction_.commit();
    }

private:
    SqliteDatabase& db_;
    SqliteTransaction transaction_;
    std::vector<const Schema::IndexSchema*> deferred_;
    const TableSchema* table_ = nullptr;
    std::unique_ptr<SqliteStatement> insert_;
};

// The register's fields that copy a result, each equal to a parameter from `first` on (IS: NULL too).
QByteArray sameCopy(int first) {
    QByteArray sql;
    int index = first;
    for (const int field : CertificateRegister::copiedFields())
        sql += (sql.isEmpty() ? "" : " AND ") + SqlBuilder::quoted(Schema::tsertifikat().fields[size_t(field)].name) +
               " IS ?" + QByteArray::number(index++);
    return sql;
}

void bindCopy(SqliteStatement& statement, const StoredValues& copied, int first) {
    for (size_t i = 0; i < copied.size(); ++i) {
        if (copied[i].null)
            statement.bindNull(first + int(i));
        else
            statement.bindText(first + int(i), copied[i].bytes);
    }
}

// The register's steps of an issue, inside the transaction the issue holds.
class SqliteRegister : public CertificateRegister::Store {
public:
    explicit SqliteRegister(SqliteDatabase& db) : db_(db) {}

    qint64 lastSerial() override {
        SqliteStatement last(db_, "SELECT max(\"Urut\") FROM \"Tsertifikat\"");
        return last.step() && !last.isNull(0) ? CertificateRegister::serialOf(QByteArray(last.text(0).data())) : 0;
    }
    bool result(RecordId id, StoredValues& values) override {
        const TableSchema& table = Schema::tspp();
        BoundStatement select(db_, SqlBuilder(sqliteDialect).selectRecord(table, id));
        if (!select.step())
            return false;
        values = valuesOf(select, 0, table.fieldCount());
        return true;
    }
    RecordId validCertificate(const StoredValues& copied) override {
        SqliteStatement select(db_, ("SELECT rowid FROM \"Tsertifikat\" WHERE " + sameCopy(1) +
                                     " AND \"Dicabut\" = 0 ORDER BY rowid LIMIT 1")
                                        .toStdString());
        bindCopy(select, copied, 1);
        return select.step() ? select.integer(0) : 0;
    }
    RecordId insert(const StoredValues& values) override {
        BoundStatement insert(db_, SqlBuilder(sqliteDialect).insert(Schema::tsertifikat(), values));
        insert.step();
        const RecordId id = insert.integer(0);
        insert.reset();
        return id;
    }
    void revokeEarlier(RecordId result, const QByteArray& nip, const QDate& day) override {
        SqliteStatement revoke(db_,
                               "UPDATE \"Tsertifikat\" SET \"Dicabut\" = 1, \"Tanggal_Dicabut\" = ?1, "
                               "\"Alasan_Dicabut\" = ?2 WHERE \"Hasil\" = ?3 AND \"NIP\" = ?4 AND \"Dicabut\" = 0");
        revoke.bindText(1, FieldText::storedDate(day));
        revoke.bindText(2, CertificateRegister::differsReason);
        revoke.bindText(3, QByteArray::number(result));
        revoke.bindText(4, nip);
        revoke.step();
    }

private:
    SqliteDatabase& db_;
};

bool hasRegister(SqliteDatabase& db) {
    SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Tsertifikat'");
    return exists.step();
}

// A change or a delete of a training result revokes its certificate, in the write's own transaction:
// the certificates not revoked that copied the result as it stood.
void revokeCertificatesOf(SqliteDatabase& db, const TableSchema& table, const StoredValues& before,
                          const QString& reason) {
    if (&table != &Schema::tspp() || !hasRegister(db))
        return;
    SqliteStatement revoke(db, ("UPDATE \"Tsertifikat\" SET \"Dicabut\" = 1, \"Tanggal_Dicabut\" = ?1, "
                                "\"Alasan_Dicabut\" = ?2 WHERE " +
                                sameCopy(3) + " AND \"Dicabut\" = 0")
                                   .toStdString());
    revoke.bindText(1, FieldText::storedDate(QDate::currentDate()));
    revoke.bindText(2, reason);
    bindCopy(revoke, CertificateRegister::copiedValues(before), 3);
    revoke.step();
}

SqliteDatabase openFile(const DataSource& source) {
    const QString& path = source.location;
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    // The folder is checked before the file, because a missing folder would otherwise show up only
    // as a missing file, with the wrong advice.
    if (const int error = FileProblem::folderError(info.absolutePath()); error == ENOENT) {
        throw DataError(
            DataError::Kind::Missing,
            QStringLiteral("Folder data %1 tidak ditemukan. Buat folder dan basis datanya dengan perintah "
                           "diklat-admin init, atau pilih folder lain dengan diklat-admin config data/folder FOLDER.")
                .arg(folder));
    } else if (error != 0) {
        throw DataError(
            DataError::Kind::Other,
            QStringLiteral("Folder data %1 tidak dapat dibuka %2").arg(folder, FileProblem::explained(error)));
    }
    bool danglingLink = false;
    // A link that leads nowhere also reports ENOENT, so it is told apart here and the message
    // names its target. A plain ENOENT passes both branches and is reported as Missing by the
    // format check below.
    if (const int error = FileProblem::openError(path, &danglingLink); error == ENOENT && danglingLink) {
        throw DataError(DataError::Kind::Missing,
                        QStringLiteral("Berkas basis data %1 adalah tautan simbolik ke %2, yang tidak ada. Betulkan "
                                       "tautan itu agar menunjuk ke DIKLAT.mdb yang sebenarnya, atau hapus tautan itu "
                                       "lalu buat basis data dengan diklat-admin init.")
                            .arg(shown(path), QDir::toNativeSeparators(info.symLinkTarget())));
    } else if (error != 0 && error != ENOENT) {
        throw DataError(DataError::Kind::Other, QStringLiteral("Berkas basis data %1 tidak dapat dibuka %2")
                                                    .arg(shown(path), FileProblem::explained(error)));
    }
    switch (TrainingDatabase::detectFormat(path)) {
    case TrainingDatabase::FileFormat::Missing:
        throw DataError(DataError::Kind::Missing,
                        QStringLiteral("Berkas basis data %1 tidak ditemukan. Buat basis data kosong dengan "
                                       "perintah diklat-admin init, atau pindahkan data program lama dengan "
                                       "diklat-admin import-mdb BERKAS.")
                            .arg(shown(path)));
    case TrainingDatabase::FileFormat::Jet:
        throw DataError(DataError::Kind::JetFile,
                        QStringLiteral("Berkas %1 adalah basis data Access dari program lama. "
                                       "Pindahkan datanya dulu dengan perintah:\n"
                                       "diklat-admin import-mdb \"%1\"")
                            .arg(shown(path)));
    case TrainingDatabase::FileFormat::Other:
        // A file whose content cannot be read cannot be recognized either, so permission is asked
        // about before the file is called something other than SQLite.
        if (!info.isReadable()) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("Berkas basis data %1 tidak dapat dibaca (tidak ada izin). Minta pengelola "
                                           "komputer memberi izin baca dan tulis pada berkas itu dan foldernya.")
                                .arg(shown(path)));
        }
        throw DataError(DataError::Kind::NotSqlite,
                        QStringLiteral("Berkas %1 bukan basis data SQLite. Periksa folder data "
                                       "(diklat-admin config data/folder) atau pulihkan berkas itu dari cadangan.")
                            .arg(shown(path)));
    case TrainingDatabase::FileFormat::Sqlite:
        break;
    }
    // ReadWrite does not include creating, so a file that vanished after the checks gives an error
    // instead of a new empty database.
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite, source.lockTimeoutMs);
    // Every write is durable once the call returns.
    db.exec("PRAGMA synchronous = FULL");
    // SQL functions belong to one connection, so each opened connection registers it before a
    // BooleanIs condition can be prepared.
    db.addFunction(storedBooleanName, storedBooleanFunction);
    return db;
}
} // namespace

namespace {
// A restore holds the folder for the moment of its rename; the program waits that out. When it is
// held longer (an import), the program goes on without the mark.
std::unique_ptr<DataFolderLock> markInUse(const DataSource& source) {
    // Without the mark inUse_ stays null, and the connection works the same way otherwise.
    if (!source.marksFolderInUse)
        return nullptr;
    return std::make_unique<DataFolderLock>(QFileInfo(source.location).absolutePath(), DataFolderLock::Kind::Shared,
                                            source.lockTimeoutMs);
}
} // namespace

// The folder is marked before the file is opened. If openFile() throws, the mark already made is
// released again with the member.
SqliteConnection::SqliteConnection(const DataSource& source)
    : Connection(source), inUse_(markInUse(source)), db_(openFile(source)) {}

const SqlDialect& SqliteConnection::dialect() const {
    return sqliteDialect;
}

QStringList SqliteConnection::columnsOf(const TableSchema& table) {
    SqliteStatement info(db_, "SELECT name FROM pragma_table_info(?1)");
    info.bindText(1, QByteArray(table.name));
    QStringList found;
    while (info.step())
        found << info.qtext(0);
    return found;
}

QStringList SqliteConnection::hiddenColumns() const {
    return {};
}

bool SqliteConnection::hasIndex(const char* name) {
    SqliteStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?1");
    exists.bindText(1, QByteArray(name));
    return exists.step();
}

int SqliteConnection::storedSchemaVersion() {
    SqliteStatement version(db_, "PRAGMA user_version");
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

void SqliteConnection::setSchemaVersion(int version) {
    // PRAGMA takes no parameter; the number is the program's own.
    db_.exec(("PRAGMA user_version = " + QByteArray::number(version)).constData());
}

void SqliteConnection::execute(const QByteArray& sql) {
    db_.exec(sql.constData());
}

void SqliteConnection::inWriteTransaction(const std::function<void()>& work) {
    SqliteTransaction transaction(db_);
    work();
    transaction.commit();
}

QString SqliteConnection::backUp(int version) {
    const QString& path = source().location;
    if (!QFileInfo(path).isWritable()) {
        // A file this user may not write cannot be upgraded either; it is used as it is.
        throw DataError(DataError::Kind::ReadOnly,
                        QStringLiteral("Berkas basis data %1 hanya dapat dibaca.").arg(shown(path)));
    }
    const QString folder = BackupFolder::of(QFileInfo(path).absolutePath());
    BackupFolder::make(folder);
    QString copy = folder + BackupFolder::beforeUpgradeName(version, QDateTime::currentDateTime());
    SqliteFile::backUp(path, copy);
    return copy;
}

qint64 SqliteConnection::count(const TableRead& read) {
    BoundStatement count(db_, SqlBuilder(sqliteDialect).count(read));
    return count.step() ? count.integer(0) : 0;
}

ReadExtent SqliteConnection::extent(const TableRead& read) {
    BoundStatement figures(db_, SqlBuilder(sqliteDialect).extent(read));
    ReadExtent extent;
    if (figures.step()) {
        if (!figures.isNull(0))
            extent.last = figures.integer(0);
        extent.count = figures.integer(1);
    }
    return extent;
}

bool SqliteConnection::hasCertificateRegister() {
    return hasRegister(db_);
}

std::vector<CertificateRegister::Issued> SqliteConnection::issueCertificates(const std::vector<RecordId>& results,
                                                                             const CertificateRegister::Issue& issue) {
    prepareCertificateRegister();
    SqliteTransaction transaction(db_);
    SqliteRegister store(db_);
    std::vector<CertificateRegister::Issued> issued = CertificateRegister::issue(store, results, issue);
    transaction.commit();
    return issued;
}

void SqliteConnection::read(const TableRead& read, const RowHandler& handle) {
    BoundStatement select(db_, SqlBuilder(sqliteDialect).select(read));
    const StatementRow row(select);
    while (select.step())
        handle(select.integer(0), row);
}

void SqliteConnection::readSnapshot(const TableRead& read, const std::function<void(RecordId last)>& began,
                                    const RowHandler& handle) {
    // A read holds the file against writers while it steps, so a long one goes in parts, each a
    // statement of its own: a save waits at most for the part under way. What the parts read is the
    // table up to its last record of now; each record is read whole, as it stands at its part.
    RecordId last = 0;
    try {
        const QByteArray sql = "SELECT max(rowid) FROM " + SqlBuilder::quoted(read.table.name);
        SqliteStatement max(db_, view(sql));
        if (max.step() && !max.isNull(0))
            last = max.integer(0);
    } catch (const DataError&) {
        // The table's last page cannot be read (a damaged file): the first records still can, and
        // the read ends where the damage is.
        last = std::numeric_limits<RecordId>::max();
    }
    if (read.upTo)
        last = std::min(last, *read.upTo);
    began(last);
    // A part of a few milliseconds on an office PC.
    constexpr qint64 partRecords = 2000;
    TableRead part = read;
    part.upTo = last;
    part.limit = partRecords;
    for (;;) {
        qint64 records = 0;
        this->read(part, [&](RecordId id, const StoredRow& row) {
            handle(id, row);
            part.after = id;
            ++records;
        });
        if (records < partRecords)
            return;
    }
}

void SqliteConnection::readRecords(const TableSchema& table, const std::vector<int>& fields,
                                   const std::vector<RecordId>& ids, const RowHandler& handle) {
    // One statement: the records are those of one moment.
    BoundStatement select(db_, SqlBuilder(sqliteDialect).selectRecords(table, fields, ids));
    const StatementRow row(select);
    while (select.step())
        handle(select.integer(0), row);
}

StoredValues SqliteConnection::current(const TableSchema& table, RecordId id) {
    BoundStatement select(db_, SqlBuilder(sqliteDialect).selectRecord(table, id));
    if (!select.step())
        throw conflict();
    return valuesOf(select, 0, table.fieldCount());
}

template <typename Work> auto SqliteConnection::write(const Work& work) {
    // Every write of a record is this one transaction, durable once it is committed, and its
    // history entry is written in it: the change and its entry are there together, or neither.
    // Within a batch of new records the batch's transaction holds it.
    requireHistory();
    if (inBatch_)
        return work();
    SqliteTransaction transaction(db_);
    auto result = work();
    transaction.commit();
    return result;
}

SqliteStatement& SqliteConnection::insertStatement(const TableSchema& table) {
    auto found = inserts_.find(&table);
    if (found == inserts_.end()) {
        // The builder's statement for a new record: its parameters are the fields, in their order.
        const SqlStatement statement =
            SqlBuilder(sqliteDialect).insert(table, StoredValues(size_t(table.fieldCount())));
        found = inserts_.emplace(&table, std::make_unique<SqliteStatement>(db_, view(statement.sql))).first;
    }
    return *found->second;
}

SqliteStatement& SqliteConnection::kept(const QByteArray& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end())
        found = statements_.emplace(sql, std::make_unique<SqliteStatement>(db_, view(sql))).first;
    return *found->second;
}

namespace {
// Resets a kept statement however its use ends, so that it holds nothing open.
class ResetAfterUse {
public:
    explicit ResetAfterUse(SqliteStatement& statement) : statement_(statement) {}
    ~ResetAfterUse() { statement_.reset(); }
    ResetAfterUse(const ResetAfterUse&) = delete;
    ResetAfterUse& operator=(const ResetAfterUse&) = delete;

private:
    SqliteStatement& statement_;
};
} // namespace

QString SqliteConnection::clerk() {
    // Asked once a connection: the desktop user's name is a look-up in the system's user files, and
    // a batch of new records writes an entry for each record.
    if (clerk_.isEmpty())
        clerk_ = source().clerk.isEmpty() ? Platform::userName() : source().clerk;
    return clerk_;
}

QString SqliteConnection::now() {
    // The local time's text is made once a second: each making looks at the time zone's file, which
    // a batch of new records would otherwise do for every record.
    const std::time_t second = std::time(nullptr);
    if (second != nowSecond_ || now_.isEmpty()) {
        now_ = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        nowSecond_ = second;
    }
    return now_;
}

void SqliteConnection::record(const TableSchema& table, RecordId id, HistoryKind kind, const StoredValues* before,
                              const StoredValues* after, qint64 restoredFrom) {
    HistoryEntry entry;
    entry.when = now();
    entry.clerk = clerk();
    entry.table = &table;
    entry.record = id;
    entry.kind = kind;
    if (before)
        entry.before = *before;
    if (after)
        entry.after = *after;
    entry.restoredFrom = restoredFrom;
    // The same statement for every entry, prepared once: a batch writes one for each of its records.
    const SqlStatement statement = SqlBuilder(sqliteDialect).historyInsert(entry);
    SqliteStatement& insert = kept(statement.sql);
    const ResetAfterUse reset(insert);
    bindAll(insert, statement.parameters);
    insert.step();
}

StoredRecord SqliteConnection::insert(const TableSchema& table, const StoredValues& values, const SaveKey&) {
    return write([&] { return insertRecord(table, values, 0); });
}

StoredRecord SqliteConnection::insertRecord(const TableSchema& table, const StoredValues& values, qint64 restoredFrom) {
    StoredRecord stored;
    {
        // The same statement for every record of a table: prepared once, bound anew each time,
        // straight from the values' bytes as the dialect writes them (a batch is millions of values).
        SqliteStatement& insert = insertStatement(table);
        const ResetAfterUse reset(insert);
        for (int i = 0; i < table.fieldCount(); ++i)
            bind(insert, i + 1,
                 sqliteDialect.written(table.fields[static_cast<size_t>(i)].kind, values[static_cast<size_t>(i)]));
        insert.step();
        stored = {insert.integer(0), valuesOf(insert, 1, table.fieldCount())};
    }
    record(table, stored.id, HistoryKind::Added, nullptr, &stored.values, restoredFrom);
    return stored;
}

StoredValues SqliteConnection::changeRecord(const TableSchema& table, RecordId id, const StoredValues& before,
                                            const StoredValues& values, qint64 restoredFrom) {
    BoundStatement change(db_, SqlBuilder(sqliteDialect).update(table, id, values, nullptr));
    change.step();
    StoredValues stored = valuesOf(change, 0, table.fieldCount());
    change.reset();
    // What the database now holds decides: a write that leaves the record as it was is no change of
    // it (no history entry, and its certificate stands).
    if (stored != before) {
        revokeCertificatesOf(db_, table, before, CertificateRegister::changedReason);
        record(table, id, HistoryKind::Changed, &before, &stored, restoredFrom);
    }
    return stored;
}

namespace {
// SQLite writes each record at once, inside the batch's transaction.
class SqliteNewRecords : public NewRecords {
public:
    SqliteNewRecords(SqliteDatabase& db, bool& inBatch,
                     std::function<void(const TableSchema&, const StoredValues&)> add)
        : inBatch_(inBatch), add_(std::move(add)) {
        if (inBatch_)
            throw DataError(DataError::Kind::Other, QStringLiteral("Penyimpanan bersama sudah berjalan."));
        transaction_.emplace(db);
        inBatch_ = true;
    }
    ~SqliteNewRecords() override {
        inBatch_ = false;
        // Rolled back by the transaction when it was never committed.
    }
    SqliteNewRecords(const SqliteNewRecords&) = delete;
    SqliteNewRecords& operator=(const SqliteNewRecords&) = delete;

    void add(const TableSchema& table, const StoredValues& values) override { add_(table, values); }
    void commit() override {
        transaction_->commit();
        inBatch_ = false;
    }

private:
    std::optional<SqliteTransaction> transaction_;
    bool& inBatch_;
    std::function<void(const TableSchema&, const StoredValues&)> add_;
};
} // namespace

std::unique_ptr<NewRecords> SqliteConnection::insertTogether(NewRecords::Stored stored) {
    return std::make_unique<SqliteNewRecords>(
        db_, inBatch_, [this, stored = std::move(stored)](const TableSchema& table, const StoredValues& values) {
            write([&] {
                // The record and its history entry, as insert() writes them.
                const StoredRecord record = insertRecord(table, values, 0);
                stored(table, record.id, StoredValuesRow(record.values));
                return true;
            });
        });
}

StoredValues SqliteConnection::update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                      const StoredValues& values) {
    return write([&] {
        // Inside the write lock: what another program changed since the snapshot cannot change any
        // more, and the record is compared as the program reads it.
        const StoredValues before = current(table, id);
        if (before != expected)
            throw conflict();
        return changeRecord(table, id, before, values, 0);
    });
}

void SqliteConnection::remove(const TableSchema& table, RecordId id, const StoredValues& expected) {
    write([&] {
        const StoredValues before = current(table, id);
        if (before != expected)
            throw conflict();
        revokeCertificatesOf(db_, table, expected, CertificateRegister::deletedReason);
        BoundStatement remove(db_, SqlBuilder(sqliteDialect).remove(table, id, nullptr));
        remove.step();
        remove.reset();
        record(table, id, HistoryKind::Removed, &before, nullptr, 0);
        return true;
    });
}

void SqliteConnection::readHistory(const HistoryRead& read, const std::function<void(const HistoryEntry&)>& handle) {
    if (!keepsHistory())
        return;
    BoundStatement select(db_, SqlBuilder(sqliteDialect).historySelect(read));
    const WholeStatementRow row(select);
    while (select.step())
        handle(History::entryFrom(row));
}

QStringList SqliteConnection::historyClerks(const TableSchema* table) {
    QStringList clerks;
    if (!keepsHistory())
        return clerks;
    BoundStatement select(db_, SqlBuilder(sqliteDialect).historyClerks(table));
    while (select.step())
        clerks << select.qtext(0);
    return clerks;
}

RestoredRecord SqliteConnection::restoreFromHistory(qint64 number) {
    return write([&] {
        std::optional<HistoryEntry> entry;
        {
            BoundStatement select(db_, SqlBuilder(sqliteDialect).historyEntry(number));
            if (select.step())
                entry = History::entryFrom(WholeStatementRow(select));
        }
        if (!entry || !entry->table || !entry->canBeRestored())
            throw History::nothingToRestore(number);
        const TableSchema& table = *entry->table;
        if (entry->kind == HistoryKind::Changed) {
            BoundStatement select(db_, SqlBuilder(sqliteDialect).selectRecord(table, entry->record));
            if (select.step()) {
                const StoredValues now = valuesOf(select, 0, table.fieldCount());
                select.reset();
                return RestoredRecord{entry->record, changeRecord(table, entry->record, now, *entry->before, number),
                                      false};
            }
        }
        const StoredRecord added = insertRecord(table, *entry->before, number);
        return RestoredRecord{added.id, added.values, true};
    });
}

namespace {
// Others' changes to the file, for a second program on the same computer: the file's data version
// tells that another connection committed, and the history what it changed. Asked without waiting:
// while another program commits, the next call asks again.
class SqliteChangeFeed : public ChangeFeed {
public:
    explicit SqliteChangeFeed(const QString& path) : db_(path, SqliteDatabase::Mode::ReadOnly, 0) {
        version_ = dataVersion();
        last_ = lastNumber();
    }
    std::vector<OutsideChange> take() override {
        const qint64 version = dataVersion();
        std::vector<OutsideChange> changes;
        if (version == version_)
            return changes;
        BoundStatement since(db_, SqlBuilder(sqliteDialect).historySince(last_));
        while (since.step()) {
            last_ = since.integer(0);
            if (const TableSchema* table = Schema::table(since.qtext(1)))
                changes.push_back({table, since.integer(2)});
        }
        version_ = version;
        return changes;
    }

private:
    qint64 dataVersion() {
        SqliteStatement version(db_, "PRAGMA data_version");
        return version.step() ? version.integer(0) : 0;
    }
    qint64 lastNumber() {
        SqliteStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?1");
        exists.bindText(1, QByteArray(History::tableName));
        if (!exists.step())
            return 0;
        SqliteStatement last(db_, view(SqlBuilder(sqliteDialect).historyLast()));
        return last.step() && !last.isNull(0) ? last.integer(0) : 0;
    }

    SqliteDatabase db_;
    qint64 version_ = 0;
    qint64 last_ = 0;
};
} // namespace

std::unique_ptr<ChangeFeed> SqliteConnection::changeFeed() {
    return std::make_unique<SqliteChangeFeed>(source().location);
}

// The load holds this connection's transaction from here on. SQLite has no nested BEGIN, so the
// methods here that open a transaction cannot run until the load is committed or destroyed, and
// the load must not outlive the connection.
std::unique_ptr<TableLoad> SqliteConnection::load() {
    return std::make_unique<SqliteLoad>(db_);
}
