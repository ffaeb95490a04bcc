/*
 * Checks the import of Access (Jet) files into the training database, from the whole import-mdb
 * command down to single dates and texts. The command tests run it through admin() and compare the
 * stored rows with JSON files that describe the samples. Tests of refusals and failures also check
 * that the target folder is left as it was. Samples are changed only in copies, which copyInto
 * makes and patch or cut then damages. The last tests call ImportMdb::mapColumns, JetFile and the
 * Jet conversions directly, without a command or a database.
 */
#include "AdminRun.h"
#include "Connection.h"
#include "DataError.h"
#include "FieldText.h"
#include "ImportMdb.h"
#include "JetFile.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {
using Run = AdminRun;

Run admin(Settings& settings, const QStringList& args) {
    return runAdminCommand(settings, args);
}

QString jetFile(const QString& name) {
    return QStringLiteral(DIKLAT_TESTDATA "/jet/") + name;
}

// A file that cannot be read stops the whole test program. Text that is not valid JSON gives an
// empty object instead, which then shows as a difference in the number of rows.
QJsonObject readJson(const QString& name) {
    QFile file(jetFile(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A copy of a sample that a test may change; the samples in tests/data/jet stay as they are.
QString copyInto(const QString& folder, const QString& name, const QString& as) {
    const QString path = QDir(folder).filePath(as);
    // QFile::copy does not overwrite, so a file already at that path has to go first.
    QFile::remove(path);
    if (!QFile::copy(jetFile(name), path))
        qFatal("cannot copy %s", qPrintable(name));
    // The copy takes over the permissions of the sample. If that is read-only, patch and cut could
    // not write to the copy without this line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Replaces a name wherever it occurs in the file, searched as UTF-16 code units, the form in which
// Jet 4 stores names. Both names must have the same length: "Tunit" and "Tunix" are 10 bytes each.
// With another length everything after the name would move away from the offsets the file records,
// and a shorter text would leave old bytes at the end, as the file is not truncated.
void patch(const QString& path, const QString& from, const QString& to) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const QByteArray needle(reinterpret_cast<const char*>(from.utf16()), from.size() * 2);
    const QByteArray replacement(reinterpret_cast<const char*>(to.utf16()), to.size() * 2);
    QVERIFY(bytes.contains(needle));
    bytes.replace(needle, replacement);
    // Reading left the position at the end of the file, so without this the changed bytes would be
    // appended to the old ones.
    file.seek(0);
    file.write(bytes);
}

// The size is in bytes and must be below the length of the file, since resize would lengthen a
// shorter file instead of cutting it.
void cut(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.resize(size));
}

// Hidden files are listed too, so that a temporary file left by an import shows up. Sorting by
// name gives a fixed order to compare with.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A value as TestDataFolder::rows shows it, from the value the writer of the sample put in.
QString expectedText(const FieldSchema& field, const QJsonValue& value) {
    // The null test comes first, so that a missing value of any kind shows as <NULL> and stays
    // distinct from an empty text.
    if (value.isNull())
        return QStringLiteral("<NULL>");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Dates go through the same function that gives the stored form. A time of midnight is left
    // out: 1899-06-15 stays a bare date, while a time of 13:45 gives "2004-08-01 13:45:00".
    if (field.kind == FieldKind::Date)
        return FieldText::storedDateTime(QDateTime::fromString(value.toString(), Qt::ISODate));
    return value.toString();
}

// Puts the values in the order of the schema, whatever the order of the keys in the JSON, because
// the rows from the database are compared column by column.
QStringList expectedRow(const TableSchema& table, const QJsonObject& row) {
    QStringList values;
    for (const auto& field : table.fields) {
        // A key that is absent would read as an empty text and could match an empty field
        // unnoticed, so it stops the tests instead.
        if (!row.contains(QLatin1String(field.name)))
            qFatal("sample row without %s", field.name);
        values << expectedText(field, row.value(QLatin1String(field.name)));
    }
    return values;
}

// A text value of the reader, to compare with the text it should be.
QString textOf(const JetValue& value) {
    // fromStdString takes the bytes as UTF-8, which is what the reader has to deliver whatever the
    // encoding in the file.
    return QString::fromStdString(value.text);
}

// Fixed to UTC, so that the comparisons do not depend on the time zone of the machine or on a
// change to summer time.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
} // namespace

// Tests that start from TestDataFolder data(false) begin with an empty folder, which is why an
// empty file list proves that a refused import wrote nothing.
class TestImportMdb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importsEveryValueOfTheSample();
    void importsTheLargeFile();
    void importsIntoAServerAsIntoAFile();
    void theProgramsNoticeNamesAWorkingCommand();
    void refusesSourcesWithoutTheTrainingTables_data();
    void refusesSourcesWithoutTheTrainingTables();
    void failsCleanlyOnACutFile_data();
    void failsCleanlyOnACutFile();
    void refusesAnSqliteTarget();
    void aReaderThatCannotStartChangesNothing();
    void keepsAJetTargetAsADatedBackup();
    void rejectsWrongArguments_data();
    void rejectsWrongArguments();
    void mapsColumnsByName();
    void readsTheGeneralSamples();
    void convertsJetDates_data();
    void convertsJetDates();
    void convertsEveryDayAsQtCounts();
    void decodesJet4Texts_data();
    void decodesJet4Texts();
};

void TestImportMdb::importsEveryValueOfTheSample() {
    TestDataFolder data(false);
    const Run run = admin(data.settings(), {QStringLiteral("import-mdb"), jetFile(QStringLiteral("DIKLAT-jet4.mdb"))});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The target keeps its .mdb name although it now holds SQLite, hence the check of the format
    // that follows. A journal or temporary file beside it would also fail here.
    QCOMPARE(filesIn(data.folder()), QStringList{QStringLiteral("DIKLAT.mdb")});
    QCOMPARE(TrainingDatabase::detectFormat(data.databasePath()), TrainingDatabase::FileFormat::Sqlite);

    const QJsonObject expected = readJson(QStringLiteral("DIKLAT-jet4.expected.json"));
    for (const auto* table : Schema::tables()) {
        const QJsonArray rows = expected.value(QLatin1String(table->name)).toArray();
        const QList<QStringList> actual = data.rows(QLatin1String(table->name));
        QCOMPARE(actual.size(), rows.size());
        // Rows are matched by position, so the order of the records counts as well as their
        // values.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(actual[i], expectedRow(*table, rows[i].toObject()));
        // The pattern allows one or more blanks between name and count, so the output may align
        // its columns. For Tdnp with 12 records it becomes "Tdnp +12 baris".
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("%1 +%2 baris").arg(table->name).arg(rows.size()))));
    }
    // The awkward values themselves, spelled out so that a changed sample cannot hide them.
    const QList<QStringList> participants = data.rows(QStringLiteral("Tdnp"));
    // An apostrophe would end the text early in SQL put together from strings.
    QCOMPARE(participants[1][Tdnp::NIP], QStringLiteral("A'01"));
    QCOMPARE(participants[3][Tdnp::Nama_Peserta], QStringLiteral("Ñoño Süßmann"));
    // This date lies before day zero of Jet, 1899-12-30, so it is stored as a negative number of
    // days.
    QCOMPARE(participants[3][Tdnp::Tanggal_Lahir], QStringLiteral("1899-06-15"));
    QCOMPARE(participants[0][Tdnp::Tanggal_Pelatihan], QStringLiteral("2004-08-01 13:45:00"));
    // An empty text and a missing value are different things in the source and must not be merged:
    // the first stays empty, the second becomes NULL.
    QCOMPARE(participants[2][Tdnp::Telepon], QString());
    QCOMPARE(participants[4][Tdnp::Telepon], QStringLiteral("<NULL>"));
    QCOMPARE(participants[5][Tdnp::Tanggal_Lahir], QStringLiteral("<NULL>"));
    const QList<QStringList> results = data.rows(QStringLiteral("Tspp"));
    // In this table the training date is free text, so it is taken over as typed and not turned
    // into a date.
    QCOMPARE(results[5][Tspp::Tanggal_Pelatihan], QStringLiteral("22 Mei 2006"));
    QCOMPARE(results[6][Tspp::Tanggal_Pelatihan], QString());
    QCOMPARE(results[0][Tspp::Keterangan], QStringLiteral("1"));
    QCOMPARE(results[2][Tspp::Keterangan], QStringLiteral("0"));

    // The result is a database the program opens.
    Connection::open(data.source())->requireTables();
}

void TestImportMdb::importsTheLargeFile() {
    TestDataFolder data(false);
    const Run run =
        admin(data.settings(), {QStringLiteral("import-mdb"), jetFile(QStringLiteral("DIKLAT-jet4-big.mdb"))});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The summary gives the row count of every table but the values of chosen rows only, so the
    // full count is checked and the contents by sample.
    const QJsonObject summary = readJson(QStringLiteral("DIKLAT-jet4-big.summary.json"));
    const QJsonObject counts = summary.value(QStringLiteral("row_counts")).toObject();
    const QJsonArray indexes = summary.value(QStringLiteral("sample_row_indexes_for_Tdnp_and_Tspp")).toArray();
    const QJsonObject samples = summary.value(QStringLiteral("samples")).toObject();
    for (const auto* table : Schema::tables()) {
        const QString name = QLatin1String(table->name);
        const QList<QStringList> actual = data.rows(name);
        QCOMPARE(actual.size(), counts.value(name).toInt());
        const QJsonArray rows = samples.value(name).toArray();
        // For Tdnp and Tspp the samples are spread over the table, and sample i is the row at
        // indexes[i]. For the other two tables sample i is simply row i.
        const bool indexed = name == QLatin1String("Tdnp") || name == QLatin1String("Tspp");
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int at = indexed ? indexes[i].toInt() : int(i);
            QCOMPARE(actual[at], expectedRow(*table, rows[i].toObject()));
        }
    }
    // The lookup indexes, made once over the loaded records, are there and sound.
    SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadOnly);
    for (const Schema::IndexSchema& index : Schema::indexes()) {
        // The statement yields a row only if an index of that name exists, so a true result from
        // step is the whole check.
        SqliteStatement found(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1");
        found.bindText(1, QByteArray(index.name));
        QVERIFY2(found.step(), index.name);
    }
    // SQLite answers with the single row "ok" when the file is sound, and with descriptions of the
    // damage otherwise.
    SqliteStatement check(db, "PRAGMA integrity_check");
    QVERIFY(check.step());
    QCOMPARE(check.text(0), std::string_view("ok"));
}

// The import into a file serves as the reference. Both targets take the same source, so each table
// must read back the same from the server as from the file.
void TestImportMdb::importsIntoAServerAsIntoAFile() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder file(false);
    TestDataFolder server(false, DataSource::Engine::Postgresql);
    const QString source = jetFile(QStringLiteral("DIKLAT-jet4.mdb"));
    const Run intoFile = admin(file.settings(), {QStringLiteral("import-mdb"), source});
    QVERIFY2(intoFile.code == 0, qPrintable(intoFile.err));
    const Run intoServer = admin(server.settings(), {QStringLiteral("import-mdb"), source});
    QVERIFY2(intoServer.code == 0, qPrintable(intoServer.err));
    for (const auto* table : Schema::tables())
        QCOMPARE(server.rows(QLatin1String(table->name)), file.rows(QLatin1String(table->name)));
    // Once is all: the tables now hold records, and a second import leaves them as they are.
    const Run again = admin(server.settings(), {QStringLiteral("import-mdb"), source});
    // Refusing is checked by exit code and message, and the count shows that the participants were
    // not added a second time.
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("sudah berisi")), qPrintable(again.err));
    QCOMPARE(server.count(QStringLiteral("Tdnp")), file.count(QStringLiteral("Tdnp")));
}

void TestImportMdb::theProgramsNoticeNamesAWorkingCommand() {
    TestDataFolder data(false);
    // The Jet file stands where the program expects its own database, as it does for an office
    // that still has the old file.
    copyInto(data.folder(), QStringLiteral("DIKLAT-jet4.mdb"), QStringLiteral("DIKLAT.mdb"));
    QString notice;
    try {
        Connection::open(data.source())->requireTable(Schema::tdnp());
        QFAIL("a Jet file opened");
    } catch (const DataError& error) {
        QCOMPARE(error.kind(), DataError::Kind::JetFile);
        notice = error.text();
    }
    // The command and the quoted path are cut out of the message and run exactly as printed. If
    // the command is renamed or the path is wrong in the notice, this test fails, even though the
    // import itself still works.
    const QRegularExpressionMatch command =
        QRegularExpression(QStringLiteral("diklat-admin (\\S+) \"([^\"]+)\"")).match(notice);
    QVERIFY2(command.hasMatch(), qPrintable(notice));
    const Run run = admin(data.settings(), {command.captured(1), command.captured(2)});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // The sample holds 12 participants, so the command from the notice has really imported the
    // file.
    QCOMPARE(data.count(QStringLiteral("Tdnp")), 12);
}

void TestImportMdb::refusesSourcesWithoutTheTrainingTables_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("from"); // a name changed in a copy, to leave out one table or field
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("named");
    const QStringList allFour{QStringLiteral("Tdnp"), QStringLiteral("Tspp"), QStringLiteral("Tmateri"),
                              QStringLiteral("Tunit")};
    // The two general samples are sound Jet files with other tables, so the error has to name all
    // four that are missing.
    QTest::newRow("Jet 3 sample") << QStringLiteral("testV1997.mdb") << QString() << QString() << allFour;
    QTest::newRow("Jet 4 sample") << QStringLiteral("test2V2000.mdb") << QString() << QString() << allFour;
    // Changing one letter makes the table unknown while the file stays readable.
    QTest::newRow("one table missing") << QStringLiteral("DIKLAT-jet4.mdb") << QStringLiteral("Tunit")
                                       << QStringLiteral("Tunix") << QStringList{QStringLiteral("tabel Tunit")};
    // The message must name the field and also its table, so that the user can find it in Access.
    QTest::newRow("one field missing") << QStringLiteral("DIKLAT-jet4.mdb") << QStringLiteral("Keterangan")
                                       << QStringLiteral("Keterangam")
                                       << QStringList{QStringLiteral("field Keterangan"), QStringLiteral("Tspp")};
}

void TestImportMdb::refusesSourcesWithoutTheTrainingTables() {
    QFETCH(QString, sample);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, named);
    TestDataFolder data(false);
    // The source lies in a folder of its own. In the data folder it would itself appear in the
    // list that has to be empty at the end.
    QTemporaryDir sources;
    const QString source = copyInto(sources.path(), sample, sample);
    // Rows with no name to change use the sample as it is.
    if (!from.isEmpty())
        patch(source, from, to);
    const Run run = admin(data.settings(), {QStringLiteral("import-mdb"), source});
    QCOMPARE(run.code, 1);
    for (const QString& text : named)
        QVERIFY2(run.err.contains(text), qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("Tidak ada berkas yang diubah")));
    QCOMPARE(filesIn(data.folder()), QStringList());
}

void TestImportMdb::failsCleanlyOnACutFile_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("jetTarget");
    // Pages of 4096 bytes: the catalog, the table definitions, then the records.
    QTest::newRow("inside the catalog") << qint64(8 * 4096) << false;
    QTest::newRow("before a table definition") << qint64(20 * 4096) << false;
    QTest::newRow("before the participants") << qint64(36 * 4096) << false;
    // This row has a Jet file as target too. It checks that the target is neither replaced nor
    // moved to a backup when reading fails after part of the file could be read.
    QTest::newRow("before the results") << qint64(42 * 4096) << true;
    // The size is 173032 bytes: 42 whole pages and 1000 bytes of the next, so the file ends in the
    // middle of a page.
    QTest::newRow("inside a page") << qint64(42 * 4096 + 1000) << false;
}

void TestImportMdb::failsCleanlyOnACutFile() {
    QFETCH(qint64, size);
    QFETCH(bool, jetTarget);
    TestDataFolder data(false);
    QByteArray original;
    // The bytes of the target are kept from before the import, to compare with what is there after
    // the failure.
    if (jetTarget) {
        const QString target = copyInto(data.folder(), QStringLiteral("DIKLAT-jet4.mdb"), QStringLiteral("DIKLAT.mdb"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        original = file.readAll();
    }
    QTemporaryDir sources;
    const QString source = copyInto(sources.path(), QStringLiteral("DIKLAT-jet4.mdb"), QStringLiteral("cut.mdb"));
    cut(source, size);
    const Run run = admin(data.settings(), {QStringLiteral("import-mdb"), source});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("rusak atau terpotong")), qPrintable(run.err));
    if (jetTarget) {
        // The list would hold a second name if the target had been set aside as a backup before
        // the source was read to its end.
        QCOMPARE(filesIn(data.folder()), QStringList{QStringLiteral("DIKLAT.mdb")});
        QFile file(data.databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == original);
    } else {
        QCOMPARE(filesIn(data.folder()), QStringList());
    }
}

void TestImportMdb::refusesAnSqliteTarget() {
    // Here the folder starts with an SQLite database, and one record in Tunit is enough to show
    // whether it was touched.
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}});
    const Run run = admin(data.settings(), {QStringLiteral("import-mdb"), jetFile(QStringLiteral("DIKLAT-jet4.mdb"))});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("sudah berisi basis data SQLite")), qPrintable(run.err));
    QCOMPARE(filesIn(data.folder()), QStringList{QStringLiteral("DIKLAT.mdb")});
    // The outer parentheses are needed: the preprocessor would otherwise split the macro argument
    // at the comma inside the braces.
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"U1", "Satu"}}));
    // An import that stopped halfway would have left participants here.
    QCOMPARE(data.count(QStringLiteral("Tdnp")), 0);
}

// The source is read by diklat-admin started again; when that program cannot be started (moved
// away meanwhile), the import says so and the folder stays as it was.
void TestImportMdb::aReaderThatCannotStartChangesNothing() {
    TestDataFolder data(false);
    const QString source = copyInto(data.folder(), QStringLiteral("DIKLAT-jet4.mdb"), QStringLiteral("DIKLAT.mdb"));
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    // Closed here so that the same object can be opened again after the import, to read what is
    // then in the file.
    original.close();
    ImportMdb::Report report;
    try {
        // The path lies in a subfolder that does not exist, so the start must fail. The setting
        // belongs to the whole process and not to this test.
        ImportMdb::setReaderProgram(data.filePath(QStringLiteral("tidak-ada/diklat-admin")));
        // Source and target are given directly, without the command line, and the target is a Jet
        // file that a successful import would have replaced.
        ImportMdb::run(jetFile(QStringLiteral("DIKLAT-jet4.mdb")), source);
        QFAIL("the import went on without its reader");
    } catch (const AdminError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("tidak dapat dijalankan")) &&
                     error.text().contains(QStringLiteral("Tidak ada berkas yang diubah")),
                 qPrintable(error.text()));
    }
    // Puts the real program back, as the import tests that run after this one read their sources
    // through it.
    ImportMdb::setReaderProgram(AdminProgram::path());
    QCOMPARE(filesIn(data.folder()), QStringList{QStringLiteral("DIKLAT.mdb")});
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
}

// Imports a Jet file onto itself: the source is also the target. The old file has to be kept under
// a dated name, and the new database takes its place.
void TestImportMdb::keepsAJetTargetAsADatedBackup() {
    TestDataFolder data(false);
    const QString target = copyInto(data.folder(), QStringLiteral("DIKLAT-jet4.mdb"), QStringLiteral("DIKLAT.mdb"));
    // Another backup made within the same second keeps its name.
    const QDateTime now = QDateTime::currentDateTime();
    // The name is made from the target and the given time, so a fixed time lets the test foresee
    // it.
    const QString earlier = ImportMdb::backupPath(target, now);
    QCOMPARE(QFileInfo(earlier).fileName(),
             QStringLiteral("DIKLAT-jet-%1.mdb").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // With a file now under the first name, the same time must give a name ending in -2 and not
    // the taken one.
    QFile taken(earlier);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("older backup");
    taken.close();
    QCOMPARE(QFileInfo(ImportMdb::backupPath(target, now)).fileName(),
             QStringLiteral("DIKLAT-jet-%1-2.mdb").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));

    const Run run = admin(data.settings(), {QStringLiteral("import-mdb"), target});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(TrainingDatabase::detectFormat(target), TrainingDatabase::FileFormat::Sqlite);
    QCOMPARE(data.count(QStringLiteral("Tspp")), 8);
    const QStringList backups =
        QDir(data.folder()).entryList({QStringLiteral("DIKLAT-jet-*.mdb")}, QDir::Files, QDir::Name);
    // One is the older backup written above, the other the file that was just replaced.
    QCOMPARE(backups.size(), 2);
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("older backup"));
    QString backup;
    for (const QString& name : backups) {
        // The import uses its own clock, so the new backup may carry the same second with a number
        // or a later second. It is therefore found as the one that is not the older backup, and
        // its name is not assumed.
        if (QDir(data.folder()).filePath(name) != earlier)
            backup = QDir(data.folder()).filePath(name);
    }
    // The user has to be told where the old file went, in the path style of the platform.
    QVERIFY2(run.out.contains(QDir::toNativeSeparators(backup)), qPrintable(run.out));
    QFile kept(backup);
    QFile original(jetFile(QStringLiteral("DIKLAT-jet4.mdb")));
    QVERIFY(kept.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The backup must be the old file byte for byte, not a converted or partly read one.
    QVERIFY(kept.readAll() == original.readAll());
    // The new database and the two backups make three, so no temporary file is left.
    QCOMPARE(filesIn(data.folder()).size(), 3);
}

void TestImportMdb::rejectsWrongArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Both a missing and a second argument are answered with the usage line, which shows the
    // single source the command takes.
    QTest::newRow("no source") << QStringList{} << QStringLiteral("import-mdb SUMBER");
    QTest::newRow("two sources") << QStringList{jetFile(QStringLiteral("DIKLAT-jet4.mdb")), QStringLiteral("x")}
                                 << QStringLiteral("import-mdb SUMBER");
    QTest::newRow("missing source") << QStringList{QStringLiteral("/tidak/ada.mdb")}
                                    << QStringLiteral("tidak ditemukan");
    // This file exists but is plain text, so it gets past the test for a missing file and must be
    // refused for its contents.
    QTest::newRow("not an Access file") << QStringList{jetFile(QStringLiteral("SOURCES.md"))}
                                        << QStringLiteral("bukan basis data Access");
}

void TestImportMdb::rejectsWrongArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDataFolder data(false);
    const Run run = admin(data.settings(), QStringList{QStringLiteral("import-mdb")} + args);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(filesIn(data.folder()), QStringList());
}

void TestImportMdb::mapsColumnsByName() {
    // Source columns in another order, one name in other letter case, one column the program does not know.
    const std::vector<JetColumn> columns{{QStringLiteral("Catatan"), JetType::Memo, 0},
                                         {QStringLiteral("nama_unit"), JetType::Memo, 0},
                                         {QStringLiteral("Kode_Unit"), JetType::Text, 0}};
    QStringList warnings;
    // The result has one entry for each field of the schema, holding the position of its source
    // column. Kode_Unit is at 2 and nama_unit, matched without regard to case, at 1, which gives
    // {2, 1}. Catatan at 0 belongs to no field and is reported as a warning, not as an error.
    QCOMPARE(ImportMdb::mapColumns(Schema::tunit(), columns, warnings), (std::vector<int>{2, 1}));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("Catatan")) && warnings[0].contains(QStringLiteral("Tunit")));

    // A Yes/No verdict can only come from a Yes/No column.
    std::vector<JetColumn> results;
    // Every column is present with its right name, and dates have the date type. All others are
    // text, so the verdict column is the one whose type cannot be accepted.
    for (const auto& field : Schema::tspp().fields)
        results.push_back(
            {QLatin1String(field.name), field.kind == FieldKind::Date ? JetType::DateTime : JetType::Text, 0});
    try {
        ImportMdb::mapColumns(Schema::tspp(), results, warnings);
        QFAIL("a text verdict was accepted");
    } catch (const AdminError& error) {
        // The error has to name the field, as the user must find it in the source.
        QVERIFY2(error.text().contains(QStringLiteral("Keterangan")), qPrintable(error.text()));
    }
}

void TestImportMdb::readsTheGeneralSamples() {
    // Jet 3: numbers, a date, Yes/No and texts in the file's code page.
    {
        JetFile file(jetFile(QStringLiteral("testV1997.mdb")));
        QVERIFY(file.isJet3());
        QVERIFY(file.tableNames().contains(QStringLiteral("Table1")));
        // The table is called Table1 in the file, so finding it as table1 shows that names are
        // matched without regard to case.
        auto table = file.table(QStringLiteral("table1"));
        QVERIFY(table);
        QCOMPARE(table->columns().size(), size_t(9));
        QCOMPARE(table->columns()[6].type, JetType::DateTime);
        QCOMPARE(table->columns()[8].type, JetType::Boolean);
        std::vector<JetValue> row;
        // The same vector is passed to next for each record, so values of the first row must be
        // checked before the second is read.
        QVERIFY(table->next(row));
        QCOMPARE(textOf(row[0]), QStringLiteral("a"));
        QCOMPARE(row[6].dateTime.toQDateTime(), utc(1981, 12, 12));
        QCOMPARE(row[8].boolean, false);
        QVERIFY(table->next(row));
        QCOMPARE(textOf(row[0]), QStringLiteral("abcdefg"));
        QCOMPARE(textOf(row[1]), QStringLiteral("hijklmnop"));
        QCOMPARE(row[3].integer, 222);
        QCOMPARE(row[4].integer, 333333333);
        QCOMPARE(row[5].real, 444.555);
        QCOMPARE(row[6].dateTime.toQDateTime(), utc(1974, 9, 21));
        QCOMPARE(row[7].real, 3.5);
        QCOMPARE(row[8].boolean, true);
        // After the last record next returns false. The number read must then equal the number the
        // table declares, so a record skipped in silence would be noticed.
        QVERIFY(!table->next(row));
        QCOMPARE(table->rowsRead(), table->declaredRowCount());
    }
    // Jet 4: a memo longer than a text column holds, dates with a time of day, Yes/No both ways.
    {
        JetFile file(jetFile(QStringLiteral("test2V2000.mdb")));
        QVERIFY(!file.isJet3());
        auto table = file.table(QStringLiteral("MSP_PROJECTS"));
        QVERIFY(table);
        // Finds a column by its exact name, as the table has too many to count positions by hand.
        // An unknown name stops the test program, since there is no position to return.
        auto column = [&](const char* name) {
            for (size_t i = 0; i < table->columns().size(); ++i) {
                if (table->columns()[i].name == QLatin1String(name))
                    return i;
            }
            qFatal("no column %s", name);
        };
        std::vector<JetValue> row;
        QVERIFY(table->next(row));
        const JetValue& author = row[column("PROJ_PROP_AUTHOR")];
        QCOMPARE(table->columns()[column("PROJ_PROP_AUTHOR")].type, JetType::Memo);
        // A Jet text column holds at most 255 characters, so 348 can only come from reading the
        // memo as such.
        QCOMPARE(textOf(author).size(), 348);
        QVERIFY(textOf(author).startsWith(QStringLiteral("Jon Iles this is a a vawesrasoih")));
        QCOMPARE(textOf(row[column("PROJ_PROP_TITLE")]), QStringLiteral("Project1"));
        QCOMPARE(textOf(row[column("PROJ_OPT_CURRENCY_SYMBOL")]), QStringLiteral("£"));
        QCOMPARE(textOf(row[column("PROJ_DATA_SOURCE")]), QStringLiteral("Z:\\temp\\Project1.mpd"));
        QCOMPARE(row[column("PROJ_INFO_CURRENT_DATE")].dateTime.toQDateTime(), utc(2006, 2, 3, 8));
        QCOMPARE(row[column("PROJ_OPT_DEF_FINISH_TIME")].dateTime.toQDateTime(), utc(2006, 2, 3, 17));
        QCOMPARE(row[column("PROJ_CREATION_DATE_EX")].dateTime.toQDateTime(), utc(2006, 2, 3, 22, 11, 5));
        // A date without a value must be reported as null and not as day zero, 1899-12-30.
        QVERIFY(row[column("PROJ_INFO_STATUS_DATE")].isNull());
        QCOMPARE(row[column("PROJ_OPT_CALC_ACT_COSTS")].boolean, true);
        QCOMPARE(row[column("PROJ_IS_RES_POOL")].boolean, false);
        QCOMPARE(row[column("PROJ_OPT_MINUTES_PER_WEEK")].integer, 2400);
        QVERIFY(!table->next(row));
    }
}

void TestImportMdb::convertsJetDates_data() {
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("day zero") << 0.0 << utc(1899, 12, 30);
    QTest::newRow("noon of day zero") << 0.5 << utc(1899, 12, 30, 12);
    // The whole part counts days from 1899-12-30, and 198 days before that is 15 June 1899.
    QTest::newRow("before 1900") << -198.0 << utc(1899, 6, 15);
    // Before day zero the fraction still counts forward from midnight.
    QTest::newRow("time before day zero") << -1.25 << utc(1899, 12, 29, 6);
    // The first day Access can hold; one day less, further down, gives an invalid date.
    QTest::newRow("year 100") << -657434.0 << utc(100, 1, 1);
    // The fraction is the share of the day: 0.5729166667 of 24 hours is 13.75 hours, or 13:45.
    QTest::newRow("with a time") << 38200.5729166667 << utc(2004, 8, 1, 13, 45);
    QTest::newRow("past 4637") << 1000000.0 << utc(4637, 11, 26);
    // The fraction times 86400 is 86398.96 seconds, which rounds to 86399, or 23:59:59. Cutting
    // off the decimals would lose a second.
    QTest::newRow("last day") << 2958465.999988 << utc(9999, 12, 31, 23, 59, 59);
    // The fraction comes to 86399.9999 seconds and rounds to a full day. The carry must go into
    // the date, giving midnight of 1900-01-01 and not an hour of 24.
    QTest::newRow("rounds up to the next day") << 1.999999999 << utc(1900, 1, 1);
    QTest::newRow("after 9999") << 2958466.0 << QDateTime();
    QTest::newRow("before 100") << -657435.0 << QDateTime();
    // Not a number fails every comparison with a limit, so a range check has to be written to
    // catch it as well.
    QTest::newRow("not a number") << std::nan("") << QDateTime();
}

void TestImportMdb::convertsJetDates() {
    QFETCH(double, days);
    QFETCH(QDateTime, expected);
    QCOMPARE(Jet::dateTimeFromDays(days).toQDateTime(), expected);
}

// Every day Access can hold, counted from 1899-12-30 as Qt's calendar counts it.
void TestImportMdb::convertsEveryDayAsQtCounts() {
    const QDate dayZero(1899, 12, 30);
    // Both ends are included, which makes 3615900 days. The limits are the same as in the table of
    // single dates above.
    for (qint64 day = -657434; day <= 2958465; ++day) {
        const JetDateTime parts = Jet::dateTimeFromDays(double(day));
        const QDate date = dayZero.addDays(day);
        // A whole number of days must also give no time of day, so a rounding error in the
        // fraction would show here.
        if (parts.year != date.year() || parts.month != date.month() || parts.day != date.day() || parts.hasTimeOfDay())
            QFAIL(qPrintable(QStringLiteral("day %1: %2-%3-%4, Qt: %5")
                                 .arg(day)
                                 .arg(parts.year)
                                 .arg(parts.month)
                                 .arg(parts.day)
                                 .arg(date.toString(Qt::ISODate))));
    }
}

void TestImportMdb::decodesJet4Texts_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    // Two bytes make one character, low byte first: 14 20 is U+2014, the blank in the literal
    // being the byte 20. The length is given because the text contains zero bytes.
    QTest::newRow("UTF-16LE") << QByteArray("A\0'\0\x14 ", 6) << QStringLiteral("A'\u2014");
    // The bytes FF FE at the start mark a compressed text, in which one byte stands for one
    // character: D1 is Ñ.
    QTest::newRow("compressed") << QByteArray("\xFF\xFE\xD1o\xF1o", 6) << QStringLiteral("Ñoño");
    const char mixed[] = {'\xFF', '\xFE', 'a', 'b', '\0', '\x14', ' ', '\0', 'c'};
    // A zero byte switches between the two forms. After "ab" it starts UTF-16LE, where 14 20 is
    // the dash, and the next zero byte goes back to single bytes for "c".
    QTest::newRow("compressed, then UTF-16LE") << QByteArray(mixed, sizeof mixed) << QStringLiteral("ab\u2014c");
    QTest::newRow("empty") << QByteArray() << QString();
    // D83D and DE00 together are U+1F600, so the two units must become one character of four UTF-8
    // bytes, not two of three.
    QTest::newRow("a surrogate pair") << QByteArray("\x3D\xD8\x00\xDE", 4) << QStringLiteral("\U0001F600");
    QTest::newRow("a high surrogate alone") << QByteArray("\x00\xD8x\0", 4) << (QChar(0xD800) + QStringLiteral("x"));
    QTest::newRow("a low surrogate alone") << QByteArray("A\0\x00\xDC", 4) << (QStringLiteral("A") + QChar(0xDC00));
    QTest::newRow("a high surrogate last") << QByteArray("A\0\x00\xD8", 4) << (QStringLiteral("A") + QChar(0xD800));
    // The first high surrogate has no partner, as another high one follows it. The second one
    // pairs with the low one, so a decoder must not drop the second when it gives up the first.
    QTest::newRow("two high surrogates and a low one")
        << QByteArray("\x00\xD8\x00\xD8\x00\xDC", 6) << QString::fromUtf16(u"\xD800\xD800\xDC00");
    // The two halves of a pair either side of an empty compressed run still make one character.
    const char split[] = {'\xFF', '\xFE', '\0', '\x3D', '\xD8', '\0', '\0', '\x01', '\xDE'};
    // After D83D one zero byte opens a compressed run and the next closes it with nothing between.
    // The half must be remembered across both switches until DE01 completes it to U+1F601.
    QTest::newRow("a pair across an empty compressed run")
        << QByteArray(split, sizeof split) << QStringLiteral("\U0001F601");
    // Half a code unit cannot be decoded, so the last byte is left out and nothing is read beyond
    // the given length.
    QTest::newRow("an odd byte at the end") << QByteArray("A\0B", 3) << QStringLiteral("A");
}

void TestImportMdb::decodesJet4Texts() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    // Appended to what the text held, in the bytes Qt writes for the expected text (a lone surrogate as '?').
    std::string text = "sebelum ";
    // The text starts out filled, so a function that overwrites or clears it instead of appending
    // fails for every row, the empty one included.
    Jet::appendJet4Text(text, stored.constData(), int(stored.size()));
    QCOMPARE(QByteArray::fromStdString(text), "sebelum " + expected.toUtf8());
}

// Nothing here draws or opens a window, so the tests run with a core application and need no
// display.
QTEST_GUILESS_MAIN(TestImportMdb)
#include "tst_importmdb.moc"
