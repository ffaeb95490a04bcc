// A database keeps its schema version; the program upgrades an older one, after a copy of it, and
// refuses one newer than itself. The oldest layouts come from what the programs before versions made.

#include "Connection.h"
#include "DataError.h"
#include "DataSession.h"
#include "Migrations.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Every test below works on its own copy of this file, never on the file itself. The numbers they
// expect come from it: version 0, 12 records in Tdnp, 8 in Tspp, and two indexes, Tdnp_NIP and
// Tspp_NIP.
const QString todaysInit = QStringLiteral(DIKLAT_TESTDATA "/schema/DIKLAT-init-demo-14aef27.mdb");

// SQLite answers 0 for a file on which no version was ever set, so 0 here means "from before
// versions". A query without rows also ends as 0, through value(0) and toInt().
int userVersion(const QString& path) {
    return TestDataFolder::column(path, "PRAGMA user_version").value(0).toInt();
}

// The NIP indexes, the certificate register's and the history's.
QStringList everyIndex() {
    // The order matters, because the tests compare whole lists with the sorted answer of
    // indexes(). SQLite sorts by bytes, so the capital T comes before the small d; a new index
    // must be put in at its sorted place.
    return {"Tdnp_NIP",
            "Tsertifikat_NIP",
            "Tsertifikat_Nomor",
            "Tsertifikat_Urut",
            "Tspp_NIP",
            "diklat_riwayat_data",
            "diklat_riwayat_jenis",
            "diklat_riwayat_pengguna",
            "diklat_riwayat_waktu"};
}

QStringList indexes(const QString& path) {
    return TestDataFolder::column(path, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
}

// A backup folder that does not exist gives an empty list too, so isEmpty() holds whether or not
// the folder was made.
QStringList backups(const TestDataFolder& data) {
    return QDir(data.filePath(QStringLiteral("backup"))).entryList({QStringLiteral("*.mdb")}, QDir::Files);
}

// A data folder whose DIKLAT.mdb is a copy of `file`, writable.
std::unique_ptr<TestDataFolder> folderWith(const QString& file) {
    // QFile::copy does not overwrite, so the folder has to start without a DIKLAT.mdb of its own.
    auto data = std::make_unique<TestDataFolder>(false);
    QFile::copy(file, data->databasePath());
    // QFile::copy carries the permissions over, and a read-only fixture would give a read-only
    // copy that no upgrade could write.
    QFile::setPermissions(data->databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    return data;
}

// Other is also the answer when the open succeeds, so this only serves to check for a specific
// kind: compared with NewerSchema, both a success and an unrelated error fail the test.
DataError::Kind openFailure(const DataSource& source) {
    try {
        Connection::open(source);
    } catch (const DataError& error) {
        return error.kind();
    }
    return DataError::Kind::Other;
}
} // namespace

// Each test builds its own data folder, so they share no state and may run in any order or alone.
// A slot ending in _data fills the rows for the test of the same name, which then runs once per
// row.
class TestSchemaVersions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewDatabaseIsAtTheProgramsVersion_data();
    void aNewDatabaseIsAtTheProgramsVersion();
    void todaysInitOpensAndIsUpgradedAfterACopy();
    void aFileWithoutTheIndexesGetsThem();
    void aReadOnlyOlderFileWorksAsItIs();
    void aNewerDatabaseIsRefusedAndLeftAlone_data();
    void aNewerDatabaseIsRefusedAndLeftAlone();
    void aServerMadeBeforeVersionsIsUpgraded_data();
    void aServerMadeBeforeVersionsIsUpgraded();
    void anOlderSourceIsReadAsItIs();
};

void TestSchemaVersions::aNewDatabaseIsAtTheProgramsVersion_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}

void TestSchemaVersions::aNewDatabaseIsAtTheProgramsVersion() {
    QFETCH(int, engine);
    const bool server = engine == int(DataSource::Engine::Postgresql);
    DIKLAT_NEED_SERVER_FOR(server);
    TestDataFolder data(true, DataSource::Engine(engine));
    const std::unique_ptr<Connection> db = Connection::open(data.source());
    QCOMPARE(db->schemaVersion(), Migrations::current());
    // A database just made has nothing to upgrade, so asking again must report no change.
    QVERIFY(!db->bringSchemaUpToDate().upgraded());
    db->requireTables();
    // These two checks read the database file directly, which only the SQLite row has.
    if (!server) {
        QCOMPARE(indexes(data.databasePath()), everyIndex());
        QCOMPARE(userVersion(data.databasePath()), Migrations::current());
    }
    QVERIFY(backups(data).isEmpty());
}

void TestSchemaVersions::todaysInitOpensAndIsUpgradedAfterACopy() {
    const auto owned = folderWith(todaysInit);
    TestDataFolder& data = *owned;
    QCOMPARE(userVersion(data.databasePath()), 0);
    // Taken before the session opens the file, to be compared with the rows after the upgrade.
    const QList<QStringList> before = data.rows(QStringLiteral("Tdnp"));
    QCOMPARE(before.size(), 12);

    // The program opens it as a window does, through the session.
    DataSession session(data.settings());
    RecordSource& participants = session.shared(SharedSource::Participants);
    QCOMPARE(participants.recordCount(), 12);
    QCOMPARE(userVersion(data.databasePath()), Migrations::current());
    QCOMPARE(indexes(data.databasePath()), everyIndex());
    // The copy is the file as it was, named by the version it had.
    const QStringList copies = backups(data);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.first().startsWith(QStringLiteral("DIKLAT-sebelum-versi-0-")), qPrintable(copies.first()));
    const QString copy = data.filePath(QStringLiteral("backup/") + copies.first());
    // The original is at the current version by now, so a 0 here shows that the copy was taken
    // before the upgrade wrote anything.
    QCOMPARE(userVersion(copy), 0);
    QCOMPARE(TestDataFolder::column(copy, "SELECT count(*) FROM Tdnp"), QStringList{"12"});

    // Every record and value stays, and it is written as before; the next open copies nothing.
    QCOMPARE(data.rows(QStringLiteral("Tdnp")), before);
    changeCurrent(participants, {{Tdnp::Telepon, QStringLiteral("0800")}});
    QCOMPARE(data.rows(QStringLiteral("Tdnp")).first().at(Tdnp::Telepon), QStringLiteral("0800"));
    // This open finds the version already current, so the number of copies stays at 1.
    RecordSource again(data.source(), Schema::tspp());
    QCOMPARE(again.recordCount(), 8);
    QCOMPARE(backups(data).size(), 1);
}

void TestSchemaVersions::aFileWithoutTheIndexesGetsThem() {
    // As the first programs made it: the tables alone.
    const auto owned = folderWith(todaysInit);
    TestDataFolder& data = *owned;
    data.exec(QStringLiteral("DROP INDEX \"Tdnp_NIP\""));
    data.exec(QStringLiteral("DROP INDEX \"Tspp_NIP\""));
    // Makes sure the two drops left no index at all, so that the nine found later all come from
    // the upgrade.
    QVERIFY(indexes(data.databasePath()).isEmpty());
    // Opening Tspp alone brings back the index of Tdnp as well: the upgrade is for the whole file,
    // not for the table asked for.
    RecordSource results(data.source(), Schema::tspp());
    QCOMPARE(indexes(data.databasePath()), everyIndex());
    QCOMPARE(userVersion(data.databasePath()), Migrations::current());
}

void TestSchemaVersions::aReadOnlyOlderFileWorksAsItIs() {
    const auto owned = folderWith(todaysInit);
    TestDataFolder& data = *owned;
    // Has to come before the file is made read-only. Without the index, the search by NIP below
    // must still find its record.
    data.exec(QStringLiteral("DROP INDEX \"Tdnp_NIP\""));
    QFile::setPermissions(data.databasePath(), QFile::ReadOwner);
    if (QFileInfo(data.databasePath()).isWritable())
        QSKIP("this user writes any file (root)");
    RecordSource participants(data.source(), Schema::tdnp());
    QCOMPARE(participants.recordCount(), 12);
    // Rows count from 0, so row 11 is the last of the 12.
    QVERIFY(participants.find(Tdnp::NIP, participants.records().text(11, Tdnp::NIP)));
    QCOMPARE(userVersion(data.databasePath()), 0);
    QVERIFY(backups(data).isEmpty());
}

void TestSchemaVersions::aNewerDatabaseIsRefusedAndLeftAlone_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}

void TestSchemaVersions::aNewerDatabaseIsRefusedAndLeftAlone() {
    QFETCH(int, engine);
    const bool server = engine == int(DataSource::Engine::Postgresql);
    DIKLAT_NEED_SERVER_FOR(server);
    TestDataFolder data(true, DataSource::Engine(engine));
    // One above the current version is the smallest number that must be refused.
    const int newer = Migrations::current() + 1;
    if (server)
        data.exec(QStringLiteral("UPDATE diklat_schema SET version = $1"), {newer});
    else
        data.exec(QStringLiteral("PRAGMA user_version = %1").arg(newer));
    // Reading a source as it is stored does not get round the refusal: both settings must fail
    // alike.
    for (bool asStored : {false, true}) {
        DataSource source = data.source();
        source.keepsSchema = asStored;
        QCOMPARE(openFailure(source), DataError::Kind::NewerSchema);
    }
    try {
        RecordSource units(data.source(), Schema::tunit());
        QFAIL("a newer database was opened");
    } catch (const DataError& error) {
        // The user must be told that the database is newer, which version it has, and whether it
        // is the server or the file. QFAIL above returns rather than throws, so it never lands
        // here.
        QVERIFY2(error.text().contains(QStringLiteral("lebih baru")) &&
                     error.text().contains(QStringLiteral("versi %1").arg(newer)) &&
                     error.text().contains(server ? QStringLiteral("server") : QStringLiteral("DIKLAT.mdb"),
                                           Qt::CaseInsensitive),
                 qPrintable(error.text()));
    }
    if (!server)
        QCOMPARE(userVersion(data.databasePath()), newer);
    QVERIFY(backups(data).isEmpty());
}

void TestSchemaVersions::aServerMadeBeforeVersionsIsUpgraded_data() {
    QTest::addColumn<bool>("identity");
    QTest::newRow("as the last programs made it: record_id and the indexes") << true;
    QTest::newRow("the tables alone") << false;
}

void TestSchemaVersions::aServerMadeBeforeVersionsIsUpgraded() {
    QFETCH(bool, identity);
    DIKLAT_NEED_SERVER_FOR(true);
    // Starts without the program's tables, which are made by hand below. No diklat_schema is made,
    // so the server holds no version.
    TestDataFolder data(false, DataSource::Engine::Postgresql);
    // What init --server made before versions were kept.
    for (const TableSchema* table : Schema::tables()) {
        QStringList columns;
        for (const FieldSchema& field : table->fields) {
            // Dates become timestamp(0) and booleans boolean; every other kind is stored as text.
            columns << QStringLiteral("\"%1\" %2")
                           .arg(QLatin1String(field.name), field.kind == FieldKind::Date      ? "timestamp(0)"
                                                           : field.kind == FieldKind::Boolean ? "boolean"
                                                                                              : "text");
        }
        if (identity)
            columns << QStringLiteral("record_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        data.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(QLatin1String(table->name), columns.join(", ")));
    }
    if (identity)
        data.exec(QStringLiteral("CREATE INDEX \"Tdnp_NIP\" ON \"Tdnp\" (\"NIP\" COLLATE \"C\")"));
    // Put in before the first open, so the upgrade has existing records to carry over.
    data.exec(
        QStringLiteral("INSERT INTO \"Tunit\" (\"Kode_Unit\", \"Nama_Unit\") VALUES ('U1', 'Satu'), ('U2', 'Dua')"));

    RecordSource units(data.source(), Schema::tunit());
    QCOMPARE(units.recordCount(), 2);
    QCOMPARE(units.text(Tunit::Nama_Unit), QStringLiteral("Satu"));
    // A write must work in both rows, also where the tables had no record_id before the upgrade.
    changeCurrent(units, {{Tunit::Nama_Unit, QStringLiteral("Satu baru")}});
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"U1", "Satu baru"}, {"U2", "Dua"}}));
    ServerSession session(data.source().location);
    QCOMPARE(session.query(QStringLiteral("SELECT version FROM diklat_schema")),
             QList<QStringList>{{QString::number(Migrations::current())}});
    // Limited to the current schema, so that indexes of the same name elsewhere in the database
    // are not counted. Both rows must end at 2: one starts with Tdnp_NIP and gains Tspp_NIP, the
    // other starts with neither.
    QCOMPARE(session.query(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                                          "indexname IN ('Tdnp_NIP', 'Tspp_NIP')")),
             QList<QStringList>{{"2"}});
}

void TestSchemaVersions::anOlderSourceIsReadAsItIs() {
    const auto owned = folderWith(todaysInit);
    TestDataFolder& data = *owned;
    DataSource source = data.source();
    // The file is writable here, unlike in the read-only test, so it is this setting alone that
    // keeps the version at 0 and makes no copy.
    source.keepsSchema = true;
    const std::unique_ptr<Connection> db = Connection::open(source);
    db->requireTables();
    QCOMPARE(db->schemaVersion(), 0);
    QCOMPARE(db->count(Schema::tspp()), 8);
    // At version 0 the stored fields must be exactly the base fields, with nothing a later version
    // added.
    QCOMPARE(db->storedFields(Schema::tdnp()), Migrations::baseFields(Schema::tdnp()));
    QCOMPARE(userVersion(data.databasePath()), 0);
    QVERIFY(backups(data).isEmpty());
}

QTEST_GUILESS_MAIN(TestSchemaVersions)
#include "tst_schemaversions.moc"
