// SQLite's files on the disk: a new file never takes a name another program took meanwhile, only
// the left-overs that no running process holds are removed, and the restore's rebuild reads a copy's
// records by their fields' names, whatever order or extra fields the copy has.
#include "Connection.h"
#include "Platform.h"
#include "Schema.h"
#include "SqliteFile.h"
#include "TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

class TestSqliteFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewFileNeverTakesANameAnotherProgramTookMeanwhile();
    void onlyLeftoversNoRunningProcessHoldsAreRemoved();
    void theRebuildReadsFieldsByNameAndLeavesTheRestBehind();
};

void TestSqliteFile::aNewFileNeverTakesANameAnotherProgramTookMeanwhile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DIKLAT.mdb"));
    NewSqliteFile made = SqliteFile::createUncommitted(DataSource::sqliteFile(path));
    // Another program's file appears under the name while this one is being made.
    writeFile(path, "milik program lain");
    try {
        made.commit();
        QFAIL("the new file replaced another program's file");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("sudah ada")), qPrintable(error.text()));
    }
    QCOMPARE(contents(path), QByteArray("milik program lain"));
    // The one that was not named goes with its owner.
    const QString temporary = made.path();
    QVERIFY(QFileInfo::exists(temporary));
    { NewSqliteFile gone = std::move(made); }
    QVERIFY(!QFileInfo::exists(temporary));
}

void TestSqliteFile::onlyLeftoversNoRunningProcessHoldsAreRemoved() {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString target = QDir(folder).filePath(QStringLiteral("DIKLAT.mdb"));
    // Made under way (held), and what a killed run left (its file and journal, and an orphan journal).
    const NewSqliteFile running = SqliteFile::createUncommitted(DataSource::sqliteFile(target));
    writeFile(running.path() + QStringLiteral("-journal"), "jurnal yang sedang dipakai");
    const QString killed = target + QStringLiteral(".baru-0000dead");
    writeFile(killed, "sisa");
    writeFile(killed + QStringLiteral("-journal"), "jurnal sisa");
    const QString orphan = target + QStringLiteral(".baru-0000beef-journal");
    writeFile(orphan, "jurnal tanpa berkas");
    // A copy to be restored that happens to carry such a name is kept when named.
    const QString wanted = target + QStringLiteral(".baru-00000001");
    writeFile(wanted, "cadangan");

    QStringList removed = SqliteFile::removeLeftovers(folder, NewSqliteFile::temporaryPattern(target), wanted);
    removed.sort();
    QStringList expected{killed, killed + QStringLiteral("-journal"), orphan};
    expected.sort();
    QCOMPARE(removed, expected);
    QVERIFY(QFileInfo::exists(running.path()));
    QCOMPARE(contents(running.path() + QStringLiteral("-journal")), QByteArray("jurnal yang sedang dipakai"));
    QVERIFY(QFileInfo::exists(wanted));
}

void TestSqliteFile::theRebuildReadsFieldsByNameAndLeavesTheRestBehind() {
    QTemporaryDir dir;
    // A copy as another version or tool left it: the units' fields in another order with a field of
    // its own, a trigger, and a table the program does not know.
    const QString copy = dir.filePath(QStringLiteral("cadangan.mdb"));
    Connection::create(DataSource::sqliteFile(copy));
    SqliteDatabase(copy, SqliteDatabase::Mode::ReadWrite)
        .exec("DROP TABLE Tunit; CREATE TABLE Tunit (tersembunyi INTEGER, Nama_Unit TEXT, Kode_Unit TEXT);"
              "INSERT INTO Tunit VALUES (7, 'Keuangan', 'U1'), (8, NULL, 'U2');"
              "INSERT INTO Tspp (NIP, Keterangan) VALUES ('10001', 'true'), ('10002', 0);"
              "CREATE TRIGGER hapus AFTER INSERT ON Tmateri BEGIN DELETE FROM Tunit; END;"
              "CREATE TABLE catatan (isi TEXT)");
    const QString target = dir.filePath(QStringLiteral("DIKLAT.mdb"));
    TableCounts counts;
    NewSqliteFile rebuilt = SqliteFile::rebuild(copy, target, counts);
    rebuilt.commit();
    QCOMPARE(counts.described(), QStringLiteral("Tdnp 0, Tspp 2, Tmateri 0, Tunit 2"));

    // The program's own schema, the records by value: NULL stays NULL, a boolean as the program reads it.
    QCOMPARE(TestDataFolder::column(target, "SELECT name FROM sqlite_master ORDER BY name"),
             (QStringList{"Tdnp", "Tdnp_NIP", "Tmateri", "Tsertifikat", "Tsertifikat_NIP", "Tsertifikat_Nomor",
                          "Tsertifikat_Urut", "Tspp", "Tspp_NIP", "Tunit", "diklat_riwayat", "diklat_riwayat_data",
                          "diklat_riwayat_jenis", "diklat_riwayat_pengguna", "diklat_riwayat_waktu"}));
    QCOMPARE(TestDataFolder::column(target, "SELECT Kode_Unit || '=' || coalesce(Nama_Unit, '<NULL>') FROM Tunit "
                                            "ORDER BY rowid"),
             (QStringList{"U1=Keuangan", "U2=<NULL>"}));
    QCOMPARE(TestDataFolder::column(target, "SELECT typeof(Keterangan) || Keterangan FROM Tspp ORDER BY rowid"),
             (QStringList{"integer1", "integer0"}));
    QCOMPARE(SqliteFile::integrityProblems(target), QStringList());
    QCOMPARE(Connection::open(DataSource::sqliteFile(target))->count(Schema::tunit()), 2);
}

QTEST_GUILESS_MAIN(TestSqliteFile)
#include "tst_sqlitefile.moc"
