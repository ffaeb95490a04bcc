/*
 * Tests RecordSource, the cursor over one table's records, against real databases: a case
 * typically fills a fresh data folder, opens one or more sources on it, and compares what a source
 * shows with what the table then holds. The global rows of initTestCase_data run the whole class
 * once for each engine, and onServer() picks the SQL and the expectations that differ between the
 * two. Cases that starve a source of memory do so in a forked child, so the limit never touches
 * the test process itself. Cases about a read still under way either damage the file or stop the
 * server's process, and then check what works before the rest has come.
 */
#include "AddressSpaceLimit.h"
#include "DataError.h"
#include "MemoryLimit.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "SnapshotLoader.h"
#include "SqliteConnection.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// One row of Tunit for data.insert, in the table's field order: Kode_Unit, then Nama_Unit.
QVariantList unit(const QString& code, const QString& name) {
    return {code, name};
}

// The kind Other is also the answer when the open succeeds, so a row that expects a different kind
// proves at the same time that the open failed.
DataError::Kind openFailure(const DataSource& path, const TableSchema& table) {
    try {
        RecordSource source(path, table);
    } catch (const DataError& error) {
        return error.kind();
    }
    return DataError::Kind::Other;
}

// An empty text means that the source opened, which then fails the check for the words a message
// must mention.
QString openFailureText(const DataSource& path, const TableSchema& table) {
    try {
        RecordSource source(path, table);
    } catch (const DataError& error) {
        return error.text();
    }
    return {};
}
// 3,000 participants, N1 to N3000, on a file whose last page of Tdnp is damaged, as a bad disk leaves
// it: the first records read, the rest not.
void fillWithADamagedEnd(TestDataFolder& data) {
    // The recursive query counts i from 1 to 3000. printf pads each address to 200 digits, so the
    // rows hold at least 600,000 characters and spread over many pages, which puts the last page
    // far behind the first hundred records.
    data.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO \"Tdnp\" (\"NIP\", \"Nama_Peserta\", \"Alamat\") "
                             "SELECT 'N' || i, 'Nama ' || i, printf('%0200d', i) FROM n"));
    int page = 0;
    int pageSize = 0;
    {
        // The block closes this connection before the file is overwritten below without SQLite
        // knowing of it.
        SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadOnly);
        // dbstat has a row for each page of a table's tree. The records themselves lie in the leaf
        // pages, and as the table grew in one go, the highest page number belongs to its end.
        SqliteStatement last(db, "SELECT max(pageno) FROM dbstat WHERE name = 'Tdnp' AND pagetype = 'leaf'");
        QVERIFY(last.step());
        page = int(last.integer(0));
        SqliteStatement size(db, "PRAGMA page_size");
        QVERIFY(size.step());
        pageSize = int(size.integer(0));
    }
    QFile file(data.databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page 5 of a file with pages of 4096 bytes begins at byte 4 *
    // 4096 = 16384.
    QVERIFY(file.seek(qint64(page - 1) * pageSize));
    // No page of an SQLite tree begins with the byte 0xEE, so a read that reaches this page
    // reports damage instead of giving wrong records.
    QCOMPARE(file.write(QByteArray(pageSize, char(0xEE))), qint64(pageSize));
}

// Runs `work` in a child process whose address space may grow by `headroom` bytes at most, and
// returns what the child wrote, or "<died>" when it did not end by itself.
QString underMemoryLimit(rlim_t headroom, const std::function<QString()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The limit is measured in the child, on top of what it inherited from the parent. A fixed
        // figure would depend on how much the test process had mapped before the fork.
        const rlimit limit{addressSpaceInUse() + headroom, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        QByteArray answer;
        // An exception that got past this function would let the child run on as a second copy of
        // the test program, so its text is sent as the answer instead.
        try {
            answer = work().toUtf8();
        } catch (const std::bad_alloc&) {
            answer = "std::bad_alloc";
        } catch (const std::exception& error) {
            answer = error.what();
        }
        const ssize_t written = write(pipeEnds[1], answer.constData(), size_t(answer.size()));
        // Nothing of the parent's (its database connections, the test's schema) may be closed from here.
        _exit(written == answer.size() ? 0 : 1);
    }
    // The parent has to close its own copy of the write end, or the loop below would never see the
    // end of the pipe after the child is gone.
    close(pipeEnds[1]);
    QByteArray answer;
    char buffer[4096];
    // The loop ends at 0, when the child has closed its end, or at a negative result on error.
    // Reading comes before waitpid, since a child with more to say than the pipe holds would block
    // while the parent waited for it to exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    // WIFEXITED is false for a child that a signal ended, such as the abort after an exception
    // nobody caught, and that is what "<died>" stands for.
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? QString::fromUtf8(answer) : QStringLiteral("<died>");
}
} // namespace

// Every case runs on both engines: an SQLite file and, when there is a test server, PostgreSQL.
class TestRecordSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the test slots in the order they are declared here and takes the rows of a
    // case from the slot of the same name with _data added. A slot declared without its _data
    // partner runs once for each engine.
    void initTestCase_data();
    void init();
    void opensOnlyAProperTrainingDatabase_data();
    void opensOnlyAProperTrainingDatabase();
    void readsTheTableInOrderWithFirstRecordCurrent();
    void emptyTableIsBothBofAndEof();
    void movesStopOneStepPastEitherEnd();
    void findMatchesWholeValueLiterally_data();
    void findMatchesWholeValueLiterally();
    void findSearchesForwardFromTheCurrentRecord();
    void appendAddsDurablyAtTheEnd();
    void changeWritesTheRecordItNames();
    void typedKindsRoundTrip();
    void deleteLeavesPositionAndRemovesExactlyOneRecord();
    void secondSourceKeepsItsSnapshot();
    void conflictingWritesFailAndChangeNothing();
    void peersShareTheCurrentRecordAndItsLeaveGuards();
    void failedWritesLeaveNothingBehindAndTheFileAsItWas_data();
    void failedWritesLeaveNothingBehindAndTheFileAsItWas();
    void signalsTellDisplaysOfMovesAndChanges();
    void twoClerksChangeOneDatabase();
    void memoryFollowsTheRecordsNotTheLargestIdentity();
    void runningOutOfMemoryIsToldClearly();
    void aTableReadOnlyInPartKeepsItsFirstRecords_data();
    void aTableReadOnlyInPartKeepsItsFirstRecords();
    void theFirstRecordsComeAlsoWhenTheReadFailsBeforeTheyAreAskedFor();
    void findsAndWritesWhileTheRestIsReadWaitForNothing();

private:
    static DataSource::Engine engine();
    static bool onServer() { return engine() == DataSource::Engine::Postgresql; }
    // A test data folder on the case's engine.
    static std::unique_ptr<TestDataFolder> folder(bool createDatabase = true) {
        return std::make_unique<TestDataFolder>(createDatabase, engine());
    }
};

void TestRecordSource::initTestCase_data() {
    // The rows of this global table multiply with those of each case: the eleven rows of
    // findMatchesWholeValueLiterally make 22 runs. The engine travels as an int, and engine()
    // turns it back.
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}

// Works only while a case or its init() is running, because QFETCH_GLOBAL reads the global row of
// the current run.
DataSource::Engine TestRecordSource::engine() {
    QFETCH_GLOBAL(int, engine);
    return DataSource::Engine(engine);
}

void TestRecordSource::init() {
    // Qt Test calls init() before each row of each case, so the need for a server is settled
    // before a case makes its folder.
    DIKLAT_NEED_SERVER_FOR(onServer());
}

void TestRecordSource::opensOnlyAProperTrainingDatabase_data() {
    // The setup names the branch that spoils the database, and mentions is a piece the message
    // must contain. Rows marked ofTheFile describe faults that only a database file can have and
    // are skipped on the server.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<bool>("ofTheFile");
    QTest::newRow("missing folder") << "nofolder" << int(DataError::Kind::Missing) << "Folder data" << true;
    QTest::newRow("missing file") << "nofile" << int(DataError::Kind::Missing) << "DIKLAT.mdb" << true;
    // The message says which command makes what is missing.
    QTest::newRow("missing folder: the command")
        << "nofolder" << int(DataError::Kind::Missing) << "diklat-admin init" << true;
    QTest::newRow("missing file: the commands") << "nofile" << int(DataError::Kind::Missing)
                                                << "diklat-admin init, atau pindahkan data program lama dengan "
                                                   "diklat-admin import-mdb"
                                                << true;
    QTest::newRow("text file") << "text" << int(DataError::Kind::NotSqlite) << "bukan basis data SQLite" << true;
    QTest::newRow("jet file") << "jet" << int(DataError::Kind::JetFile) << "diklat-admin import-mdb" << true;
    QTest::newRow("missing table") << "droptable" << int(DataError::Kind::BadSchema) << "Tabel Tunit tidak ada"
                                   << false;
    // The table has the right field names in the wrong order, and that alone must be refused. The
    // message lists the order it found.
    QTest::newRow("fields out of order") << "reorder" << int(DataError::Kind::BadSchema) << "Nama_Unit, Kode_Unit"
                                         << false;
}

void TestRecordSource::opensOnlyAProperTrainingDatabase() {
    QFETCH(QString, setup);
    QFETCH(int, kind);
    QFETCH(QString, mentions);
    QFETCH(bool, ofTheFile);
    if (ofTheFile && onServer())
        QSKIP("a fault of the SQLite file");
    // These three setups need the place of the database file empty: one wants the file missing,
    // and the other two put a file of their own there. QFile::copy fails when its target exists.
    const auto owned =
        folder(setup != QLatin1String("nofile") && setup != QLatin1String("text") && setup != QLatin1String("jet"));
    TestDataFolder& data = *owned;
    DataSource source = data.source();
    if (setup == QLatin1String("nofolder")) {
        // The subfolder is never made, so the folder is missing and not just the file in it.
        source.location = data.folder() + QStringLiteral("tidak-ada/DIKLAT.mdb");
    } else if (setup == QLatin1String("text")) {
        QFile file(source.location);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Ini bukan basis data, hanya teks biasa.\n");
    } else if (setup == QLatin1String("jet")) {
        QVERIFY(QFile::copy(QStringLiteral(DIKLAT_TESTDATA "/jet/DIKLAT-jet4.mdb"), source.location));
    } else if (setup == QLatin1String("droptable")) {
        data.exec(QStringLiteral("DROP TABLE \"Tunit\""));
    } else if (setup == QLatin1String("reorder")) {
        data.exec(QStringLiteral("DROP TABLE \"Tunit\""));
        // The server's table gets a record_id column besides the two fields. The SQLite table
        // needs none, because its rows have a rowid.
        data.exec(onServer() ? QStringLiteral("CREATE TABLE \"Tunit\" (\"Nama_Unit\" text, \"Kode_Unit\" text, "
                                              "record_id bigint GENERATED ALWAYS AS IDENTITY)")
                             : QStringLiteral("CREATE TABLE \"Tunit\" (\"Nama_Unit\" TEXT, \"Kode_Unit\" TEXT)"));
    }
    // The open is tried twice, here for its kind and below for its text, so a refused open must
    // fail the same way again.
    QCOMPARE(int(openFailure(source, Schema::tunit())), kind);
    const QString text = openFailureText(source, Schema::tunit());
    QVERIFY2(text.contains(mentions), qPrintable(text));
    // The message about a missing folder speaks of the folder, so it alone is not asked to name
    // the database.
    if (setup != QLatin1String("nofolder"))
        QVERIFY2(text.contains(onServer() ? QStringLiteral("server postgresql://") : QStringLiteral("DIKLAT.mdb")),
                 qPrintable(text));
    // The program never makes the file it could not open.
    if (setup == QLatin1String("nofile"))
        QVERIFY(!QFile::exists(source.location));
}

void TestRecordSource::readsTheTableInOrderWithFirstRecordCurrent() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // The codes are deliberately not in sorted order. Sorted by code, the first record would be
    // U01 and the last one Umum, while the checks below want U03 first and SDM last, the order of
    // entry.
    data.insert(QStringLiteral("Tunit"), {unit("U03", "Umum"), unit("U01", "Keuangan"), unit("U02", "SDM")});
    RecordSource source(data.source(), Schema::tunit());
    QCOMPARE(source.recordCount(), 3);
    QVERIFY(!source.bof() && !source.eof());
    QCOMPARE(source.currentRow(), 0);
    QCOMPARE(source.text(Tunit::Kode_Unit), QStringLiteral("U03"));
    source.moveLast();
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("SDM"));
}

void TestRecordSource::emptyTableIsBothBofAndEof() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    RecordSource source(data.source(), Schema::tdnp());
    QCOMPARE(source.recordCount(), 0);
    QVERIFY(source.bof() && source.eof());
    // Moves on an empty table do nothing and throw nothing, and the source stays at both ends at
    // once.
    source.moveFirst();
    source.moveLast();
    source.moveNext();
    source.movePrevious();
    QVERIFY(source.bof() && source.eof());
    // A find for the empty text has no record to match here, and text() without a current record
    // gives an empty text instead of failing.
    QVERIFY(!source.find(Tdnp::NIP, QString()));
    QVERIFY(source.eof());
    QCOMPARE(source.text(Tdnp::NIP), QString());
}

void TestRecordSource::movesStopOneStepPastEitherEnd() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource source(data.source(), Schema::tunit());
    // From A, one step back leaves no current record, and a second step back changes nothing. That
    // is why a single moveNext returns to A: if the steps were counted, it would still stand
    // before the first record. The same holds past B at the other end.
    source.movePrevious();
    QVERIFY(source.bof() && !source.eof() && !source.hasCurrent());
    source.movePrevious();
    QVERIFY(source.bof());
    source.moveNext();
    QCOMPARE(source.text(0), QStringLiteral("A"));
    source.moveNext();
    source.moveNext();
    QVERIFY(source.eof() && !source.bof());
    source.moveNext();
    QVERIFY(source.eof());
    source.movePrevious();
    QCOMPARE(source.text(0), QStringLiteral("B"));
}

void TestRecordSource::findMatchesWholeValueLiterally_data() {
    // The row is the expected currentRow, counted from 0. With -1 nothing may match, and the
    // source must end at eof.
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("row");
    QTest::newRow("plain") << "10234" << 0;
    QTest::newRow("quote") << "A'01" << 1;
    QTest::newRow("double quote and backslash") << "B\"\\1" << 2;
    // As a pattern, "1%" would match 10234 in row 0 first. Taken literally, it matches only the
    // record in row 3.
    QTest::newRow("percent is no wildcard") << "1%" << 3;
    QTest::newRow("percent alone") << "%" << -1;
    QTest::newRow("non-ASCII") << QStringLiteral("Ñoño") << 4;
    // Row 5 holds NULL and row 6 the empty text, so the search has to pass over row 5 and stop at
    // row 6.
    QTest::newRow("empty text is not NULL") << "" << 6;
    QTest::newRow("first characters only") << "1023" << -1;
    QTest::newRow("letter case counts") << QStringLiteral("ñoño") << -1;
    QTest::newRow("trailing blank counts") << "10234 " << -1;
    QTest::newRow("sql text") << "' OR '1'='1" << -1;
}

void TestRecordSource::findMatchesWholeValueLiterally() {
    QFETCH(QString, wanted);
    QFETCH(int, row);
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("10234", "a"),
                                          unit("A'01", "b"),
                                          unit("B\"\\1", "c"),
                                          unit("1%", "d"),
                                          unit(QStringLiteral("Ñoño"), "e"),
                                          {QVariant(), "null"},
                                          unit("", "f")});
    RecordSource source(data.source(), Schema::tunit());
    source.moveFirst();
    // Here find takes the field by its name, where other cases pass its number. Both forms search
    // the same way.
    const bool found = source.find(QStringLiteral("Kode_Unit"), wanted);
    QCOMPARE(found, row >= 0);
    if (row >= 0) {
        QCOMPARE(source.currentRow(), row);
    } else {
        // A search without a match gives up the record it started from: the source stands at eof,
        // and a caller who wants the old place back has to move there.
        QVERIFY(source.eof());
    }
}

void TestRecordSource::findSearchesForwardFromTheCurrentRecord() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("X", "first"), unit("Y", "middle"), unit("X", "second")});
    RecordSource source(data.source(), Schema::tunit());
    // The cursor now stands on Y in row 1, so the X in row 0 lies behind it and the search has to
    // reach the one in row 2.
    source.moveNext();
    QVERIFY(source.find(Tunit::Kode_Unit, QStringLiteral("X")));
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("second"));
    // The search begins with the current record itself, so the same find again stays on row 2. A
    // caller looking for the next match has to move one record on first.
    QVERIFY(source.find(Tunit::Kode_Unit, QStringLiteral("X")));
    QCOMPARE(source.currentRow(), 2);
    // Tunit has no field called Nama. An unknown field is an error and not a search without a
    // result.
    QVERIFY_THROWS_EXCEPTION(DataError, source.find(QStringLiteral("Nama"), QStringLiteral("X")));
}

void TestRecordSource::appendAddsDurablyAtTheEnd() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("U01", "Keuangan")});
    {
        // The block ends the source before the rows are read back, so what is compared has reached
        // the database and is not just held in memory.
        RecordSource source(data.source(), Schema::tunit());
        // The code keeps its apostrophe and its trailing blank. The name is given as a null
        // QString, which still counts as a field that was set, so it is stored as the empty text.
        appendRecord(source, {{Tunit::Kode_Unit, QStringLiteral("U'9 ")}, {Tunit::Nama_Unit, QString()}});
        QCOMPARE(source.recordCount(), 2);
        QCOMPARE(source.currentRow(), 1);
        QCOMPARE(source.text(Tunit::Kode_Unit), QStringLiteral("U'9 "));
        // A field never set stays NULL; one set to the empty text stores the empty text.
        appendRecord(source, {{Tunit::Kode_Unit, QStringLiteral("U10")}});
    }
    const auto rows = data.rows(QStringLiteral("Tunit"));
    QCOMPARE(rows.size(), 3);
    // rows() shows NULL as "<NULL>", which tells it apart from the empty text in this row.
    QCOMPARE(rows[1], (QStringList{"U'9 ", ""}));
    QCOMPARE(rows[2], (QStringList{"U10", "<NULL>"}));
}

void TestRecordSource::changeWritesTheRecordItNames() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // Both records have the code U01, so only their identity can tell them apart. A change that
    // searched by the code would hit the first one too.
    data.insert(QStringLiteral("Tunit"), {unit("U01", "Keuangan"), unit("U01", "Kembar")});
    RecordSource source(data.source(), Schema::tunit());
    source.moveLast();
    changeCurrent(source, {{Tunit::Nama_Unit, QStringLiteral("100% \"baru\"")}});
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("100% \"baru\""));
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"U01", "Keuangan"}, {"U01", "100% \"baru\""}}));
    // A change goes to the record of the identity it names, wherever the cursor stands.
    const RecordId last = source.currentId();
    source.moveFirst();
    // These are the values of the second record, the name changed above among them. Only the code
    // is replaced, and the name must come through the second write unharmed.
    RecordValues again = source.records().values(1);
    again.setText(Tunit::Kode_Unit, QStringLiteral("U02"));
    source.change(last, again);
    QCOMPARE(source.currentRow(), 0);
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("Keuangan"));
    QCOMPARE(data.rows(QStringLiteral("Tunit"))[1], (QStringList{"U02", "100% \"baru\""}));
}

void TestRecordSource::typedKindsRoundTrip() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    {
        RecordSource results(data.source(), Schema::tspp());
        RecordValues passed(Schema::tspp());
        passed.setText(Tspp::NIP, QStringLiteral("10234"));
        // In Tspp this field is text, not a date, so it must come back exactly as typed, blanks
        // included.
        passed.setText(Tspp::Tanggal_Pelatihan, QStringLiteral(" 01/08/2004 13:45 "));
        passed.setDate(Tspp::Selesai_Pelatihan, QDate(1899, 6, 15));
        passed.setBoolean(Tspp::Keterangan, true);
        results.append(passed);
        // This record sets nothing but the boolean. It shows that false is stored as a value of
        // its own, "0", while the date that was never set stays NULL.
        RecordValues failed(Schema::tspp());
        failed.setBoolean(Tspp::Keterangan, false);
        results.append(failed);
    }
    const auto stored = data.rows(QStringLiteral("Tspp"));
    // mid(4) drops the first four of the seven fields and leaves the text date, the real date and
    // the boolean. mid(5) drops the text date as well.
    QCOMPARE(stored[0].mid(4), (QStringList{" 01/08/2004 13:45 ", "1899-06-15", "1"}));
    QCOMPARE(stored[1].mid(5), (QStringList{"<NULL>", "0"}));
    // Each engine stores a kind in its own way, which its own date arithmetic reads.
    if (onServer()) {
        ServerSession server(data.source().location);
        // Adding an interval works on a date column but not on a text one, so the sum proves the
        // type: 15 June plus one day is 16 June 1899.
        const auto types = server.query(QStringLiteral("SELECT pg_typeof(\"Keterangan\")::text, "
                                                       "(\"Selesai_Pelatihan\" + interval '1 day')::date::text, "
                                                       "pg_typeof(\"Tanggal_Pelatihan\")::text FROM \"Tspp\""));
        QCOMPARE(types[0], (QStringList{"boolean", "1899-06-16", "text"}));
    } else {
        SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadOnly);
        SqliteStatement types(db, "SELECT typeof(Keterangan), date(Selesai_Pelatihan, '+1 day') FROM Tspp");
        QVERIFY(types.step());
        QCOMPARE(types.qtext(0), QStringLiteral("integer"));
        // SQLite's own date functions read the stored form.
        QCOMPARE(types.qtext(1), QStringLiteral("1899-06-16"));
    }

    // A new source has to read the values from the database, so this checks the way back from the
    // stored form and not what append left in memory.
    RecordSource reread(data.source(), Schema::tspp());
    QCOMPARE(reread.text(Tspp::Tanggal_Pelatihan), QStringLiteral(" 01/08/2004 13:45 "));
    QCOMPARE(reread.date(Tspp::Selesai_Pelatihan), QDate(1899, 6, 15));
    QVERIFY(reread.boolean(Tspp::Keterangan));
    reread.moveNext();
    QVERIFY(!reread.boolean(Tspp::Keterangan));
    QVERIFY(reread.isNull(Tspp::Selesai_Pelatihan));
    // A NULL date is told by an invalid QDate, so no real date stands for it.
    QVERIFY(!reread.date(Tspp::Selesai_Pelatihan).isValid());

    // The field has the same name as the one in Tspp, but in Tdnp it is a date with a time. The
    // row is written with plain SQL, so the source has to read a stored form it did not write
    // itself.
    data.exec(
        QStringLiteral("INSERT INTO \"Tdnp\" (\"NIP\", \"Tanggal_Pelatihan\") VALUES ('1', '2004-08-01 13:45:00')"));
    RecordSource participants(data.source(), Schema::tdnp());
    QCOMPARE(participants.dateTime(Tdnp::Tanggal_Pelatihan), QDateTime(QDate(2004, 8, 1), QTime(13, 45)));
}

void TestRecordSource::deleteLeavesPositionAndRemovesExactlyOneRecord() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2"), unit("C", "3")});
    RecordSource source(data.source(), Schema::tunit());
    source.moveNext();
    // After a delete the cursor stands in the gap the record left: nothing is current, yet it is
    // at neither end. The next move goes to the neighbour on that side, so from the gap of B
    // moveNext reaches C and does not skip it.
    source.deleteCurrent();
    QCOMPARE(source.recordCount(), 2);
    QVERIFY(!source.hasCurrent() && !source.bof() && !source.eof());
    QCOMPARE(source.text(0), QString());
    // A second delete before a move has nothing to delete.
    QVERIFY_THROWS_EXCEPTION(DataError, source.deleteCurrent());
    source.moveNext();
    QCOMPARE(source.text(0), QStringLiteral("C"));
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"A", "1"}, {"C", "3"}}));
    source.deleteCurrent();
    source.movePrevious();
    QCOMPARE(source.text(0), QStringLiteral("A"));
    // A is the last record left. Deleting it makes the table empty, so bof and eof hold at once,
    // without a move.
    source.deleteCurrent();
    QCOMPARE(source.recordCount(), 0);
    QVERIFY(source.bof() && source.eof());
    QCOMPARE(data.count(QStringLiteral("Tunit")), 0);
}

void TestRecordSource::secondSourceKeepsItsSnapshot() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1")});
    RecordSource browse(data.source(), Schema::tunit());
    RecordSource dialog(data.source(), Schema::tunit());
    // The two sources have each read the table for themselves. The new record goes into the
    // database and into dialog, but browse keeps showing what it read until a new source is
    // opened.
    appendRecord(dialog, {{0, QStringLiteral("B")}});
    QCOMPARE(browse.recordCount(), 1);
    QVERIFY(!browse.find(0, QStringLiteral("B")));
    RecordSource reopened(data.source(), Schema::tunit());
    QCOMPARE(reopened.recordCount(), 2);
}

void TestRecordSource::conflictingWritesFailAndChangeNothing() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource first(data.source(), Schema::tunit());
    RecordSource second(data.source(), Schema::tunit());

    // The second source writes first, which makes the copy that the first one holds stale. The
    // first one's change must then fail as a Conflict.
    changeCurrent(second, {{1, QStringLiteral("diubah kedua")}});
    try {
        changeCurrent(first, {{1, QStringLiteral("diubah pertama")}});
        QFAIL("a stale update was written");
    } catch (const DataError& error) {
        QCOMPARE(error.kind(), DataError::Kind::Conflict);
    }
    // Nothing of the refused change stays, and the record is read afresh.
    QCOMPARE(first.text(1), QStringLiteral("diubah kedua"));

    // Another program deletes the second record; the first source still shows it and may not change it.
    data.exec(QStringLiteral("DELETE FROM \"Tunit\" WHERE \"Kode_Unit\" = 'B'"));
    first.moveLast();
    QVERIFY_THROWS_EXCEPTION(DataError, changeCurrent(first, {{1, QStringLiteral("hilang")}}));
    QVERIFY(!first.hasCurrent());
    // The failed change also takes the vanished record out of the source, so its count goes from 2
    // to 1 and nothing is current.
    QCOMPARE(first.recordCount(), 1);
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"A", "diubah kedua"}}));
}

void TestRecordSource::peersShareTheCurrentRecordAndItsLeaveGuards() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2"), unit("C", "3")});
    RecordSource dialogs(data.source(), Schema::tunit());
    // peerOf hands over a new source that the caller owns. It is declared after dialogs and is
    // therefore destroyed before it.
    std::unique_ptr<RecordSource> browse(RecordSource::peerOf(dialogs));
    QSignalSpy browseMoved(browse.get(), &RecordSource::currentChanged);
    // What the browse window's boxes hold goes into the record before either cursor leaves it.
    bool refuse = false;
    // The guard is set on browse but also runs when dialogs moves, and it runs while the old
    // record is still current, which is why it can write to it. It writes in row 0 only, so the
    // later moves change nothing. It holds refuse by reference, so the case can switch the refusal
    // on and off.
    browse->setLeaveGuard([&] {
        if (refuse)
            throw DataError(DataError::Kind::Locked, QStringLiteral("dipakai"));
        if (browse->currentRow() == 0)
            changeCurrent(*browse, {{1, QStringLiteral("diketik")}});
    });
    // This one move runs the guard, which writes "diketik" into A, and then takes both cursors to
    // row 1.
    dialogs.moveNext();
    QCOMPARE(data.rows(QStringLiteral("Tunit"))[0], (QStringList{"A", "diketik"}));
    QCOMPARE(browse->currentRow(), 1);
    QCOMPARE(browseMoved.takeLast().at(0).toInt(), 1);
    // A guard that refuses keeps both where they are.
    refuse = true;
    // C exists in row 2 and would be found, so nothing but the guard's exception keeps the cursors
    // on row 1.
    QVERIFY_THROWS_EXCEPTION(DataError, dialogs.find(0, QStringLiteral("C")));
    QCOMPARE(dialogs.currentRow(), 1);
    QCOMPARE(browse->currentRow(), 1);
    refuse = false;
    // A record added or deleted through one is current, or gone, in the other.
    appendRecord(dialogs, {{0, QStringLiteral("D")}});
    // A, B and C take rows 0 to 2, so D lands in row 3.
    QCOMPARE(browse->currentRow(), 3);
    QCOMPARE(browse->text(0), QStringLiteral("D"));
    browse->deleteCurrent();
    QVERIFY(!dialogs.hasCurrent() && !browse->hasCurrent());
    // currentChanged sends -1 when no record is current, here because the current one was deleted.
    QCOMPARE(browseMoved.takeLast().at(0).toInt(), -1);
    dialogs.movePrevious();
    QCOMPARE(browse->text(0), QStringLiteral("C"));
    // A cursor of its own over the same table keeps its own place.
    RecordSource other(dialogs.sharedRecords());
    QCOMPARE(other.currentRow(), 0);
    QVERIFY(!other.isPeerOf(dialogs) && browse->isPeerOf(dialogs));
}

void TestRecordSource::failedWritesLeaveNothingBehindAndTheFileAsItWas_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::newRow("locked by another program") << "locked" << int(DataError::Kind::Locked);
    QTest::newRow("disk full") << "full" << int(DataError::Kind::DiskFull);
    QTest::newRow("read-only") << "readonly" << int(DataError::Kind::ReadOnly);
}

// Makes a connection of the SQLite engine refuse writes, as a full disk or a read-only file does.
class SqliteConnectionFaults {
public:
    static void run(SqliteConnection& connection, const char* pragma) { connection.exec(pragma); }
};

namespace {
// A record source whose own connection refuses writes as `fault` says; a lock is held from outside.
std::unique_ptr<RecordSource> refusingSource(TestDataFolder& data, const QString& fault) {
    // For a lock the source is an ordinary one. The caller takes the lock after the source has
    // opened and read.
    if (fault == QLatin1String("locked"))
        return std::make_unique<RecordSource>(data.source(), Schema::tdnp());
    // The option makes each transaction of this session read-only, while other sessions can still
    // write. The "full" fault does not get here on the server, because the case skips it before.
    if (data.onServer())
        return std::make_unique<RecordSource>(data.source(QStringLiteral("-c default_transaction_read_only=on")),
                                              Schema::tdnp());
    auto connection = std::make_unique<SqliteConnection>(data.source());
    // The file may not grow by a single page: the count cannot go below the pages it has.
    SqliteConnectionFaults::run(*connection,
                                fault == QLatin1String("full") ? "PRAGMA max_page_count = 1" : "PRAGMA query_only = 1");
    return std::make_unique<RecordSource>(std::move(connection), Schema::tdnp());
}
} // namespace

void TestRecordSource::failedWritesLeaveNothingBehindAndTheFileAsItWas() {
    QFETCH(QString, fault);
    QFETCH(int, kind);
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tdnp"), {{"10001", "P1", "Nama", "", QVariant(), QVariant(), "", "", "", "", ""}});
    if (fault == QLatin1String("full") && onServer())
        QSKIP("a server's disk cannot be filled from here");
    const std::unique_ptr<RecordSource> refusing = refusingSource(data, fault);
    RecordSource& source = *refusing;
    if (fault == QLatin1String("locked"))
        data.holdWriteLock();
    const QList<QStringList> before = data.rows(QStringLiteral("Tdnp"));
    // The delete has to stay last in this list: the loop below knows it by its address,
    // writes.end() - 1, when it leaves it out for a full disk. The addresses of 20,000 characters
    // need new pages, so the append and the change run into the limit of a file that may not grow.
    const std::initializer_list<std::function<void()>> writes = {
        [&] {
            appendRecord(source,
                         {{Tdnp::NIP, QStringLiteral("10002")}, {Tdnp::Alamat, QString(20000, QLatin1Char('x'))}});
        },
        [&] {
            changeCurrent(source, {{Tdnp::Alamat, QString(20000, QLatin1Char('y'))}});
        },
        [&] { source.deleteCurrent(); }};
    for (const auto& write : writes) {
        // A delete takes no room of its own: a full disk lets it through.
        if (fault == QLatin1String("full") && &write == writes.end() - 1)
            continue;
        try {
            write();
            QFAIL("the write did not fail");
        } catch (const DataError& error) {
            QCOMPARE(int(error.kind()), kind);
            QVERIFY2(error.text().contains(onServer() ? QStringLiteral("server postgresql://")
                                                      : QStringLiteral("DIKLAT.mdb")),
                     qPrintable(error.text()));
            // A server that takes no writes at all is not a missing right of this user.
            if (onServer() && fault == QLatin1String("readonly"))
                QVERIFY2(error.text().contains(QStringLiteral("hanya menerima pembacaan")) &&
                             !error.text().contains(QStringLiteral("tidak berhak")),
                         qPrintable(error.text()));
        }
        // Nothing of it stays: the table holds what it held, and the record is current as it was.
        QCOMPARE(source.recordCount(), 1);
        QCOMPARE(source.currentRow(), 0);
        QCOMPARE(source.text(Tdnp::Alamat), QString());
        QCOMPARE(source.text(Tdnp::NIP), QStringLiteral("10001"));
    }
    data.releaseWriteLock();
    // Once the database takes writes again, nothing refused is written behind the clerk's back.
    source.moveLast();
    // Leaving the record and coming back gives a source that had kept a refused write the chance
    // to send it. The table must still equal what was read before the writes.
    source.moveFirst();
    QCOMPARE(data.rows(QStringLiteral("Tdnp")), before);
    if (fault == QLatin1String("locked")) {
        // Only the lock ends during the case. The other two faults belong to the source's own
        // connection and last as long as it does, so no write is tried with them.
        appendRecord(source, {{Tdnp::NIP, QStringLiteral("10002")}});
        QCOMPARE(data.count(QStringLiteral("Tdnp")), 2);
    }
    if (!onServer()) {
        SqliteDatabase other(data.databasePath(), SqliteDatabase::Mode::ReadOnly);
        // integrity_check answers with the single row "ok" for a consistent file and with
        // descriptions of the faults otherwise, so the first row is enough.
        SqliteStatement check(other, "PRAGMA integrity_check");
        QVERIFY(check.step());
        QCOMPARE(check.qtext(0), QStringLiteral("ok"));
    }
}

void TestRecordSource::signalsTellDisplaysOfMovesAndChanges() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource source(data.source(), Schema::tunit());
    // The spies keep the arguments of each signal, and taking an entry removes it. For
    // currentChanged only the newest entry is looked at, so earlier ones from the same step do not
    // matter.
    QSignalSpy current(&source, &RecordSource::currentChanged);
    QSignalSpy appended(&source, &RecordSource::recordAppended);
    QSignalSpy changed(&source, &RecordSource::recordChanged);
    QSignalSpy removed(&source, &RecordSource::recordRemoved);
    source.moveTo(1);
    QCOMPARE(current.takeLast().at(0).toInt(), 1);
    changeCurrent(source, {{1, QStringLiteral("x")}});
    QCOMPARE(changed.takeFirst().at(0).toInt(), 1);
    // A record without any field set is still a record: it is appended in row 2 and becomes
    // current.
    appendRecord(source, {});
    QCOMPARE(appended.takeFirst().at(0).toInt(), 2);
    QCOMPARE(current.takeLast().at(0).toInt(), 2);
    source.deleteCurrent();
    // The signal names the row the record had before it went, 2, while currentChanged sends -1
    // because nothing follows as current.
    QCOMPARE(removed.takeFirst().at(0).toInt(), 2);
    QCOMPARE(current.takeLast().at(0).toInt(), -1);
}

void TestRecordSource::twoClerksChangeOneDatabase() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // The records differ in what a change must leave alone: the second has a NULL where the first
    // has a date, and its other date carries no time.
    data.insert(QStringLiteral("Tdnp"),
                {{"10001", "P1", "Ani", "Bandung", "1980-02-03", "2004-09-01 08:30:00", "Jl. A", "1", "S1", "Keuangan",
                  "Akuntansi"},
                 {"10002", "P2", "Budi", "Garut", QVariant(), "2004-09-02", "Jl. B", "2", "SMA", "Umum", "K3"}});
    // Each clerk's window reads the table.
    RecordSource first(data.source(), Schema::tdnp());
    RecordSource second(data.source(), Schema::tdnp());
    QCOMPARE(second.recordCount(), 2);

    // Both sources have read the old address, so whichever writes second is refused.
    changeCurrent(first, {{Tdnp::Alamat, QStringLiteral("Jl. Baru pertama")}});
    try {
        changeCurrent(second, {{Tdnp::Alamat, QStringLiteral("Jl. Baru kedua")}});
        QFAIL("the second clerk wrote over the first one's change");
    } catch (const DataError& error) {
        QCOMPARE(error.kind(), DataError::Kind::Conflict);
        QVERIFY2(error.text().contains(QStringLiteral("sudah diubah di tempat lain")), qPrintable(error.text()));
        // The source shows the other clerk's value by now, so the detail is where the refused text
        // can still be read.
        QVERIFY2(error.detail().contains(QStringLiteral("Alamat: Jl. Baru kedua")), qPrintable(error.detail()));
    }
    QCOMPARE(data.rows(QStringLiteral("Tdnp"))[0][Tdnp::Alamat], QStringLiteral("Jl. Baru pertama"));
    // The second clerk's window now shows the first one's change, and nothing of its own is pending.
    QCOMPARE(second.text(Tdnp::Alamat), QStringLiteral("Jl. Baru pertama"));

    // A record the other clerk left alone goes through, its date with a time and its NULL kept.
    second.moveLast();
    // Conflicts are judged by the record and not by the table: the first clerk has written to
    // record 10001 only, so this change of 10002 passes.
    changeCurrent(second, {{Tdnp::Nama_Peserta, QStringLiteral("Budi Santoso")}});
    first.moveFirst();
    changeCurrent(first, {{Tdnp::Telepon, QStringLiteral("022-1")}});
    const auto rows = data.rows(QStringLiteral("Tdnp"));
    QCOMPARE(rows[0], (QStringList{"10001", "P1", "Ani", "Bandung", "1980-02-03", "2004-09-01 08:30:00",
                                   "Jl. Baru pertama", "022-1", "S1", "Keuangan", "Akuntansi"}));
    QCOMPARE(rows[1], (QStringList{"10002", "P2", "Budi Santoso", "Garut", "<NULL>", "2004-09-02", "Jl. B", "2", "SMA",
                                   "Umum", "K3"}));
    // And a delete of a record changed meanwhile is refused the same way.
    second.moveFirst();
    // The second source read record 10001 afresh after its conflict, but the first one has changed
    // the telephone since. The copy is stale once more, and the delete must not take that change
    // with it.
    QVERIFY_THROWS_EXCEPTION(DataError, second.deleteCurrent());
    QCOMPARE(data.count(QStringLiteral("Tdnp")), 2);
}

void TestRecordSource::memoryFollowsTheRecordsNotTheLargestIdentity() {
    if (!addressSpaceLimitsWork)
        QSKIP(addressSpaceLimitsSkipped);
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // One result entered after forty-nine million others were deleted.
    if (onServer()) {
        // An identity column that is always generated refuses a value of one's own unless the
        // statement overrides it. SQLite lets a rowid be given directly.
        data.exec(QStringLiteral("INSERT INTO \"Tspp\" (\"NIP\", \"Keterangan\", record_id) OVERRIDING SYSTEM VALUE "
                                 "VALUES ('10001', true, 49999999)"));
    } else {
        data.exec(
            QStringLiteral("INSERT INTO \"Tspp\" (rowid, \"NIP\", \"Keterangan\") VALUES (49999999, '10001', 1)"));
    }
    // Only this description goes into the child, which opens a connection of its own. A database
    // connection opened before a fork must not be used on the other side of it.
    const DataSource source = data.source();
    // The headroom is 256 MB. A table with eight bytes for each identity up to 49,999,999 would
    // take about 381 MB and fail here.
    const QString opened = underMemoryLimit(rlim_t(256) << 20, [&source] {
        RecordSource results(source, Schema::tspp());
        appendRecord(results, {{Tspp::NIP, QStringLiteral("10002")}});
        // The shift by 20 turns bytes into whole megabytes and rounds down, so 7 covers sizes from
        // 7 up to just under 8 MB.
        return QStringLiteral("%1 data, %2 MB").arg(results.recordCount()).arg(results.memoryUsed() >> 20);
    });
    // The whole answer is compared, so the text of an exception, "<died>" or "<no pipe>" would
    // appear here in place of the figures.
    QCOMPARE(opened, QStringLiteral("2 data, 7 MB"));
    QCOMPARE(data.count(QStringLiteral("Tspp")), 2);
}

void TestRecordSource::runningOutOfMemoryIsToldClearly() {
    if (!addressSpaceLimitsWork)
        QSKIP(addressSpaceLimitsSkipped);
    if (onServer())
        QSKIP("the client library's own allocations fail first on the server");
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // 120 MB of names, far more than the memory this process has spare and may still take.
    QList<QVariantList> rows;
    // The rows all share this one QString, so the list stays small in the parent and the 120 MB
    // arise only in the database: 4,000 rows of 30,000 characters each.
    const QString name(30000, QLatin1Char('n'));
    for (int i = 0; i < 4000; ++i)
        rows.append({QString::number(10000 + i), name, "Unit", "Materi", "01/08/2004", "2004-08-11", i % 2 == 0});
    data.insert(QStringLiteral("Tspp"), rows);
    const DataSource source = data.source();
    // Memory runs out while the first records are read or while the rest is, as the memory this
    // process has spare decides; either way the clerk is told the same.
    const QString told = underMemoryLimit(rlim_t(16) << 20, [&source] {
        // The constructor reads the first records and recordCount() needs the rest, so both stand
        // inside the try. A bare std::bad_alloc is not caught here: underMemoryLimit would return
        // its name, and the checks below would fail.
        try {
            RecordSource results(source, Schema::tspp());
            results.recordCount();
            return QStringLiteral("read whole");
        } catch (const DataError& error) {
            return QStringLiteral("%1: %2").arg(int(error.kind())).arg(error.text());
        }
    });
    // The colon is part of the comparison so that a kind numbered 1 is not taken for one numbered
    // 10.
    QVERIFY2(told.startsWith(QString::number(int(DataError::Kind::OutOfMemory)) + QLatin1Char(':')), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Memori komputer tidak cukup")) && told.contains(QStringLiteral("Tspp")),
             qPrintable(told));
    QCOMPARE(data.count(QStringLiteral("Tspp")), 4000);
}

void TestRecordSource::aTableReadOnlyInPartKeepsItsFirstRecords_data() {
    // Says who hears of the failure: the listener of readFailed, or, when true, the first action
    // that needs the whole table.
    QTest::addColumn<bool>("actionFirst");
    QTest::newRow("told as the read ends") << false;
    QTest::newRow("told to the first action that needs the rest") << true;
}

void TestRecordSource::aTableReadOnlyInPartKeepsItsFirstRecords() {
    QFETCH(bool, actionFirst);
    if (onServer())
        QSKIP("a server's table cannot be damaged from here");
    const auto owned = folder();
    TestDataFolder& data = *owned;
    fillWithADamagedEnd(data);
    // The open succeeds because the damage lies behind the first hundred records. The rest is read
    // while the case goes on, and that part fails.
    RecordSource source(data.source(), Schema::tdnp());
    QSignalSpy failed(&source, &RecordSource::readFailed);
    QString refused;
    if (actionFirst) {
        try {
            source.recordCount();
        } catch (const DataError& error) {
            refused = error.text();
        }
    }
    // isReading() can turn false before the signal is delivered, so the events still queued are
    // handled before the spy is counted.
    QTRY_VERIFY(!source.isReading());
    QCoreApplication::processEvents();
    // The failure is told once: an action that has already thrown it leaves no signal to send.
    QCOMPARE(failed.size(), actionFirst ? 0 : 1);
    const QString told = actionFirst ? refused : failed.first().first().toString();
    QVERIFY2(told.contains(QStringLiteral("rusak")) && told.contains(QStringLiteral("100 data pertama tabel Tdnp")),
             qPrintable(told));

    // The first records stay, and one of them can still be changed; whatever needs the rest says why not.
    QCOMPARE(source.loadedCount(), 100);
    QCOMPARE(source.text(Tdnp::NIP), QStringLiteral("N1"));
    // Counting, going to the end, searching for a record that is not among the first hundred and
    // appending at the end all need the whole table. Each must fail with the text told at first.
    for (const auto& needsTheRest : std::initializer_list<std::function<void()>>{
             [&] { source.recordCount(); }, [&] { source.moveLast(); }, [&] { source.find(Tdnp::NIP, "N3000"); },
             [&] {
                 appendRecord(source, {{Tdnp::NIP, QStringLiteral("N3001")}});
             }}) {
        try {
            needsTheRest();
            QFAIL("the rest of the table was used");
        } catch (const DataError& error) {
            QCOMPARE(error.text(), told);
        }
    }
    // Row 99 holds N100, the last record that was loaded.
    source.moveTo(99);
    changeCurrent(source, {{Tdnp::Nama_Peserta, QStringLiteral("Diubah")}});
    QVERIFY(source.eof() == false && source.hasCurrent());
    SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadOnly);
    SqliteStatement changed(db, "SELECT \"Nama_Peserta\" FROM \"Tdnp\" WHERE \"NIP\" = 'N100'");
    QVERIFY(changed.step());
    QCOMPARE(changed.qtext(0), QStringLiteral("Diubah"));
    // The four refusals above must not have sent readFailed again.
    QCOMPARE(failed.size(), actionFirst ? 0 : 1);
}

void TestRecordSource::theFirstRecordsComeAlsoWhenTheReadFailsBeforeTheyAreAskedFor() {
    if (onServer())
        QSKIP("a server's table cannot be damaged from here");
    const auto owned = folder();
    TestDataFolder& data = *owned;
    fillWithADamagedEnd(data);
    // The read has failed before the owner asks: the first hundred records are there all the same.
    QSemaphore ended;
    // The loader runs this callback when its read ends, a failed read included. The read goes on
    // in another thread, as this one blocks in acquire(). The semaphore is declared before the
    // loader, so it outlives it and the callback cannot reach a destroyed one.
    SnapshotLoader loader(data.source(), Schema::tdnp(), 100, [&ended] { ended.release(); });
    ended.acquire();
    // It starts as true so that the false checked below can only come from head().
    bool complete = true;
    const TableSnapshot head = loader.head(complete);
    QCOMPARE(head.ids.size(), size_t(100));
    QVERIFY(!complete);
    QVERIFY_THROWS_EXCEPTION(DataError, loader.whole());
}

namespace {
// The server's process of a read under way, stopped (SIGSTOP) as a slow or hung server is, until the
// end of this: the read waits, while every other connection goes on.
class StoppedRead {
public:
    // Finds the process by the session's name. An idle session still shows its last statement in
    // pg_stat_activity, so the state is checked as well as the FETCH. Unless exactly one process
    // matches and takes the signal, pid_ stays 0 and nothing is held. The signal reaches only a
    // server on this machine whose processes this user may signal.
    explicit StoppedRead(const QString& sessionName) {
        ServerSession server(TestServer::uri());
        const auto found = server.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = $1 "
                                                       "AND query LIKE 'FETCH%' AND state <> 'idle'"),
                                        {sessionName});
        if (found.size() == 1 && ::kill(pid_t(found[0][0].toInt()), SIGSTOP) == 0)
            pid_ = pid_t(found[0][0].toInt());
    }
    // Lets the process go on even when a failed check leaves the case early, as it would otherwise
    // stay stopped after the test.
    ~StoppedRead() { resume(); }
    StoppedRead(const StoppedRead&) = delete;
    StoppedRead& operator=(const StoppedRead&) = delete;
    void resume() {
        // The test for 0 matters, since kill() with 0 signals the whole process group of the
        // caller. Clearing pid_ makes a second call, such as the destructor's, do nothing.
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};
} // namespace

void TestRecordSource::findsAndWritesWhileTheRestIsReadWaitForNothing() {
    const auto owned = folder();
    TestDataFolder& data = *owned;
    // The SQL below spells out the same number, so the two have to be changed together.
    constexpr int records = 300'000;
    data.exec(onServer() ? QStringLiteral("INSERT INTO \"Tdnp\" (\"NIP\", \"Nama_Peserta\") SELECT 'N' || i, "
                                          "'Nama ' || i FROM generate_series(1, 300000) AS i")
                         : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                          "300000) INSERT INTO \"Tdnp\" (\"NIP\", \"Nama_Peserta\") SELECT 'N' || "
                                          "i, 'Nama ' || i FROM n"));
    DataSource source = data.source();
    // The process number keeps the name apart from that of another test run on the same server, so
    // StoppedRead finds this read alone.
    const QString session = QStringLiteral("diklat_read_%1").arg(QCoreApplication::applicationPid());
    // The leading & relies on the location having its ? part already.
    if (onServer())
        source.location += QStringLiteral("&application_name=") + session;
    RecordSource participants(source, Schema::tdnp());
    // On the server the read is held for certain; a file is read in a few tenths of a second, which
    // is time enough for what follows on any machine but one that has read it all already.
    std::optional<StoppedRead> held;
    // Being declared after participants, held is destroyed first, so the server's process runs
    // again before the source that reads from it is torn down.
    if (onServer())
        held.emplace(session);
    if (!participants.isReading())
        QSKIP("the whole table was read before the test could act");

    // CARI of the last record, of none, and of one in the middle, which the cursor then stays on.
    participants.moveFirst();
    // On the server the read is stopped, so the last record cannot have been loaded yet. The
    // search has to find it without waiting for the records in between.
    QVERIFY(participants.find(Tdnp::NIP, QStringLiteral("N300000")));
    QCOMPARE(participants.text(Tdnp::Nama_Peserta), QStringLiteral("Nama 300000"));
    participants.moveFirst();
    QVERIFY(!participants.find(Tdnp::NIP, QStringLiteral("N0")));
    QVERIFY(participants.eof() && !participants.hasCurrent());
    // A save, a change of a record known ahead of the read, and a delete of one of the first ones.
    appendRecord(participants, {{Tdnp::NIP, QStringLiteral("N300001")}, {Tdnp::Nama_Peserta, QStringLiteral("Baru")}});
    QCOMPARE(participants.text(Tdnp::NIP), QStringLiteral("N300001"));
    // Rows count from 0, so row 2 is N3. Its delete moves each later record up by one, which the
    // row numbers below take into account.
    participants.moveTo(2);
    QCOMPARE(participants.text(Tdnp::NIP), QStringLiteral("N3"));
    participants.deleteCurrent();
    participants.moveFirst();
    QVERIFY(participants.find(Tdnp::NIP, QStringLiteral("N150000")));
    changeCurrent(participants, {{Tdnp::Nama_Peserta, QStringLiteral("Diubah")}});
    // If one of the steps above had waited for the whole table, the read would be over by now.
    QVERIFY2(participants.isReading(), "the read ended while the test acted");
    // The process must go on before waitUntilLoaded(), which would otherwise wait for a read that
    // cannot end.
    if (held)
        held->resume();

    // The rest takes in what was done meanwhile: every record once, in its place.
    participants.waitUntilLoaded();
    // One record was added and one deleted, so 300,000 + 1 - 1 leaves the count as it was.
    QCOMPARE(participants.recordCount(), records);
    // N150000 was in row 149,999 and moved to 149,998 when N3 went. The cursor has to follow its
    // record there although the rows before it were loaded only afterwards.
    QCOMPARE(participants.currentRow(), 150000 - 2);
    QCOMPARE(participants.text(Tdnp::Nama_Peserta), QStringLiteral("Diubah"));
    participants.moveLast();
    QCOMPARE(participants.text(Tdnp::NIP), QStringLiteral("N300001"));
    participants.moveFirst();
    // The read began before N3 was deleted and may still deliver it. It must not come back.
    QVERIFY(!participants.find(Tdnp::NIP, QStringLiteral("N3")));
    participants.moveFirst();
    QVERIFY(participants.find(Tdnp::NIP, QStringLiteral("N300000")));
    // N300000 moved from row 299,999 to 299,998, and the appended N300001 took the last row behind
    // it.
    QCOMPARE(participants.currentRow(), records - 2);
    QCOMPARE(data.count(QStringLiteral("Tdnp")), records);
}

// The guiless main makes a QCoreApplication, which gives the event loop that the signals and
// QTRY_VERIFY need, without a display. The moc file is included below because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordSource)
#include "tst_recordsource.moc"
