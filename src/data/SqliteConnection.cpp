#include "SqliteConnection.h"

#include "CertificateRegister.h"
#include "FieldText.h"
#include "FileProblem.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QByteArray quoted(const char* name) {
    return '"' + QByteArray(name) + '"';
}

QByteArray fieldList(const TableSchema& table, const std::vector<int>& fields) {
    QByteArray list;
    for (const int field : fields)
        list += (list.isEmpty() ? "" : ", ") + quoted(table.fields[static_cast<size_t>(field)].name);
    return list;
}

std::vector<int> allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}

QByteArray placeholders(int count, int first = 1) {
    QByteArray list;
    for (int i = first; i < first + count; ++i)
        list += (i > first ? ", ?" : "?") + QByteArray::number(i);
    return list;
}

QByteArray sqlType(FieldKind kind) {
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

QByteArray createSql(const TableSchema& table) {
    QByteArray sql = "CREATE TABLE " + quoted(table.name) + " (";
    for (int i = 0; i < table.fieldCount(); ++i)
        sql += (i > 0 ? ", " : "") + quoted(table.fields[i].name) + ' ' + sqlType(table.fields[i].kind);
    return sql + ")";
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Booleans are stored as the integers 0 and 1, whatever text stands for them.
void bind(SqliteStatement& statement, int index, FieldKind kind, bool null, std::string_view text) {
    if (null)
        statement.bindNull(index);
    else if (kind == FieldKind::Boolean)
        statement.bindInt(index, FieldText::parseStoredBoolean(QString::fromUtf8(text.data(), qsizetype(text.size()))));
    else
        statement.bindText(index, text);
}

void bindAll(SqliteStatement& statement, const TableSchema& table, const StoredValues& values, int first = 1) {
    for (int i = 0; i < table.fieldCount(); ++i) {
        const StoredValue& value = values[static_cast<size_t>(i)];
        bind(statement, first + i, table.fields[i].kind, value.null, view(value.bytes));
    }
}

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

// A stored boolean as the program reads it (FieldText::parseStoredBoolean), for values that are not
// the integers the program writes: text that another tool left in the file. NULL is false.
void storedBooleanFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const bool value = text && FieldText::parseStoredBoolean(QString::fromUtf8(text, sqlite3_value_bytes(values[0])));
    sqlite3_result_int(context, value ? 1 : 0);
}
constexpr const char* storedBooleanName = "diklat_stored_boolean";

// The SQL of a read's WHERE clause, with its values bound as numbered parameters.
class SqlWhere {
public:
    explicit SqlWhere(const TableSchema& table) : table_(table) {}

    // The conditions of a read, joined by AND; "1" when there are none.
    QByteArray of(const TableRead& read) {
        QByteArray sql = condition(read.where);
        if (read.after)
            sql += " AND rowid > " + integer(*read.after);
        if (read.upTo)
            sql += " AND rowid <= " + integer(*read.upTo);
        return sql;
    }
    QByteArray integer(std::int64_t value) {
        integers_.emplace_back(next(), value);
        return "?" + QByteArray::number(integers_.back().first);
    }
    void bind(SqliteStatement& statement) const {
        for (const auto& [index, text] : texts_)
            statement.bindText(index, text);
        for (const auto& [index, value] : integers_)
            statement.bindInt(index, value);
    }

private:
    int next() { return ++count_; }
    QByteArray text(const QByteArray& value) {
        texts_.emplace_back(next(), value);
        return "?" + QByteArray::number(texts_.back().first);
    }
    QByteArray field(int position) const { return quoted(table_.fields[static_cast<size_t>(position)].name); }
    QByteArray join(const std::vector<RowCondition>& parts, const char* op, const char* none) {
        if (parts.empty())
            return none;
        QByteArray sql = "(";
        for (size_t i = 0; i < parts.size(); ++i)
            sql += (i > 0 ? op : "") + condition(parts[i]);
        return sql + ")";
    }
    // Each part is true or false, never NULL, so NOT and OR give what the program's own test gives.
    QByteArray condition(const RowCondition& c) {
        switch (c.kind) {
        case RowCondition::Kind::Always:
            return "1";
        case RowCondition::Kind::Never:
            return "0";
        case RowCondition::Kind::TextEquals:
            // TEXT with SQLite's BINARY collation compares bytes; `field = ?` alone lets the index find it.
            if (c.text.isEmpty())
                return "(" + field(c.field) + " = " + text(c.text) + " OR " + field(c.field) + " IS NULL)";
            return "(" + field(c.field) + " = " + text(c.text) + " AND " + field(c.field) + " IS NOT NULL)";
        case RowCondition::Kind::TextDiffers:
            if (c.text.isEmpty())
                return "(" + field(c.field) + " <> " + text(c.text) + " AND " + field(c.field) + " IS NOT NULL)";
            return "(" + field(c.field) + " <> " + text(c.text) + " OR " + field(c.field) + " IS NULL)";
        case RowCondition::Kind::BooleanIs: {
            // The integers the program writes are read at once; any other value as the program reads it.
            const QByteArray stored = "(CASE WHEN typeof(" + field(c.field) + ") = 'integer' THEN " + field(c.field) +
                                      " <> 0 ELSE " + storedBooleanName + "(" + field(c.field) + ") END)";
            return c.boolean ? stored : "(NOT " + stored + ")";
        }
        case RowCondition::Kind::Not:
            return "(NOT " + condition(c.parts.at(0)) + ")";
        case RowCondition::Kind::All:
            return join(c.parts, " AND ", "1");
        case RowCondition::Kind::Any:
            return join(c.parts, " OR ", "0");
        }
        return "1";
    }

    const TableSchema& table_;
    int count_ = 0;
    std::vector<std::pair<int, QByteArray>> texts_;
    std::vector<std::pair<int, std::int64_t>> integers_;
};

// The statement's current row, its columns after the first (the rowid).
class StatementRow : public StoredRow {
public:
    explicit StatementRow(const SqliteStatement& statement) : statement_(statement) {}
    bool isNull(int column) const override { return statement_.isNull(column + 1); }
    std::string_view text(int column) const override { return statement_.text(column + 1); }

private:
    const SqliteStatement& statement_;
};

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
                SqliteStatement any(db_, ("SELECT 1 FROM " + quoted(index.table->name) + " LIMIT 1").toStdString());
                unused = exists.step() && !any.step();
            }
            if (unused) {
                db_.exec(("DROP INDEX " + quoted(index.name)).constData());
                deferred_.push_back(&index);
            }
        }
    }
    void beginTable(const TableSchema& table) override {
        insert_.reset();
        table_ = &table;
        insert_ = std::make_unique<SqliteStatement>(db_, ("INSERT INTO " + quoted(table.name) + " (" +
                                                          fieldList(table, allFields(table)) + ") VALUES (" +
                                                          placeholders(table.fieldCount()) + ")")
                                                             .toStdString());
    }
    void append(const StoredRow& record) override {
        for (int i = 0; i < table_->fieldCount(); ++i)
            bind(*insert_, i + 1, table_->fields[i].kind, record.isNull(i), record.text(i));
        insert_->step();
        insert_->reset();
    }
    void commit() override {
        insert_.reset();
        for (const Schema::IndexSchema* index : deferred_) {
            db_.exec(("CREATE INDEX " + quoted(index->name) + " ON " + quoted(index->table->name) + " (" +
                      quoted(index->table->fields[static_cast<size_t>(index->field)].name) + ")")
                         .constData());
        }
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
        sql += (sql.isEmpty() ? "" : " AND ") + quoted(Schema::tsertifikat().fields[size_t(field)].name) + " IS ?" +
               QByteArray::number(index++);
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
        SqliteStatement select(
            db_, ("SELECT " + fieldList(table, allFields(table)) + " FROM " + quoted(table.name) + " WHERE rowid = ?1")
                     .toStdString());
        select.bindInt(1, id);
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
        const TableSchema& table = Schema::tsertifikat();
        if (!insert_) {
            insert_ = std::make_unique<SqliteStatement>(db_, ("INSERT INTO \"Tsertifikat\" (" +
                                                              fieldList(table, allFields(table)) + ") VALUES (" +
                                                              placeholders(table.fieldCount()) + ") RETURNING rowid")
                                                                 .toStdString());
        }
        bindAll(*insert_, table, values);
        insert_->step();
        const RecordId id = insert_->integer(0);
        insert_->reset();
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
    std::unique_ptr<SqliteStatement> insert_;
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
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite, source.lockTimeoutMs);
    // Every write is durable once the call returns.
    db.exec("PRAGMA synchronous = FULL");
    db.addFunction(storedBooleanName, storedBooleanFunction);
    return db;
}
} // namespace

namespace {
// A restore holds the folder for the moment of its rename; the program waits that out. When it is
// held longer (an import), the program goes on without the mark.
std::unique_ptr<DataFolderLock> markInUse(const DataSource& source) {
    if (!source.marksFolderInUse)
        return nullptr;
    return std::make_unique<DataFolderLock>(QFileInfo(source.location).absolutePath(), DataFolderLock::Kind::Shared,
                                            source.lockTimeoutMs);
}
} // namespace

SqliteConnection::SqliteConnection(const DataSource& source)
    : Connection(source), inUse_(markInUse(source)), db_(openFile(source)) {}

void SqliteConnection::requireTable(const TableSchema& table) {
    SqliteStatement info(db_, "SELECT name FROM pragma_table_info(?1)");
    info.bindText(1, QByteArray(table.name));
    QStringList found;
    while (info.step())
        found << info.qtext(0);
    if (found.isEmpty())
        throw missingTable(table);
    if (found != table.fieldNames())
        throw wrongFields(QLatin1String(table.name), table.fieldNames(), found);
}

qint64 SqliteConnection::count(const TableRead& read) {
    SqlWhere where(read.table);
    QByteArray sql = "SELECT count(*) FROM " + quoted(read.table.name);
    // Without a condition SQLite counts the table's pages instead of stepping through its records.
    if (!read.where.selectsEverything() || read.after || read.upTo)
        sql += " WHERE " + where.of(read);
    SqliteStatement count(db_, view(sql));
    where.bind(count);
    return count.step() ? count.integer(0) : 0;
}

ReadExtent SqliteConnection::extent(const TableRead& read) {
    SqliteTransaction moment(db_, SqliteTransaction::Kind::Reading);
    SqliteStatement last(db_, ("SELECT max(rowid) FROM " + quoted(read.table.name)).toStdString());
    ReadExtent extent;
    if (last.step() && !last.isNull(0))
        extent.last = last.integer(0);
    extent.count = count(read);
    moment.commit();
    return extent;
}

void SqliteConnection::prepareIndexes() {
    for (const Schema::IndexSchema& index : Schema::indexes()) {
        SqliteStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
        exists.bindText(1, QByteArray(index.name));
        if (exists.step())
            continue;
        try {
            db_.exec(("CREATE INDEX IF NOT EXISTS " + quoted(index.name) + " ON " + quoted(index.table->name) + " (" +
                      quoted(index.table->fields[static_cast<size_t>(index.field)].name) + ")")
                         .constData());
        } catch (const DataError&) {
            // A read-only or busy file works without it; the next open with write access tries again.
        }
    }
}

void SqliteConnection::createTables() {
    SqliteTransaction transaction(db_);
    for (const auto* table : Schema::tables()) {
        SqliteStatement exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
        exists.bindText(1, QByteArray(table->name));
        if (exists.step()) {
            throw DataError(DataError::Kind::Other,
                            QStringLiteral("Tabel %1 sudah ada dalam %2; tidak ada yang diubah.")
                                .arg(QLatin1String(table->name), source().described()));
        }
        db_.exec(createSql(*table).constData());
    }
    createCertificateRegister();
    prepareIndexes();
    transaction.commit();
}

void SqliteConnection::createCertificateRegister() {
    const TableSchema& table = Schema::tsertifikat();
    db_.exec(createSql(table).constData());
    // The numbers are unique in the database itself, whatever program writes the register.
    db_.exec(R"(CREATE UNIQUE INDEX "Tsertifikat_Nomor" ON "Tsertifikat" ("Nomor"))");
    db_.exec(R"(CREATE UNIQUE INDEX "Tsertifikat_Urut" ON "Tsertifikat" ("Urut"))");
    db_.exec(R"(CREATE INDEX "Tsertifikat_NIP" ON "Tsertifikat" ("NIP"))");
}

void SqliteConnection::prepareCertificateRegister() {
    SqliteTransaction transaction(db_);
    if (!hasRegister(db_))
        createCertificateRegister();
    transaction.commit();
}

bool SqliteConnection::hasCertificateRegister() {
    return hasRegister(db_);
}

std::vector<CertificateRegister::Issued> SqliteConnection::issueCertificates(const std::vector<RecordId>& results,
                                                                             const CertificateRegister::Issue& issue) {
    SqliteTransaction transaction(db_);
    requireTable(Schema::tsertifikat());
    SqliteRegister store(db_);
    std::vector<CertificateRegister::Issued> issued = CertificateRegister::issue(store, results, issue);
    transaction.commit();
    return issued;
}

void SqliteConnection::read(const TableRead& read, const RowHandler& handle) {
    // Field names come from the fixed schema, never from outside; rowid order is the order of entry.
    SqlWhere where(read.table);
    QByteArray sql = "SELECT rowid";
    if (!read.fields.empty())
        sql += ", " + fieldList(read.table, read.fields);
    sql += " FROM " + quoted(read.table.name) + " WHERE " + where.of(read) + " ORDER BY rowid";
    if (read.limit >= 0 || read.skip > 0)
        sql += " LIMIT " + where.integer(read.limit) + " OFFSET " + where.integer(read.skip);
    SqliteStatement select(db_, view(sql));
    where.bind(select);
    const StatementRow row(select);
    while (select.step())
        handle(select.integer(0), row);
}

void SqliteConnection::readRecords(const TableSchema& table, const std::vector<int>& fields,
                                   const std::vector<RecordId>& ids, const RowHandler& handle) {
    QByteArray sql = "SELECT rowid";
    if (!fields.empty())
        sql += ", " + fieldList(table, fields);
    sql += " FROM " + quoted(table.name) + " WHERE rowid = ?1";
    // One read: the records are those of one moment, however many lookups it takes.
    SqliteTransaction moment(db_, SqliteTransaction::Kind::Reading);
    SqliteStatement select(db_, view(sql));
    const StatementRow row(select);
    for (const RecordId id : ids) {
        select.bindInt(1, id);
        if (select.step())
            handle(id, row);
        select.reset();
    }
    moment.commit();
}

StoredValues SqliteConnection::current(const TableSchema& table, RecordId id) {
    SqliteStatement select(
        db_, ("SELECT " + fieldList(table, allFields(table)) + " FROM " + quoted(table.name) + " WHERE rowid = ?1")
                 .toStdString());
    select.bindInt(1, id);
    if (!select.step())
        throw conflict();
    return valuesOf(select, 0, table.fieldCount());
}

StoredRecord SqliteConnection::insert(const TableSchema& table, const StoredValues& values) {
    const std::vector<int> fields = allFields(table);
    const QByteArray sql = "INSERT INTO " + quoted(table.name) + " (" + fieldList(table, fields) + ") VALUES (" +
                           placeholders(table.fieldCount()) + ") RETURNING rowid, " + fieldList(table, fields);
    SqliteTransaction transaction(db_);
    SqliteStatement insert(db_, view(sql));
    bindAll(insert, table, values);
    insert.step();
    StoredRecord stored{insert.integer(0), valuesOf(insert, 1, table.fieldCount())};
    insert.reset();
    transaction.commit();
    return stored;
}

StoredValues SqliteConnection::update(const TableSchema& table, RecordId id, const StoredValues& expected,
                                      const StoredValues& values) {
    QByteArray assignments;
    for (int i = 0; i < table.fieldCount(); ++i)
        assignments += (i > 0 ? ", " : "") + quoted(table.fields[i].name) + " = ?" + QByteArray::number(i + 1);
    const QByteArray sql = "UPDATE " + quoted(table.name) + " SET " + assignments + " WHERE rowid = ?" +
                           QByteArray::number(table.fieldCount() + 1) + " RETURNING " +
                           fieldList(table, allFields(table));
    SqliteTransaction transaction(db_);
    // Inside the write lock: what another program changed since the snapshot cannot change any more.
    const StoredValues before = current(table, id);
    if (before != expected)
        throw conflict();
    SqliteStatement change(db_, view(sql));
    bindAll(change, table, values);
    change.bindInt(table.fieldCount() + 1, id);
    change.step();
    StoredValues stored = valuesOf(change, 0, table.fieldCount());
    change.reset();
    // What the database now holds decides: a write of the same values is no change.
    if (stored != before)
        revokeCertificatesOf(db_, table, before, CertificateRegister::changedReason);
    transaction.commit();
    return stored;
}

void SqliteConnection::remove(const TableSchema& table, RecordId id, const StoredValues& expected) {
    SqliteTransaction transaction(db_);
    if (current(table, id) != expected)
        throw conflict();
    revokeCertificatesOf(db_, table, expected, CertificateRegister::deletedReason);
    SqliteStatement remove(db_, ("DELETE FROM " + quoted(table.name) + " WHERE rowid = ?1").toStdString());
    remove.bindInt(1, id);
    remove.step();
    transaction.commit();
}

std::unique_ptr<TableLoad> SqliteConnection::load() {
    return std::make_unique<SqliteLoad>(db_);
}
