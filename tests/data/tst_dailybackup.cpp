// The program's daily copy of DIKLAT.mdb: once a day, the newest copies kept, nothing else in the
// backup folder touched, and one moment of the file even while another program writes between steps.
#include "BackupFolder.h"
#include "DailyBackup.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// A file that can't be opened gives the same empty result as an empty one. The callers compare
// with text that is never empty, so a missing file still fails them.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE returns from this helper only: the test is marked as failed, but
// its caller runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs one daily copy to its end and returns what it told.
QString runDaily(const QString& database, int kept, QDate day) {
    DailyBackup backup(database, kept);
    // The spy must be connected before startOn(), which may emit finished() before it returns. In
    // that case waiting would look for a second signal, so the wait is skipped once one is
    // recorded. The text returned on a timeout isn't empty, so it can't pass for a run without
    // complaint.
    QSignalSpy finished(&backup, &DailyBackup::finished);
    backup.startOn(day);
    if (finished.isEmpty() && !finished.wait(60000))
        return QStringLiteral("<never finished>");
    return finished.first().first().toString();
}
} // namespace

// Each test passes its own day to startOn(), so the results don't depend on the clock. Copies are
// judged by querying them as databases, not by comparing bytes.
class TestDailyBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onceADayKeepingTheNewestAndNothingElse();
    void writesBetweenItsStepsLeaveOneMomentOfTheFile();
    void aFileWhereTheFolderShouldBeIsToldAndKept();
    void aSaveAKilledProgramLeftHalfDoneIsUndoneFirst();
};

void TestDailyBackup::onceADayKeepingTheNewestAndNothingElse() {
    const QDate today(2026, 12, 21);
    TestDataFolder empty(false);
    QCOMPARE(runDaily(empty.databasePath(), 14, today), QString());
    QVERIFY(!QFileInfo::exists(BackupFolder::of(empty.folder())));

    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    // File names are appended straight to this path, so it has to end with a separator.
    const QString folder = BackupFolder::of(data.folder());
    QVERIFY(QDir().mkpath(folder));
    // The office's own files, and names that only look like daily copies.
    const QStringList others{"catatan.txt", "DIKLAT-cadangan-2026-01-01-120000.mdb", "DIKLAT-harian-lama.mdb",
                             "DIKLAT-harian-2020-01-01.mdb.txt", "DIKLAT.mdb"};
    // Each file holds its own name, so the comparison further down notices a changed or swapped
    // file as well as a missing one.
    for (const QString& name : others)
        writeFile(folder + name, name.toUtf8());
    // Fifteen earlier days, one of them a month back.
    QStringList earlier;
    // Gives 20 December back to 7 December for 1 to 14, then 21 November for 15. With today's copy
    // that makes sixteen, of which 7 December and 21 November must go.
    for (int back = 1; back <= 15; ++back)
        earlier << BackupFolder::dailyName(today.addDays(back == 15 ? -30 : -back));
    // Written newest day first, so file times run against the dates in the names: pruning by file
    // time would remove the wrong ones. The content is no database either, so the name has to be
    // enough.
    for (const QString& name : earlier)
        writeFile(folder + name, "lama");

    QCOMPARE(runDaily(data.databasePath(), 14, today), QString());
    const QString todays = folder + BackupFolder::dailyName(today);
    QCOMPARE(TestDataFolder::column(todays, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    QCOMPARE(TestDataFolder::column(todays, "SELECT Kode_Unit FROM Tunit"), QStringList{QStringLiteral("U1")});
    // Today's and the thirteen days before it stay; the two oldest go.
    QStringList kept{BackupFolder::dailyName(today)};
    for (int back = 1; back <= 13; ++back)
        kept << BackupFolder::dailyName(today.addDays(-back));
    // Built newest first, while dailyCopies() lists the oldest first.
    std::sort(kept.begin(), kept.end());
    QCOMPARE(BackupFolder::dailyCopies(folder), kept);
    for (const QString& name : others)
        QCOMPARE(contents(folder + name), name.toUtf8());

    // The same day again: the morning's copy stands.
    data.insert(QStringLiteral("Tunit"), {{"U2", "Umum"}});
    // A copy made anew would list U2 beside U1.
    QCOMPARE(runDaily(data.databasePath(), 14, today), QString());
    QCOMPARE(TestDataFolder::column(todays, "SELECT Kode_Unit FROM Tunit"), QStringList{QStringLiteral("U1")});
    // The next day, keeping three.
    QCOMPARE(runDaily(data.databasePath(), 3, today.addDays(1)), QString());
    // The new copy counts towards the three, so 20, 21 and 22 December remain.
    QCOMPARE(BackupFolder::dailyCopies(folder),
             (QStringList{BackupFolder::dailyName(today.addDays(-1)), BackupFolder::dailyName(today),
                          BackupFolder::dailyName(today.addDays(1))}));
    // 0 turns it off: nothing made, nothing removed.
    QCOMPARE(runDaily(data.databasePath(), 0, today.addDays(2)), QString());
    QCOMPARE(BackupFolder::dailyCopies(folder).size(), 3);
    // Three copies and the five other files, which also shows that no working file was left
    // behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3 + others.size());
}

void TestDailyBackup::writesBetweenItsStepsLeaveOneMomentOfTheFile() {
    TestDataFolder data;
    {
        SqliteDatabase db(data.databasePath(), SqliteDatabase::Mode::ReadWrite);
        // One transaction for all the rows spares a commit, with its wait for the disk, on each of
        // the 20000 inserts.
        SqliteTransaction transaction(db);
        SqliteStatement insert(db, "INSERT INTO Tdnp (NIP, Alamat) VALUES (?1, ?2)");
        for (int i = 0; i < 20000; ++i) {
            insert.bindText(1, QString::number(100000 + i));
            insert.bindText(2, QStringLiteral("Jalan yang cukup panjang untuk mengisi halaman nomor %1").arg(i));
            insert.step();
            // SQLite refuses new values on a statement that has been stepped and not reset.
            insert.reset();
        }
        transaction.commit();
    }
    // Another program saves between the copy's steps, as a clerk at another desk would.
    SqliteDatabase other(data.databasePath(), SqliteDatabase::Mode::ReadWrite);
    SqliteStatement insert(other, "INSERT INTO Tunit VALUES (?1, 'disimpan selagi disalin')");
    int saved = 0;
    QTimer saving;
    // Each tick is a save of its own, numbered 1, 2, 3 and so on, which lets the copy be checked
    // for gaps.
    connect(&saving, &QTimer::timeout, this, [&] {
        insert.bindText(1, QString::number(++saved));
        insert.step();
        insert.reset();
    });
    // An interval of 0 fires on each pass of the event loop, so saves fall between the steps of
    // the copy while wait() runs that loop.
    saving.start(0);
    DailyBackup backup(data.databasePath(), 14);
    QSignalSpy finished(&backup, &DailyBackup::finished);
    backup.startOn(QDate(2026, 12, 21));
    // Goes straight to wait(), unlike runDaily(), so this relies on finished() coming after
    // startOn() has returned.
    QVERIFY(finished.wait(60000));
    saving.stop();
    QCOMPARE(finished.first().first().toString(), QString());
    // Without a single save during the copy, the checks below would say nothing about concurrent
    // writing.
    QVERIFY(saved > 0);

    const QString copy = BackupFolder::of(data.folder()) + BackupFolder::dailyName(QDate(2026, 12, 21));
    QCOMPARE(TestDataFolder::column(copy, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    QCOMPARE(TestDataFolder::column(copy, "SELECT count(*) FROM Tdnp"), QStringList{QStringLiteral("20000")});
    const QStringList units = TestDataFolder::column(copy, "SELECT Kode_Unit FROM Tunit ORDER BY rowid");
    // One moment of the file holds an unbroken run from 1: units 1, 2, 3 pass even if five were
    // saved, but 1, 3 does not. An empty list passes too, as the copy may show the moment before
    // the first save.
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(units[i], QString::number(i + 1));
    qInfo("saved while copying: %d, in the copy: %d", saved, int(units.size()));
}

void TestDailyBackup::aFileWhereTheFolderShouldBeIsToldAndKept() {
    TestDataFolder data;
    // A plain file takes the name the backup folder needs, so the folder can't be created.
    const QString file = data.filePath(QStringLiteral("backup"));
    writeFile(file, "catatan kantor");
    const QString told = runDaily(data.databasePath(), 14, QDate(2026, 12, 21));
    // The message has to show the path as the platform writes it and say that a file, not a
    // folder, is there.
    QVERIFY2(told.contains(QDir::toNativeSeparators(BackupFolder::of(data.folder()))) &&
                 told.contains(QStringLiteral("ada sebuah berkas, bukan folder")),
             qPrintable(told));
    QCOMPARE(contents(file), QByteArray("catatan kantor"));
}

// The first start after a power cut: the copy holds the file as it was before that save.
void TestDailyBackup::aSaveAKilledProgramLeftHalfDoneIsUndoneFirst() {
    TestDataFolder data;
    // This row is saved in full before the interrupted save, so it must survive the undoing.
    data.insert(QStringLiteral("Tunit"), {{"U1", "Keuangan"}});
    data.leaveSaveHalfDone();
    QCOMPARE(runDaily(data.databasePath(), 14, QDate(2026, 12, 21)), QString());
    const QString copy = BackupFolder::of(data.folder()) + BackupFolder::dailyName(QDate(2026, 12, 21));
    QCOMPARE(TestDataFolder::column(copy, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    QCOMPARE(TestDataFolder::column(copy, "SELECT Nama_Unit FROM Tunit"), QStringList{QStringLiteral("Keuangan")});
    // Together with the unit name above, this pins the copy to the state before the broken save:
    // the finished row is there and Tdnp is still empty.
    QCOMPARE(TestDataFolder::column(copy, "SELECT count(*) FROM Tdnp"), QStringList{QStringLiteral("0")});
}

// Needs no display, but still supplies the application object whose event loop the timer and the
// waits depend on.
QTEST_GUILESS_MAIN(TestDailyBackup)
#include "tst_dailybackup.moc"
