#include "DataError.h"
#include "Database.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
QVariantList unit(const QString& code, const QString& name) {
    return {code, name};
}

DataError::Kind openFailure(const QString& path, const TableSchema& table) {
    try {
        RecordSource source(path, table);
    } catch (const DataError& error) {
        return error.kind();
    }
    return DataError::Kind::Other;
}

QString openFailureText(const QString& path, const TableSchema& table) {
    try {
        RecordSource source(path, table);
    } catch (const DataError& error) {
        return error.text();
    }
    return {};
}
} // namespace

class TestRecordSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnlyAProperTrainingDatabase_data();
    void opensOnlyAProperTrainingDatabase();
    void readsTheTableInOrderWithFirstRecordCurrent();
    void emptyTableIsBothBofAndEof();
    void movesStopOneStepPastEitherEnd();
    void findMatchesWholeValueLiterally_data();
    void findMatchesWholeValueLiterally();
    void findSearchesForwardFromTheCurrentRecord();
    void addNewAppendsDurablyAtTheEnd();
    void updateChangesOnlyTheCurrentRecord();
    void typedKindsRoundTrip();
    void deleteLeavesPositionAndRemovesExactlyOneRecord();
    void secondSourceKeepsItsSnapshot();
    void conflictingWritesFailAndChangeNothing();
    void pendingChangeIsWrittenWhenMovingOn();
    void failedWritesKeepPendingValuesAndTheFile_data();
    void failedWritesKeepPendingValuesAndTheFile();
    void signalsTellDisplaysOfMovesAndChanges();
};

void TestRecordSource::opensOnlyAProperTrainingDatabase_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing folder") << "nofolder" << int(DataError::Kind::Missing) << "Folder data";
    QTest::newRow("missing file") << "nofile" << int(DataError::Kind::Missing) << "DIKLAT.mdb";
    // The message says which command makes what is missing.
    QTest::newRow("missing folder: the command") << "nofolder" << int(DataError::Kind::Missing) << "diklat-admin init";
    QTest::newRow("missing file: the commands") << "nofile" << int(DataError::Kind::Missing)
                                                << "diklat-admin init, atau pindahkan data program lama dengan "
                                                   "diklat-admin import-mdb";
    QTest::newRow("text file") << "text" << int(DataError::Kind::NotSqlite) << "bukan basis data SQLite";
    QTest::newRow("jet file") << "jet" << int(DataError::Kind::JetFile) << "diklat-admin import-mdb";
    QTest::newRow("missing table") << "droptable" << int(DataError::Kind::BadSchema) << "Tabel Tunit tidak ada";
    QTest::newRow("fields out of order") << "reorder" << int(DataError::Kind::BadSchema) << "Nama_Unit, Kode_Unit";
}

void TestRecordSource::opensOnlyAProperTrainingDatabase() {
    QFETCH(QString, setup);
    QFETCH(int, kind);
    QFETCH(QString, mentions);
    TestDataFolder data(setup != QLatin1String("nofile") && setup != QLatin1String("text") &&
                        setup != QLatin1String("jet"));
    QString path = data.databasePath();
    if (setup == QLatin1String("nofolder")) {
        path = data.folder() + QStringLiteral("tidak-ada/DIKLAT.mdb");
    } else if (setup == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Ini bukan basis data, hanya teks biasa.\n");
    } else if (setup == QLatin1String("jet")) {
        QVERIFY(QFile::copy(QStringLiteral(DIKLAT_TESTDATA "/jet/DIKLAT-jet4.mdb"), path));
    } else if (setup == QLatin1String("droptable")) {
        data.exec(QStringLiteral("DROP TABLE Tunit"));
    } else if (setup == QLatin1String("reorder")) {
        data.exec(QStringLiteral("DROP TABLE Tunit"));
        data.exec(QStringLiteral("CREATE TABLE Tunit (Nama_Unit TEXT, Kode_Unit TEXT)"));
    }
    QCOMPARE(int(openFailure(path, Schema::tunit())), kind);
    const QString text = openFailureText(path, Schema::tunit());
    QVERIFY2(text.contains(mentions), qPrintable(text));
    if (setup != QLatin1String("nofolder"))
        QVERIFY2(text.contains(QStringLiteral("DIKLAT.mdb")), qPrintable(text));
    // The program never makes the file it could not open.
    if (setup == QLatin1String("nofile"))
        QVERIFY(!QFile::exists(path));
}

void TestRecordSource::readsTheTableInOrderWithFirstRecordCurrent() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("U03", "Umum"), unit("U01", "Keuangan"), unit("U02", "SDM")});
    RecordSource source(data.databasePath(), Schema::tunit());
    QCOMPARE(source.recordCount(), 3);
    QVERIFY(!source.bof() && !source.eof());
    QCOMPARE(source.currentRow(), 0);
    QCOMPARE(source.text(Tunit::Kode_Unit), QStringLiteral("U03"));
    source.moveLast();
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("SDM"));
}

void TestRecordSource::emptyTableIsBothBofAndEof() {
    TestDataFolder data;
    RecordSource source(data.databasePath(), Schema::tdnp());
    QCOMPARE(source.recordCount(), 0);
    QVERIFY(source.bof() && source.eof());
    source.moveFirst();
    source.moveLast();
    source.moveNext();
    source.movePrevious();
    QVERIFY(source.bof() && source.eof());
    QVERIFY(!source.find(Tdnp::NIP, QString()));
    QVERIFY(source.eof());
    QCOMPARE(source.text(Tdnp::NIP), QString());
}

void TestRecordSource::movesStopOneStepPastEitherEnd() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource source(data.databasePath(), Schema::tunit());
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
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("row");
    QTest::newRow("plain") << "10234" << 0;
    QTest::newRow("quote") << "A'01" << 1;
    QTest::newRow("double quote and backslash") << "B\"\\1" << 2;
    QTest::newRow("percent is no wildcard") << "1%" << 3;
    QTest::newRow("percent alone") << "%" << -1;
    QTest::newRow("non-ASCII") << QStringLiteral("Ñoño") << 4;
    QTest::newRow("empty text is not NULL") << "" << 6;
    QTest::newRow("first characters only") << "1023" << -1;
    QTest::newRow("letter case counts") << QStringLiteral("ñoño") << -1;
    QTest::newRow("trailing blank counts") << "10234 " << -1;
    QTest::newRow("sql text") << "' OR '1'='1" << -1;
}

void TestRecordSource::findMatchesWholeValueLiterally() {
    QFETCH(QString, wanted);
    QFETCH(int, row);
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("10234", "a"),
                                          unit("A'01", "b"),
                                          unit("B\"\\1", "c"),
                                          unit("1%", "d"),
                                          unit(QStringLiteral("Ñoño"), "e"),
                                          {QVariant(), "null"},
                                          unit("", "f")});
    RecordSource source(data.databasePath(), Schema::tunit());
    source.moveFirst();
    const bool found = source.find(QStringLiteral("Kode_Unit"), wanted);
    QCOMPARE(found, row >= 0);
    if (row >= 0) {
        QCOMPARE(source.currentRow(), row);
    } else {
        QVERIFY(source.eof());
    }
}

void TestRecordSource::findSearchesForwardFromTheCurrentRecord() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("X", "first"), unit("Y", "middle"), unit("X", "second")});
    RecordSource source(data.databasePath(), Schema::tunit());
    source.moveNext();
    QVERIFY(source.find(Tunit::Kode_Unit, QStringLiteral("X")));
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("second"));
    QVERIFY(source.find(Tunit::Kode_Unit, QStringLiteral("X")));
    QCOMPARE(source.currentRow(), 2);
    QVERIFY_THROWS_EXCEPTION(DataError, source.find(QStringLiteral("Nama"), QStringLiteral("X")));
}

void TestRecordSource::addNewAppendsDurablyAtTheEnd() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("U01", "Keuangan")});
    {
        RecordSource source(data.databasePath(), Schema::tunit());
        source.addNew();
        source.setText(Tunit::Kode_Unit, QStringLiteral("U'9 "));
        source.setText(Tunit::Nama_Unit, QString());
        source.update();
        QCOMPARE(source.recordCount(), 2);
        QCOMPARE(source.currentRow(), 1);
        QCOMPARE(source.text(Tunit::Kode_Unit), QStringLiteral("U'9 "));
        // A field never set stays NULL; one set to the empty text stores the empty text.
        source.addNew();
        source.setText(Tunit::Kode_Unit, QStringLiteral("U10"));
        source.update();
    }
    const auto rows = data.rows(QStringLiteral("Tunit"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1], (QStringList{"U'9 ", ""}));
    QCOMPARE(rows[2], (QStringList{"U10", "<NULL>"}));
}

void TestRecordSource::updateChangesOnlyTheCurrentRecord() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("U01", "Keuangan"), unit("U01", "Kembar")});
    RecordSource source(data.databasePath(), Schema::tunit());
    source.moveLast();
    source.setText(Tunit::Nama_Unit, QStringLiteral("100% \"baru\""));
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("100% \"baru\""));
    source.update();
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"U01", "Keuangan"}, {"U01", "100% \"baru\""}}));
    source.moveFirst();
    source.setText(Tunit::Nama_Unit, QStringLiteral("dibatalkan"));
    source.cancelUpdate();
    QCOMPARE(source.text(Tunit::Nama_Unit), QStringLiteral("Keuangan"));
}

void TestRecordSource::typedKindsRoundTrip() {
    TestDataFolder data;
    {
        RecordSource results(data.databasePath(), Schema::tspp());
        results.addNew();
        results.setText(Tspp::NIP, QStringLiteral("10234"));
        results.setText(Tspp::Tanggal_Pelatihan, QStringLiteral(" 01/08/2004 13:45 "));
        results.setDate(Tspp::Selesai_Pelatihan, QDate(1899, 6, 15));
        results.setBoolean(Tspp::Keterangan, true);
        results.update();
        results.addNew();
        results.setBoolean(Tspp::Keterangan, false);
        results.update();
    }
    const auto stored = data.rows(QStringLiteral("Tspp"));
    QCOMPARE(stored[0].mid(4), (QStringList{" 01/08/2004 13:45 ", "1899-06-15", "1"}));
    QCOMPARE(stored[1].mid(5), (QStringList{"<NULL>", "0"}));
    {
        Database db(data.databasePath(), Database::Mode::ReadOnly);
        Statement types(db, "SELECT typeof(Keterangan), date(Selesai_Pelatihan, '+1 day') FROM Tspp");
        QVERIFY(types.step());
        QCOMPARE(types.qtext(0), QStringLiteral("integer"));
        // SQLite's own date functions read the stored form.
        QCOMPARE(types.qtext(1), QStringLiteral("1899-06-16"));
    }

    RecordSource reread(data.databasePath(), Schema::tspp());
    QCOMPARE(reread.text(Tspp::Tanggal_Pelatihan), QStringLiteral(" 01/08/2004 13:45 "));
    QCOMPARE(reread.date(Tspp::Selesai_Pelatihan), QDate(1899, 6, 15));
    QVERIFY(reread.boolean(Tspp::Keterangan));
    reread.moveNext();
    QVERIFY(!reread.boolean(Tspp::Keterangan));
    QVERIFY(reread.isNull(Tspp::Selesai_Pelatihan));
    QVERIFY(!reread.date(Tspp::Selesai_Pelatihan).isValid());

    data.exec(QStringLiteral("INSERT INTO Tdnp (NIP, Tanggal_Pelatihan) VALUES ('1', '2004-08-01 13:45:00')"));
    RecordSource participants(data.databasePath(), Schema::tdnp());
    QCOMPARE(participants.dateTime(Tdnp::Tanggal_Pelatihan), QDateTime(QDate(2004, 8, 1), QTime(13, 45)));
}

void TestRecordSource::deleteLeavesPositionAndRemovesExactlyOneRecord() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2"), unit("C", "3")});
    RecordSource source(data.databasePath(), Schema::tunit());
    source.moveNext();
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
    source.deleteCurrent();
    QCOMPARE(source.recordCount(), 0);
    QVERIFY(source.bof() && source.eof());
    QCOMPARE(data.count(QStringLiteral("Tunit")), 0);
}

void TestRecordSource::secondSourceKeepsItsSnapshot() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1")});
    RecordSource browse(data.databasePath(), Schema::tunit());
    RecordSource dialog(data.databasePath(), Schema::tunit());
    dialog.addNew();
    dialog.setText(0, QStringLiteral("B"));
    dialog.update();
    QCOMPARE(browse.recordCount(), 1);
    QVERIFY(!browse.find(0, QStringLiteral("B")));
    RecordSource reopened(data.databasePath(), Schema::tunit());
    QCOMPARE(reopened.recordCount(), 2);
}

void TestRecordSource::conflictingWritesFailAndChangeNothing() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource first(data.databasePath(), Schema::tunit());
    RecordSource second(data.databasePath(), Schema::tunit());

    second.setText(1, QStringLiteral("diubah kedua"));
    second.update();
    first.setText(1, QStringLiteral("diubah pertama"));
    try {
        first.update();
        QFAIL("a stale update was written");
    } catch (const DataError& error) {
        QCOMPARE(error.kind(), DataError::Kind::Conflict);
    }
    QVERIFY(first.isEditing());
    first.cancelUpdate();
    QVERIFY_THROWS_EXCEPTION(DataError, first.deleteCurrent());

    // Another program deletes the second record; the first source still shows it and may not change it.
    data.exec(QStringLiteral("DELETE FROM Tunit WHERE Kode_Unit = 'B'"));
    first.moveLast();
    first.setText(1, QStringLiteral("hilang"));
    QVERIFY_THROWS_EXCEPTION(DataError, first.update());
    first.cancelUpdate();
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (QList<QStringList>{{"A", "diubah kedua"}}));
}

void TestRecordSource::pendingChangeIsWrittenWhenMovingOn() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource source(data.databasePath(), Schema::tunit());
    connect(&source, &RecordSource::aboutToMove, this, [&source] {
        if (source.currentRow() == 0)
            source.setText(1, QStringLiteral("diketik"));
    });
    source.moveNext();
    QCOMPARE(data.rows(QStringLiteral("Tunit"))[0], (QStringList{"A", "diketik"}));
}

void TestRecordSource::failedWritesKeepPendingValuesAndTheFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::newRow("locked by another program") << "locked" << int(DataError::Kind::Locked);
    QTest::newRow("disk full") << "full" << int(DataError::Kind::DiskFull);
    QTest::newRow("read-only") << "readonly" << int(DataError::Kind::ReadOnly);
}

void TestRecordSource::failedWritesKeepPendingValuesAndTheFile() {
    QFETCH(QString, fault);
    QFETCH(int, kind);
    TestDataFolder data;
    data.insert(QStringLiteral("Tdnp"), {{"10001", "P1", "Nama", "", QVariant(), QVariant(), "", "", "", "", ""}});
    RecordSource source(data.databasePath(), Schema::tdnp(), 100);
    Database other(data.databasePath(), Database::Mode::ReadWrite);
    if (fault == QLatin1String("locked")) {
        other.exec("BEGIN EXCLUSIVE");
    } else if (fault == QLatin1String("full")) {
        // The file may not grow by a single page.
        Statement pages(source.database(), "PRAGMA page_count");
        QVERIFY(pages.step());
        source.database().exec(("PRAGMA max_page_count = " + QByteArray::number(pages.integer(0))).constData());
    } else {
        source.database().exec("PRAGMA query_only = 1");
    }
    source.addNew();
    source.setText(Tdnp::NIP, QStringLiteral("10002"));
    source.setText(Tdnp::Alamat, QString(20000, QLatin1Char('x')));
    try {
        source.update();
        QFAIL("the write did not fail");
    } catch (const DataError& error) {
        QCOMPARE(int(error.kind()), kind);
        QVERIFY2(error.text().contains(QStringLiteral("DIKLAT.mdb")), qPrintable(error.text()));
    }
    QVERIFY(source.isAdding());
    QCOMPARE(source.text(Tdnp::NIP), QStringLiteral("10002"));
    QCOMPARE(source.recordCount(), 1);
    if (fault == QLatin1String("locked"))
        other.exec("ROLLBACK");
    source.cancelUpdate();
    QCOMPARE(data.count(QStringLiteral("Tdnp")), 1);
    Statement check(other, "PRAGMA integrity_check");
    QVERIFY(check.step());
    QCOMPARE(check.qtext(0), QStringLiteral("ok"));
}

void TestRecordSource::signalsTellDisplaysOfMovesAndChanges() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {unit("A", "1"), unit("B", "2")});
    RecordSource source(data.databasePath(), Schema::tunit());
    QSignalSpy current(&source, &RecordSource::currentChanged);
    QSignalSpy appended(&source, &RecordSource::recordAppended);
    QSignalSpy changed(&source, &RecordSource::recordChanged);
    QSignalSpy removed(&source, &RecordSource::recordRemoved);
    source.moveTo(1);
    QCOMPARE(current.takeLast().at(0).toInt(), 1);
    source.setText(1, QStringLiteral("x"));
    source.update();
    QCOMPARE(changed.takeFirst().at(0).toInt(), 1);
    source.addNew();
    source.update();
    QCOMPARE(appended.takeFirst().at(0).toInt(), 2);
    QCOMPARE(current.takeLast().at(0).toInt(), 2);
    source.deleteCurrent();
    QCOMPARE(removed.takeFirst().at(0).toInt(), 2);
    QCOMPARE(current.takeLast().at(0).toInt(), -1);
}

QTEST_GUILESS_MAIN(TestRecordSource)
#include "tst_recordsource.moc"
