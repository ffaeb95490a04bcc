// The history of changes in the admin tool: kept by backup, restore and copy (both ways), and read
// with diklat-admin riwayat.
#include "AdminRun.h"
#include "Connection.h"
#include "History.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = AdminRun;

// Reads oldest first, so callers can address entries by index and take back() as the latest one.
std::vector<HistoryEntry> historyOf(const DataSource& source) {
    std::vector<HistoryEntry> entries;
    HistoryRead read;
    read.newestFirst = false;
    Connection::open(source)->readHistory(read, [&entries](const HistoryEntry& entry) { entries.push_back(entry); });
    return entries;
}

// A missing set of values gives "-", while a null inside a set gives "<NULL>", so the two stay
// distinct in a comparison: U1 followed by a null reads "U1|<NULL>".
QString valuesText(const std::optional<StoredValues>& values) {
    if (!values)
        return QStringLiteral("-");
    QStringList texts;
    for (const StoredValue& value : *values)
        texts << (value.null ? QStringLiteral("<NULL>") : QString::fromUtf8(value.bytes));
    return texts.join(QLatin1Char('|'));
}

// Every entry whole, as text, for comparing two histories.
QStringList described(const std::vector<HistoryEntry>& entries) {
    QStringList lines;
    for (const HistoryEntry& e : entries) {
        // The before and after values go in last and in a single call, so a stored value that
        // happens to contain "%1" is not taken for a placeholder.
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 [%8] [%9]")
                     .arg(e.number)
                     .arg(e.when, e.clerk, QLatin1String(e.table->name))
                     .arg(e.record)
                     .arg(History::storedKind(e.kind).constData())
                     .arg(e.restoredFrom)
                     .arg(valuesText(e.before), valuesText(e.after));
    }
    return lines;
}

// Changes as the program makes them: a unit added and corrected, two participants added, one deleted.
// Returns the deleted participant's values and its delete's entry number.
std::pair<RecordValues, qint64> makeHistory(TestDataFolder& data) {
    DataSource source = data.source();
    // The history records each change under the clerk of its data source, so the name is set
    // before the RecordSource is made. Entries 1 and 2 are andi's, 3 to 5 budi's.
    source.clerk = QStringLiteral("andi");
    RecordSource units(source, Schema::tunit());
    appendRecord(units, {{Tunit::Kode_Unit, QStringLiteral("U1")}, {Tunit::Nama_Unit, QStringLiteral("Umum")}});
    changeCurrent(units, {{Tunit::Nama_Unit, QStringLiteral("Bagian \"Umum\"\tlama")}});
    source.clerk = QStringLiteral("budi");
    RecordSource participants(source, Schema::tdnp());
    appendRecord(participants, {{Tdnp::NIP, QStringLiteral("10001")}, {Tdnp::Nama_Peserta, QStringLiteral("Ani")}});
    RecordValues deleted(Schema::tdnp());
    deleted.setText(Tdnp::NIP, QStringLiteral("10002"));
    // Letters outside ASCII, a leap day and a time of day make the later comparison strict about
    // what the history stores and gives back.
    deleted.setText(Tdnp::Nama_Peserta, QStringLiteral("Budi Ñoño"));
    deleted.setDate(Tdnp::Tanggal_Lahir, QDate(1980, 2, 29));
    deleted.setDateTime(Tdnp::Tanggal_Pelatihan, QDateTime(QDate(2004, 8, 17), QTime(13, 45)));
    participants.append(deleted);
    // Read back before the delete, so callers compare with the values as the database returned
    // them, not as they were set above.
    const RecordValues stored = participants.currentValues();
    participants.deleteCurrent();
    HistoryRead last;
    // One entry in the default order is the latest, here the delete just made. historyOf() has to
    // ask for the opposite order.
    last.limit = 1;
    qint64 number = 0;
    participants.records().readHistory(last, [&number](const HistoryEntry& e) { number = e.number; });
    return {stored, number};
}

// Brings the deleted participant back from the history of `source`: it must equal what was deleted.
void bringBack(const DataSource& source, qint64 number, const RecordValues& original) {
    RecordSource participants(source, Schema::tdnp());
    // Restoring yields the record's id, which rowOf() turns into a row to read the values from.
    // The restore is itself recorded: the history grows by one entry, and the callers count on
    // that.
    const RecordId back = participants.records().restoreFromHistory(number);
    QCOMPARE(participants.records().values(participants.records().rowOf(back)), original);
}
} // namespace

// Tests that need a history build the same five entries with makeHistory() in a folder of their
// own, which is why counts and indexes can be written as constants. Adding a change to
// makeHistory() means adjusting all of them.
class TestAdminHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupAndRestoreKeepTheHistory();
    void copyKeepsTheHistoryBothWays();
    void riwayatListsTheChangesAndWritesThemToCsv();
    void riwayatRefusesWhatItCannotRead_data();
    void riwayatRefusesWhatItCannotRead();
};

void TestAdminHistory::backupAndRestoreKeepTheHistory() {
    TestDataFolder original;
    const auto [deleted, number] = makeHistory(original);
    const QStringList history = described(historyOf(original.source()));
    // Two entries for the unit and three for the participants. The sixth one counted at the end
    // comes from bringBack().
    QCOMPARE(history.size(), 5);

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("cadangan.mdb"));
    const Run backup = runAdminCommand(original.settings(), {QStringLiteral("backup"), copy});
    QVERIFY2(backup.code == 0, qPrintable(backup.err));
    // This folder starts with a database of its own. After the restore its history must be the
    // original's, down to the entry numbers, because described() includes them.
    TestDataFolder restored;
    const Run restore = runAdminCommand(restored.settings(), {QStringLiteral("restore"), copy});
    QVERIFY2(restore.code == 0, qPrintable(restore.err));
    QCOMPARE(described(historyOf(restored.source())), history);
    QCOMPARE(restored.rows(QStringLiteral("Tdnp")), original.rows(QStringLiteral("Tdnp")));
    // The records keep their identities, so the history still names them: what was deleted comes back.
    bringBack(restored.source(), number, deleted);
    const std::vector<HistoryEntry> after = historyOf(restored.source());
    QCOMPARE(after.size(), size_t(6));
    // The new entry must be numbered above the restored delete: numbering that began again at 1
    // would clash with the entries that came from the backup.
    QVERIFY(after.back().number > number);
    QCOMPARE(after.back().restoredFrom, number);
}

void TestAdminHistory::copyKeepsTheHistoryBothWays() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder original;
    const auto [deleted, number] = makeHistory(original);
    const QStringList history = described(historyOf(original.source()));
    // The server side starts without the program's data, as the copy needs: the end of this test
    // shows that a target with a history is refused.
    TestDataFolder server(false, DataSource::Engine::Postgresql);
    const Run there = runAdminCommand(original.settings(),
                                      {QStringLiteral("copy"), original.databasePath(), server.source().location});
    QVERIFY2(there.code == 0, qPrintable(there.err));
    QVERIFY2(there.out.contains(QStringLiteral("riwayat")) && there.out.contains(QStringLiteral("5 perubahan")),
             qPrintable(there.out));
    // The load itself is no change of anyone's.
    QCOMPARE(described(historyOf(server.source())), history);
    bringBack(server.source(), number, deleted);
    // What is added there after the copy is numbered after what came with it.
    std::vector<HistoryEntry> onServer = historyOf(server.source());
    // Five copied entries and the one bringBack() added. onServer[4] is the copied delete, so if
    // that is number 5 the restore must be number 6, which fails if the server's own numbering was
    // not moved past the copied entries.
    QCOMPARE(onServer.size(), size_t(6));
    QCOMPARE(onServer.back().number, onServer[4].number + 1);

    TestDataFolder back(false);
    // Both ends of the copy come from the arguments. The data folder these settings belong to is
    // neither of them.
    const Run home =
        runAdminCommand(original.settings(), {QStringLiteral("copy"), server.source().location, back.databasePath()});
    QVERIFY2(home.code == 0, qPrintable(home.err));
    // Compared with the server's six entries and not the original five, since the restore made on
    // the server has to travel back too.
    QCOMPARE(described(historyOf(back.source())), described(onServer));
    QCOMPARE(back.rows(QStringLiteral("Tdnp")), server.rows(QStringLiteral("Tdnp")));
    // A target that has a history of its own is refused: the numbers would mix.
    const Run again =
        runAdminCommand(original.settings(), {QStringLiteral("copy"), original.databasePath(), back.databasePath()});
    QCOMPARE(again.code, 1);
}

// Six entries feed all the checks: five from makeHistory() by andi and budi, and one by citra on a
// fixed day, so a filter by clerk or by date has a known answer.
void TestAdminHistory::riwayatListsTheChangesAndWritesThemToCsv() {
    TestDataFolder data;
    makeHistory(data);
    // One entry from another day, as another tool recorded it.
    data.exec(QStringLiteral("INSERT INTO diklat_riwayat (waktu, pengguna, tabel, data, jenis, sebelum, sesudah) "
                             "VALUES ('2026-12-21 09:00:00', 'citra', 'Tmateri', 7, 'hapus', $1, NULL)"),
              {QStringLiteral("{\"Kode_Materi\": \"=1+2\", \"Nama_Materi\": \"Rumus\"}")});

    const Run all = runAdminCommand(data.settings(), {QStringLiteral("riwayat")});
    QVERIFY2(all.code == 0, qPrintable(all.err));
    // An entry's heading line begins with #, while its field lines are indented. Finding andi's
    // correction at index 1 shows that the listing runs oldest first.
    const QStringList heads = all.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^#")));
    QCOMPARE(heads.size(), 6);
    QVERIFY2(heads[1].contains(QStringLiteral("andi")) && heads[1].contains(QStringLiteral("Tunit")) &&
                 heads[1].contains(QStringLiteral("Ubah")),
             qPrintable(heads[1]));
    QVERIFY2(all.out.contains(QStringLiteral("    Nama_Unit: Umum -> Bagian \"Umum\"\tlama\n")), qPrintable(all.out));

    const Run budi =
        runAdminCommand(data.settings(), {QStringLiteral("riwayat"), QStringLiteral("--oleh"), QStringLiteral("budi")});
    // Counting # counts entries only because no recorded value contains that character. Budi's
    // three are two additions and a delete.
    QCOMPARE(budi.out.count(QLatin1Char('#')), 3);
    QVERIFY(!budi.out.contains(QStringLiteral("andi")));
    // The same day is given in both accepted notations, day/month/year and ISO. Both limits are
    // inclusive: an entry made at nine in the morning must be found when the period starts and
    // ends on its day.
    const Run thatDay = runAdminCommand(data.settings(), {QStringLiteral("riwayat"), QStringLiteral("--sejak"),
                                                          QStringLiteral("21/12/2026"), QStringLiteral("--sampai"),
                                                          QStringLiteral("2026-12-21")});
    QCOMPARE(thatDay.out.count(QLatin1Char('#')), 1);
    QVERIFY(thatDay.out.contains(QStringLiteral("citra")));
    const Run nobody =
        runAdminCommand(data.settings(), {QStringLiteral("riwayat"), QStringLiteral("--oleh"), QStringLiteral("dedi")});
    // A filter that matches nothing is an answer and not a failure: the exit code stays 0 and the
    // message goes to standard output.
    QCOMPARE(nobody.code, 0);
    QVERIFY(nobody.out.contains(QStringLiteral("Tidak ada perubahan")));

    const QString csv = data.filePath(QStringLiteral("riwayat.csv"));
    const Run written = runAdminCommand(data.settings(), {QStringLiteral("riwayat"), QStringLiteral("--csv"), csv});
    QVERIFY2(written.code == 0, qPrintable(written.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The byte order mark marks the file as UTF-8 for spreadsheet programs. It is three bytes
    // long, so mid(3) cuts it off before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Dropping empty parts keeps a closing line end from counting as a line. The entry from the
    // other day comes last and has two fields, so lines.size() - 2 is the index of its Kode_Materi
    // line.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("Nomor;Waktu;Pengguna;Tabel;Data;Perubahan;Dikembalikan dari;Field;"
                                           "Sebelum;Sesudah"));
    // One line per field a change is about: 2 + 1 + 11 + 11 + 11 + 2.
    QCOMPARE(lines.size(), 1 + 2 + 1 + 11 + 11 + 11 + 2);
    // Entry 2 changed a single field and so takes a single line. The column for the restored entry
    // is empty, and a value with quotes is wrapped in quotes with the inner ones doubled, while
    // the tab passes through unchanged.
    QVERIFY2(lines.contains(QStringLiteral("2;") + lines[2].section(QLatin1Char(';'), 1, 1) +
                            QStringLiteral(";andi;Tunit;1;Ubah;;Nama_Unit;Umum;\"Bagian \"\"Umum\"\"\tlama\"")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // A value a spreadsheet would run as a formula stays text.
    QVERIFY2(lines[lines.size() - 2].endsWith(QStringLiteral(";Kode_Materi;'=1+2;")),
             qPrintable(lines[lines.size() - 2]));
}

// Each row holds the options to put after riwayat and a fragment the error message must contain.
void TestAdminHistory::riwayatRefusesWhatItCannotRead_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("told");
    QTest::newRow("not a date") << QStringList{"--sejak", "kemarin"} << "--sejak memerlukan tanggal";
    QTest::newRow("no value") << QStringList{"--oleh"} << "--oleh memerlukan nilai";
    QTest::newRow("unknown") << QStringList{"--semua"} << "pilihan tidak dikenal: --semua";
    // Each date is valid by itself and only their order is wrong. Equal dates are accepted, as the
    // listing test shows.
    QTest::newRow("backwards") << QStringList{"--sejak", "2026-12-22", "--sampai", "2026-12-21"} << "sebelum --sejak";
}

void TestAdminHistory::riwayatRefusesWhatItCannotRead() {
    QFETCH(QStringList, args);
    QFETCH(QString, told);
    // The folder has a working database, so what gets refused is the arguments.
    TestDataFolder data;
    const Run run = runAdminCommand(data.settings(), QStringList{QStringLiteral("riwayat")} + args);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestAdminHistory)
#include "tst_adminhistory.moc"
