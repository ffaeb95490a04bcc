/*
 * Gives a test its own database on either engine and reaches it with plain SQL. The constructor
 * writes the settings first, since the database is created from the source they name. On the
 * server one session, tied to the test's schema, serves the fixture calls until the destructor
 * drops that schema; on SQLite a call opens the file for itself and closes it again. Write locks
 * are held by separate connections, which must go before the schema can be dropped.
 */
#include "TestDataFolder.h"

#include "Connection.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace {
// Null is tested first, because toString() on a null value gives an empty text, which SQLite keeps
// apart from NULL. Booleans go in as the integers 1 and 0.
void bind(SqliteStatement& statement, int index, const QVariant& value) {
    if (value.isNull())
        statement.bindNull(index);
    else if (value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::Int ||
             value.typeId() == QMetaType::LongLong)
        statement.bindInt(index, value.toLongLong());
    else
        statement.bindText(index, value.toString());
}

const TableSchema& schemaOf(const QString& table) {
    const TableSchema* schema = Schema::table(table);
    if (!schema)
        throw std::runtime_error("unknown table");
    return *schema;
}

QString quoted(const char* name) {
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

// The server's values in the texts SQLite holds, written here independently of the engine.
QString storedForm(const FieldSchema& field) {
    // A value at midnight becomes the date alone: 2024-05-01 00:00 gives "2024-05-01", while 08:30
    // that day gives "2024-05-01 08:30:00". A NULL date stays NULL, since to_char of NULL is NULL.
    QString name = quoted(field.name);
    switch (field.kind) {
    case FieldKind::Date:
        return QStringLiteral("CASE WHEN %1::time = '00:00' THEN to_char(%1, 'YYYY-MM-DD') "
                              "ELSE to_char(%1, 'YYYY-MM-DD HH24:MI:SS') END")
            .arg(name);
    case FieldKind::Boolean:
        // There is no ELSE, so a NULL boolean matches neither branch and comes out as NULL.
        return QStringLiteral("CASE WHEN %1 THEN '1' WHEN NOT %1 THEN '0' END").arg(name);
    case FieldKind::Text:
        break;
    }
    return name;
}

// Counts the server folders made in this process. Together with the process id it keeps schema
// names apart, both within one test program and between programs running at once.
int schemaNumber = 0;
} // namespace

TestDataFolder::TestDataFolder(bool createDatabase, DataSource::Engine engine) : engine_(engine) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    settings_ = std::make_unique<Settings>(dir_.filePath(QStringLiteral("diklat.ini")));
    settings_->setValue(Settings::Key::DataFolder, folder());
    settings_->setValue(Settings::Key::BusyTimeoutMs, 200);
    if (onServer()) {
        if (!TestServer::available())
            throw std::runtime_error("no test server");
        schema_ = QStringLiteral("diklat_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++schemaNumber);
        {
            ServerSession server(TestServer::uri());
            // A process id can come round again, so a schema of the same name may be left from an
            // earlier run.
            server.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema_));
            server.exec(QStringLiteral("CREATE SCHEMA %1").arg(schema_));
        }
        // The schema is part of the address, so a session made again after a restart still finds it.
        server_ = std::make_unique<ServerSession>(serverAddress(QString()));
        settings_->setValue(Settings::Key::DataEngine, QStringLiteral("postgresql"));
        settings_->setValue(Settings::Key::DataServer, serverAddress(QString()));
    }
    settings_->sync();
    if (createDatabase)
        Connection::create(source());
}

TestDataFolder::~TestDataFolder() {
    // The lock holders go first: DROP SCHEMA needs the tables to itself and would wait for the
    // transaction that still locks them.
    lockHolder_.reset();
    fileLockHolder_.reset();
    if (server_) {
        try {
            server_->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema_));
        } catch (const std::exception& error) {
            // An exception leaving a destructor would end the test program, so a failed drop is
            // only logged.
            qWarning("%s", error.what());
        }
    }
}

// The test server's address, with the tables looked for in the test's schema.
QString TestDataFolder::serverAddress(const QString& extraOptions) const {
    const QString uri = TestServer::uri();
    // The options form one URI parameter, so the spaces and equals signs inside it must be
    // encoded: "-c search_path=diklat_test_12_1" becomes "-c%20search_path%3Ddiklat_test_12_1". It
    // is joined with "&" when the URI already has parameters, otherwise with "?".
    const QString options = QString(QStringLiteral("-c search_path=%1 ").arg(schema_) + extraOptions).trimmed();
    return uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("options=") +
           QString::fromLatin1(QUrl::toPercentEncoding(options));
}

DataSource TestDataFolder::source(const QString& serverOptions) const {
    DataSource changed = source();
    // On SQLite the extra options are ignored and the plain source is returned.
    if (onServer())
        changed.location = serverAddress(serverOptions);
    return changed;
}

QString TestDataFolder::folder() const {
    return dir_.filePath(QStringLiteral("data")) + QLatin1Char('/');
}

QString TestDataFolder::databasePath() const {
    return folder() + QLatin1String(Schema::databaseFileName);
}

QString TestDataFolder::filePath(const QString& name) const {
    return folder() + name;
}

void TestDataFolder::insert(const QString& table, const QList<QVariantList>& rows) {
    const TableSchema& schema = schemaOf(table);
    // Must come before rows.first(), which needs a row. An unknown table name has already thrown
    // by then, even for an empty list.
    if (rows.isEmpty())
        return;
    // The values go into the first fields; a field the rows do not reach (one added since) is NULL.
    const int given = std::min(schema.fieldCount(), static_cast<int>(rows.first().size()));
    QString fields;
    QString placeholders;
    // The first row sets the shape of the statement for all of them, so rows should be equally
    // long. Three values for a table of five fields give three names and VALUES ($1, $2, $3).
    for (int i = 0; i < given; ++i) {
        fields += (i ? QStringLiteral(", ") : QString()) + quoted(schema.fields[i].name);
        placeholders += (i ? QStringLiteral(", $") : QStringLiteral("$")) + QString::number(i + 1);
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(schema.name), fields, placeholders);
    if (onServer()) {
        for (const auto& row : rows)
            server_->exec(sql, row);
        return;
    }
    SqliteDatabase db(databasePath(), SqliteDatabase::Mode::ReadWrite);
    // The SQLite rows are committed together, so a row that fails leaves none of them behind. On
    // the server each row is a statement of its own.
    SqliteTransaction transaction(db);
    SqliteStatement statement(db, sql.toStdString());
    for (const auto& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            bind(statement, i + 1, row[i]);
        statement.step();
        // SQLite accepts new bindings only after a reset; the next row then replaces the old
        // values.
        statement.reset();
    }
    transaction.commit();
}

void TestDataFolder::exec(const QString& sql, const QVariantList& values) {
    if (onServer()) {
        server_->exec(sql, values);
        return;
    }
    SqliteDatabase db(databasePath(), SqliteDatabase::Mode::ReadWrite);
    SqliteStatement statement(db, sql.toStdString());
    // SQLite treats $1 as a name and numbers parameters by first appearance. Values are bound by
    // position, so the SQL must mention $1 first, then $2 and so on; repeating one is fine.
    for (int i = 0; i < values.size(); ++i)
        bind(statement, i + 1, values[i]);
    while (statement.step()) {
    }
}

QList<QStringList> TestDataFolder::serverQuery(const QString& sql) {
    Q_ASSERT(onServer());
    return server_->query(sql);
}

QList<QStringList> TestDataFolder::rows(const QString& table) {
    const TableSchema& schema = schemaOf(table);
    if (onServer()) {
        QStringList columns;
        for (const FieldSchema& field : schema.fields)
            columns << storedForm(field);
        return server_->query(QStringLiteral("SELECT %1 FROM %2 ORDER BY record_id")
                                  .arg(columns.join(QStringLiteral(", ")), quoted(schema.name)));
    }
    SqliteDatabase db(databasePath(), SqliteDatabase::Mode::ReadOnly);
    // A field that a file of an older schema version lacks reads as NULL.
    QStringList present;
    {
        SqliteStatement columns(db, "SELECT name FROM pragma_table_info(?1)");
        columns.bindText(1, QByteArray(schema.name));
        while (columns.step())
            present << columns.qtext(0);
    }
    QStringList fields;
    // NULL is written out because SQLite may take an unknown name in double quotes as a text, and
    // the column would then show its own name in every row.
    for (const FieldSchema& field : schema.fields)
        fields << (present.contains(QLatin1String(field.name)) ? quoted(field.name) : QStringLiteral("NULL"));
    SqliteStatement statement(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                      .arg(fields.join(QStringLiteral(", ")), quoted(schema.name))
                                      .toStdString());
    QList<QStringList> result;
    while (statement.step()) {
        QStringList row;
        // The marker keeps NULL apart from an empty text, which comes back as "".
        for (int i = 0; i < statement.columnCount(); ++i)
            row << (statement.isNull(i) ? QStringLiteral("<NULL>") : statement.qtext(i));
        result << row;
    }
    return result;
}

QStringList TestDataFolder::column(const QString& path, const char* sql) {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    SqliteStatement select(db, sql);
    QStringList values;
    while (select.step())
        values << select.qtext(0);
    return values;
}

int TestDataFolder::count(const QString& table) {
    return static_cast<int>(rows(table).size());
}

void TestDataFolder::holdWriteLock() {
    if (onServer()) {
        // This session uses the bare server address, without the test's search path, so the LOCK
        // statement names the schema before each table. The lock lasts as long as the transaction,
        // which is left open on purpose. EXCLUSIVE mode blocks writers but still lets plain
        // SELECTs through.
        lockHolder_ = std::make_unique<ServerSession>(TestServer::uri());
        lockHolder_->exec(QStringLiteral("BEGIN"));
        lockHolder_->exec(
            QStringLiteral("LOCK TABLE %1.\"Tdnp\", %1.\"Tspp\", %1.\"Tmateri\", %1.\"Tunit\" IN EXCLUSIVE MODE")
                .arg(schema_));
        return;
    }
    fileLockHolder_ = std::make_unique<SqliteDatabase>(databasePath(), SqliteDatabase::Mode::ReadWrite);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write before
    // taking it.
    fileLockHolder_->exec("BEGIN IMMEDIATE");
}

void TestDataFolder::releaseWriteLock() {
    // Closing the connection ends its open transaction and with it the lock. Nothing was written,
    // so nothing is lost, and without a held lock this does nothing.
    lockHolder_.reset();
    fileLockHolder_.reset();
}

void TestDataFolder::leaveSaveHalfDone() {
    // The files as they stand in the middle of the transaction, put back after it was undone.
    const QString path = databasePath();
    const QString journal = path + QStringLiteral("-journal");
    auto contents = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray file;
    QByteArray undo;
    {
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
        // With almost no page cache SQLite has to write changed pages to the file before the
        // commit. The 2,000 rows below, each with a 500-digit address, make about 1 MB, far more
        // than the cache holds.
        db.exec("PRAGMA cache_size = 1");
        SqliteTransaction save(db);
        db.exec("UPDATE Tunit SET Nama_Unit = 'setengah disimpan'");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                "INSERT INTO Tdnp (NIP, Alamat) SELECT 'x' || i, printf('%0500d', i) FROM n");
        // Both files must be read while the transaction is open. Leaving this block without a
        // commit undoes the save and closes the database, and only then are the copies written
        // back.
        file = contents(path);
        undo = contents(journal);
    }
    // A missing journal also reads as empty here. Without it the file could not be brought back to
    // its state before the save, so the test stops.
    if (undo.isEmpty())
        throw std::runtime_error("the half-done save left no journal");
    for (const auto& [name, bytes] : {std::pair{path, file}, std::pair{journal, undo}}) {
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the half-done save");
    }
}
