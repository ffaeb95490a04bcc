// diklat-admin backup and restore: a copy made while another program writes is one moment of the
// file, and restore puts back only a sound training database, keeping the current file aside.
#include "AdminRun.h"
#include "Connection.h"
#include "Schema.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Rows = QList<QStringList>;

QByteArray contents(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList integrityProblems(const QString& path) {
    // Opened read-only so that the check cannot alter the file it judges.
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    return db.integrityProblems();
}

// Many pages, so the copy takes many steps and a writer gets in between them.
void fillParticipants(const QString& path, int count) {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    // One transaction for all rows; otherwise SQLite would commit, and sync to disk, once per row.
    SqliteTransaction transaction(db);
    SqliteStatement insert(db, "INSERT INTO Tdnp (NIP, Nama_Peserta, Alamat) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < count; ++i) {
        insert.bindText(1, QString::number(100000 + i));
        insert.bindText(2, QStringLiteral("Peserta %1").arg(i));
        insert.bindText(3, QStringLiteral("Jalan yang cukup panjang untuk mengisi halaman nomor %1").arg(i));
        insert.step();
        // A stepped SQLite statement takes new values only after a reset.
        insert.reset();
    }
    transaction.commit();
}

QString unitName(int i) {
    // Six digits with leading zeros, so 7 gives "K000007".
    return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
}

QStringList filesIn(const QString& folder) {
    // Hidden files count too, so a leftover cannot escape the checks by its name; sorting by name
    // lets two listings be compared directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

// Each test function builds its own TestDataFolder, so none depends on what another left behind.
class TestAdminBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupWhileAnotherProgramWritesHoldsOneMomentOfTheFile();
    void restorePutsACopyBackAndKeepsTheCurrentFileAside();
    void restoreRefusesAFileThatIsNoSoundTrainingDatabase_data();
    void restoreRefusesAFileThatIsNoSoundTrainingDatabase();
    void onAServerRestoreRefusesAndPointsAtCopy();
};

void TestAdminBackup::backupWhileAnotherProgramWritesHoldsOneMomentOfTheFile() {
    TestDataFolder data;
    fillParticipants(data.databasePath(), 40000);
    // Another program appends units one transaction at a time, all through the copy.
    std::atomic<int> committed{0};
    // Both variables are shared with the writer thread, hence atomic: it publishes its progress in
    // one and watches the other for the end.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadWrite);
        SqliteStatement insert(db, "INSERT INTO Tunit VALUES (?1, 'ditulis selagi disalin')");
        for (int i = 1; !stop; ++i) {
            insert.bindText(1, unitName(i));
            try {
                insert.step();
                // Set only after the insert has succeeded, so the count never includes a unit that
                // failed to reach the file.
                committed = i;
            } catch (const DataError&) {
                --i; // the copy held the file past the wait; the same unit again
            }
            insert.reset();
            // A clerk's program pauses between saves; one that never did would starve every reader.
            QThread::msleep(2);
        }
    });
    // Waits until the writer is well under way, so the copy has earlier units to contain and meets
    // a file in use.
    while (committed < 20)
        QThread::msleep(1);
    // The lower bound: these units were in the file before the backup started, so the copy must
    // have them.
    const int before = committed;
    const QString copy = data.filePath(QStringLiteral("salinan.mdb"));
    const AdminRun run = runAdminCommand(data.settings(), {QStringLiteral("backup"), copy});
    // The upper bound, read once the backup has returned and while the writer is still running.
    const int after = committed;
    // The writer is stopped and joined before the first check: a failing QVERIFY returns from the
    // function, and destroying a thread that is still joinable ends the whole process.
    stop = true;
    writer.join();

    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(copy), qPrintable(run.out));
    QCOMPARE(integrityProblems(copy), QStringList());
    QCOMPARE(TestDataFolder::column(copy, "SELECT count(*) FROM Tdnp"), QStringList{QStringLiteral("40000")});
    // Every unit committed before the copy began, and then a run without gaps: one moment of the file.
    const QStringList units = TestDataFolder::column(copy, "SELECT Kode_Unit FROM Tunit ORDER BY rowid");
    // With 25 units committed before and 60 after, any size from 25 to 60 passes; which one
    // depends on the moment the copy caught.
    QVERIFY2(units.size() >= before && units.size() <= after,
             qPrintable(QStringLiteral("%1 <= %2 <= %3").arg(before).arg(units.size()).arg(after)));
    // The rowid order is the order of insertion, so position 0 must hold K000001, position 1
    // K000002 and so on. A missing unit shifts all later ones and fails here.
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(units[i], unitName(i + 1));
    qInfo("units committed before the copy: %d, in the copy: %d, by its end: %d", before, int(units.size()), after);
    // Nothing half made is left beside it.
    QCOMPARE(filesIn(data.folder()).filter(QStringLiteral("sebagian")), QStringList());
}

void TestAdminBackup::restorePutsACopyBackAndKeepsTheCurrentFileAside() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    // A copy with a participant: one without participants and results asks for --allow-empty.
    data.exec(QStringLiteral("INSERT INTO \"Tdnp\" (\"NIP\") VALUES ('10001')"));
    const AdminRun backup = runAdminCommand(data.settings(), {QStringLiteral("backup")});
    QVERIFY2(backup.code == 0, qPrintable(backup.err));
    const QString backupFolder = data.filePath(QStringLiteral("backup"));
    const QStringList made = filesIn(backupFolder);
    QCOMPARE(made.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^DIKLAT-cadangan-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.mdb$"))
                 .match(made[0])
                 .hasMatch(),
             qPrintable(made[0]));
    const QString copy = QDir(backupFolder).filePath(made[0]);

    data.insert(QStringLiteral("Tunit"), {{"U2", "Dibuat setelah cadangan"}});
    // A program ended in the middle of a save leaves its journal beside DIKLAT.mdb; it belongs to
    // that file and must not be applied to the restored one.
    data.leaveSaveHalfDone();
    QVERIFY(QFileInfo(data.databasePath() + QStringLiteral("-journal")).size() > 0);
    // And a restore ended midway left its copy.
    const QString leftover = data.filePath(QStringLiteral("DIKLAT-dipulihkan-2026-01-01-000000.mdb.sebagian-1"));
    QVERIFY(QFile::copy(copy, leftover));

    const AdminRun restore = runAdminCommand(data.settings(), {QStringLiteral("restore"), copy});
    QVERIFY2(restore.code == 0, qPrintable(restore.err));
    QCOMPARE(data.rows(QStringLiteral("Tunit")), (Rows{{"U1", "Keuangan"}}));
    QCOMPARE(integrityProblems(data.databasePath()), QStringList());

    // The file it replaced is kept whole, under a name the output gives.
    const QStringList aside =
        filesIn(data.folder()).filter(QRegularExpression(QStringLiteral("^DIKLAT-sebelum-pulih-.*\\.mdb$")));
    QCOMPARE(aside.size(), 1);
    QVERIFY2(restore.out.contains(data.filePath(aside[0])), qPrintable(restore.out));
    QCOMPARE(TestDataFolder::column(data.filePath(aside[0]), "SELECT Kode_Unit FROM Tunit ORDER BY rowid"),
             (QStringList{"U1", "U2"}));
    QCOMPARE(filesIn(data.folder()).filter(QStringLiteral("dipulihkan")), QStringList());
    QCOMPARE(integrityProblems(data.filePath(aside[0])), QStringList());
    QVERIFY(!QFileInfo::exists(data.databasePath() + QStringLiteral("-journal")));
    // The program opens it as before.
    QCOMPARE(Connection::open(data.source())->count(Schema::tunit()), 1);
}

// Qt Test calls this first and runs the test once per row: "kind" selects the file to build,
// "told" is the part of the message that must name the reason.
void TestAdminBackup::restoreRefusesAFileThatIsNoSoundTrainingDatabase_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("cut short") << "cut"
                               << "rusak atau terpotong";
    QTest::newRow("a page overwritten") << "overwritten"
                                        << "rusak";
    QTest::newRow("a text file") << "text"
                                 << "bukan basis data SQLite";
    QTest::newRow("another program's database") << "foreign"
                                                << "bukan cadangan basis data DIKLAT";
    QTest::newRow("a participant table short of a field") << "short"
                                                          << "tidak memiliki field";
    QTest::newRow("no such file") << "missing"
                                  << "tidak ditemukan";
}

void TestAdminBackup::restoreRefusesAFileThatIsNoSoundTrainingDatabase() {
    QFETCH(QString, kind);
    QFETCH(QString, told);
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    QTemporaryDir elsewhere;
    // Lies outside the data folder, so building it does not disturb the listing compared at the
    // end. The space in the name checks that such a path gets through whole.
    const QString file = elsewhere.filePath(QStringLiteral("cadangan kantor.mdb"));
    auto write = [&file](const QByteArray& bytes) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // "missing" matches no branch, so its file is never made.
    if (kind == QLatin1String("cut") || kind == QLatin1String("overwritten")) {
        QVERIFY(QFile::copy(data.databasePath(), file));
        // Grows the copy to many pages first, so that the damage in the middle falls far from the
        // header at the start.
        fillParticipants(file, 3000);
        QByteArray bytes = contents(file);
        // Both kinds keep the SQLite header and so still look like a database at first sight. The
        // overwritten one also keeps its length, 4096 bytes being replaced by as many, so its size
        // gives nothing away.
        if (kind == QLatin1String("cut"))
            bytes.truncate(bytes.size() / 2);
        else
            bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, '\x5a'));
        write(bytes);
    } else if (kind == QLatin1String("text")) {
        write("NIP;Nama\n10001;Ani\n");
    } else if (kind == QLatin1String("foreign")) {
        // A sound SQLite file, but with a foreign table only. The unnamed object closes the
        // database at the end of the statement, before restore reads it.
        SqliteDatabase(file, SqliteDatabase::Mode::Create).exec("CREATE TABLE belanja (barang TEXT)");
    } else if (kind == QLatin1String("short")) {
        // Starts from a complete database, so the dropped column is the only thing wrong with it.
        Connection::create(DataSource::sqliteFile(file));
        SqliteDatabase(file, SqliteDatabase::Mode::ReadWrite).exec("ALTER TABLE Tdnp DROP COLUMN Alamat");
    }
    // Taken after all setup and just before the command, so any difference found later comes from
    // the restore.
    const QByteArray before = contents(data.databasePath());
    const QStringList filesBefore = filesIn(data.folder());

    const AdminRun run = runAdminCommand(data.settings(), {QStringLiteral("restore"), file});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(file) && run.err.contains(told), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Tidak ada yang diubah")), qPrintable(run.err));
    // Compared byte for byte: a refusal must not even rewrite the file with equal rows.
    QCOMPARE(contents(data.databasePath()), before);
    // The same names as before, so neither a set-aside file nor a partial copy has appeared.
    QCOMPARE(filesIn(data.folder()), filesBefore);
}

void TestAdminBackup::onAServerRestoreRefusesAndPointsAtCopy() {
    TestDataFolder data;
    data.settings().setValue(Settings::Key::DataEngine, QStringLiteral("postgresql"));
    data.settings().setValue(Settings::Key::DataServer, QStringLiteral("postgresql://diklat@kantor/diklat"));
    // The file offered is the test folder's own database, so the refusal must come from the engine
    // setting and not from a bad file.
    const AdminRun run = runAdminCommand(data.settings(), {QStringLiteral("restore"), data.databasePath()});
    QCOMPARE(run.code, 1);
    // The message has to name both ways that do work with a server.
    QVERIFY2(run.err.contains(QStringLiteral("diklat-admin copy")) && run.err.contains(QStringLiteral("pg_dump")),
             qPrintable(run.err));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAdminBackup)
#include "tst_adminbackup.moc"
