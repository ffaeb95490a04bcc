// The history of changes at size: ROWS participants and ten times as many history entries
// (10,000,000 at 1,000,000), next to the same participants with an empty history, in alternating
// rounds of one run:
//   - SIMPAN of frmbarudnp from the click to "Masih ada data baru?", the proof and the history entry
//     included (target: under 100 ms with the long history, and at most 1.2x the empty one);
//   - the first page of "Riwayat Semua..." newest first, alone and with each filter, a page far
//     down, and one record's "Riwayat..." (target: under 100 ms each);
//   - a change saved by a second program (a session with connections of its own, at a random
//     moment) until the first one's open table has it (target: under 2 s; the program asks every
//     0.3 s).
// Run by hand: build/bench/data/bench_history [ROWS] [ROUNDS]; the files are made once in
// $TMPDIR/diklat-bench-history/ (about 6 GB at 1,000,000 participants).
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "DataSession.h"
#include "History.h"
#include "RecordSource.h"
#include "RecordTable.h"
#include "SaveDesk.h"
#include "Schema.h"
#include "Settings.h"
#include "SqlBuilder.h"
#include "SqliteDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cstdio>
#include <optional>

namespace {
qint64 historyCount(const QString& path) {
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
    SqliteStatement count(db, "SELECT max(id) FROM diklat_riwayat");
    return count.step() && !count.isNull(0) ? count.integer(0) : 0;
}

// `entries` history entries as years of an office's work leave them: mostly changes of participants,
// each with the whole record before and after, by seven clerks, one every fifteen seconds.
void makeHistory(const QString& path, int participants, qint64 entries) {
    if (historyCount(path) >= entries)
        return;
    std::printf("Making %lld history entries ...\n", static_cast<long long>(entries));
    std::fflush(stdout);
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA journal_mode = MEMORY");
    db.exec("PRAGMA cache_size = -1000000");
    db.exec("DELETE FROM diklat_riwayat");
    const char* indexes[] = {"diklat_riwayat_waktu", "diklat_riwayat_pengguna", "diklat_riwayat_jenis",
                             "diklat_riwayat_data"};
    for (const char* index : indexes)
        db.exec((QByteArray("DROP INDEX IF EXISTS ") + index).constData());
    const QByteArray record = "json_object('NIP', printf('%07d', (i * 7919) % 10000000), 'NPP', printf('P%04d', i % "
                              "10000), 'Nama_Peserta', 'Peserta Nomor ' || (i % 99991), 'Tempat_Lahir', 'Bandung', "
                              "'Tanggal_Lahir', '1975-04-12', 'Tanggal_Pelatihan', '2004-08-02 09:00:00', 'Alamat', "
                              "'Jl. Merdeka No. ' || (i % 300) || ' RT 02/RW 05, Bandung', 'Telepon', '022-4231567', "
                              "'Pendidikan', 'S1 Akuntansi', 'unit', 'Bagian Keuangan', 'Materi', "
                              "'Manajemen Keuangan Daerah'";
    const QByteArray sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(entries) +
        ") INSERT INTO diklat_riwayat (id, waktu, pengguna, tabel, data, jenis, sebelum, sesudah) SELECT i, "
        "strftime('%Y-%m-%d %H:%M:%S', 1420070400 + i * 15, 'unixepoch'), 'petugas' || (i % 7), 'Tdnp', "
        "(i * 7919) % " +
        QByteArray::number(participants) +
        " + 1, CASE i % 20 WHEN 0 THEN 'hapus' WHEN 1 THEN "
        "'tambah' ELSE 'ubah' END, CASE i % 20 WHEN 1 THEN NULL ELSE " +
        record +
        ", 'Telepon', '022-' || i) END, "
        "CASE i % 20 WHEN 0 THEN NULL ELSE " +
        record + ") END FROM n";
    SqliteTransaction transaction(db);
    db.exec(sql.constData());
    for (const QByteArray& statement :
         {QByteArray("CREATE INDEX diklat_riwayat_waktu ON diklat_riwayat (tabel, waktu, id)"),
          QByteArray("CREATE INDEX diklat_riwayat_pengguna ON diklat_riwayat (tabel, pengguna, waktu, id)"),
          QByteArray("CREATE INDEX diklat_riwayat_jenis ON diklat_riwayat (tabel, jenis, waktu, id)"),
          QByteArray("CREATE INDEX diklat_riwayat_data ON diklat_riwayat (tabel, data, id)")})
        db.exec(statement.constData());
    transaction.commit();
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// One page as a history window reads it; milliseconds.
double readPage(RecordTable& table, const HistoryRead& read, int* entries = nullptr) {
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    HistoryRead page = read;
    page.limit = 200;
    table.readHistory(page, [&count](const HistoryEntry&) { ++count; });
    if (entries)
        *entries = count;
    return msSince(timer);
}

// A second program changes the participant in row `row`, at a moment of its own: a random pause
// first, so the change does not keep step with the program's looking; milliseconds until this
// table has it.
double seenAfterMs(RecordSource& mine, RecordSource& theirs, int row, int round) {
    QElapsedTimer pause;
    pause.start();
    const qint64 wait = QRandomGenerator::global()->bounded(400);
    while (pause.elapsed() < wait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    theirs.moveTo(row);
    RecordValues values = theirs.currentValues();
    // A value the record has never held, also in a file an earlier run left.
    const QString address = QStringLiteral("Jl. Dipantau %1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(round);
    values.setText(Tdnp::Alamat, address);
    QElapsedTimer timer;
    timer.start();
    theirs.change(theirs.currentId(), values);
    while (mine.records().text(row, Tdnp::Alamat) != address && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return msSince(timer);
}
// A schema of its own on the test server holding the file's participants and history, copied as
// diklat-admin copy copies (identities and history kept); none without a server.
std::optional<DataSource> serverCopy(const QString& path, const QString& schema) {
    const QString uri = qEnvironmentVariable("DIKLAT_TEST_POSTGRESQL");
    if (uri.isEmpty())
        return std::nullopt;
    const DataSource server = DataSource::server(uri + QStringLiteral("?options=-c%20search_path%3D") + schema);
    // The benchmark's own schema, made afresh.
    QProcess psql;
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), uri, QStringLiteral("-c"),
                QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(schema)});
    psql.waitForFinished(-1);
    Connection::create(server);
    const auto from = Connection::open(DataSource::sqliteFile(path));
    const auto to = Connection::open(server);
    const auto load = to->load();
    for (const TableSchema* table : Schema::tables()) {
        load->beginTableKeepingIdentities(*table);
        from->read({*table, SqlBuilder::allFields(*table)},
                   [&](RecordId id, const StoredRow& row) { load->appendWithIdentity(id, row); });
    }
    HistoryRead everything;
    everything.newestFirst = false;
    from->readHistory(everything, [&](const HistoryEntry& entry) { load->appendHistory(entry); });
    load->commit();
    return server;
}

// One participant appended: the write of SIMPAN, with its history entry; milliseconds.
double appendOnce(RecordSource& participants, int round) {
    RecordValues participant(Schema::tdnp());
    participant.setText(Tdnp::NIP, QStringLiteral("S%1").arg(round));
    participant.setText(Tdnp::Nama_Peserta, QStringLiteral("Peserta Uji %1").arg(round));
    participant.setDate(Tdnp::Tanggal_Pelatihan, QDate(2004, 8, 1));
    QElapsedTimer timer;
    timer.start();
    participants.append(participant);
    return msSince(timer);
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const qint64 entries = qint64(rows) * 10;
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-history/%1").arg(rows);
    const QString longPath = folder + QStringLiteral("/riwayat/DIKLAT.mdb");
    const QString emptyPath = folder + QStringLiteral("/kosong/DIKLAT.mdb");
    std::printf("Preparing %d participants with %lld history entries, and with none ...\n", rows,
                static_cast<long long>(entries));
    std::fflush(stdout);
    makeBigTdnp(longPath, rows);
    makeHistory(longPath, rows, entries);
    makeBigTdnp(emptyPath, rows);
    std::printf("Files: %.1f MB with the history, %.1f MB without\n", QFileInfo(longPath).size() / 1e6,
                QFileInfo(emptyPath).size() / 1e6);

    BenchFigures simpanLong, simpanEmpty, ratio;
    {
        Desk withHistory(QFileInfo(longPath).absolutePath());
        Desk without(QFileInfo(emptyPath).absolutePath());
        withHistory.save(0); // the first run loads fonts and layouts
        without.save(0);
        for (int i = 1; i <= rounds; ++i) {
            simpanLong.add(withHistory.save(i));
            simpanEmpty.add(without.save(i));
            ratio.add(simpanLong.values.back() / simpanEmpty.values.back());
        }
    }
    std::printf("SIMPAN in frmbarudnp until \"Masih ada data baru?\", proof and history entry included (%d rounds):\n",
                rounds);
    simpanEmpty.print("empty history", "ms", "-", true);
    simpanLong.print(qPrintable(QStringLiteral("%1 history entries").arg(entries)), "ms", "< 100 ms",
                     simpanLong.median() < 100);
    ratio.print("ratio, round by round", "x", "<= 1.2 x", ratio.median() <= 1.2);

    // The history windows' reads, on the long history.
    RecordSource participants(DataSource::sqliteFile(longPath), Schema::tdnp());
    participants.waitUntilLoaded();
    RecordTable& table = participants.records();
    HistoryRead newest;
    HistoryRead byClerk;
    byClerk.clerk = QStringLiteral("petugas3");
    HistoryRead byKind;
    byKind.kind = HistoryKind::Removed;
    // The history spans entries x 15 s from 1 January 2015: a month and a year in the middle of it.
    const QDate middle = QDateTime::fromSecsSinceEpoch(1420070400 + entries * 15 / 2, QTimeZone::utc()).date();
    HistoryRead byDays;
    byDays.since = QDate(middle.year(), middle.month(), 1);
    byDays.until = byDays.since.addMonths(1).addDays(-1);
    HistoryRead everything;
    everything.clerk = QStringLiteral("petugas5");
    everything.kind = HistoryKind::Added;
    everything.since = middle.addMonths(-6);
    everything.until = middle.addMonths(6);
    HistoryRead nothing;
    nothing.clerk = QStringLiteral("tidak-ada");
    HistoryRead oneRecord;
    oneRecord.record = participants.records().idAt(rows / 2);
    // A page far down: after the entry 100,000 from the newest.
    HistoryRead deep;
    {
        // The entry numbered 100,000 below the last, as the window's previous page ended on it.
        SqliteDatabase db(longPath, SqliteDatabase::Mode::ReadOnly);
        SqliteStatement at(db,
                           "SELECT id, waktu FROM diklat_riwayat WHERE id = (SELECT max(id) FROM diklat_riwayat) - ?1");
        at.bindInt(1, std::min<qint64>(100000, entries / 2));
        if (at.step()) {
            HistoryEntry after;
            after.number = at.integer(0);
            after.when = at.qtext(1);
            deep.after = after;
        }
    }
    struct Read {
        const char* name;
        HistoryRead read;
        BenchFigures figures;
    };
    std::vector<Read> reads{{"Riwayat Semua, newest first", newest, {}},
                            {"  one clerk", byClerk, {}},
                            {"  deleted records", byKind, {}},
                            {"  one month", byDays, {}},
                            {"  clerk, kind and a year", everything, {}},
                            {"  a clerk with no entries", nothing, {}},
                            {"  a page far down (100,000 or half)", deep, {}},
                            {"Riwayat of one record", oneRecord, {}}};
    for (int i = 0; i < rounds; ++i) {
        for (Read& read : reads)
            read.figures.add(readPage(table, read.read));
    }
    std::printf("History pages of 200 entries, %lld entries in all (%d rounds):\n", static_cast<long long>(entries),
                rounds);
    for (const Read& read : reads)
        read.figures.print(read.name, "ms", "< 100 ms", read.figures.median() < 100);

    // Others' changes, seen at once: a second program's save until this one's table has it.
    BenchFigures seenLong, seenEmpty;
    {
        Settings longSettings(QFileInfo(longPath).absolutePath() + QStringLiteral("/diklat.ini"));
        Settings emptySettings(QFileInfo(emptyPath).absolutePath() + QStringLiteral("/diklat.ini"));
        DataSession mineLong(longSettings), theirsLong(longSettings), mineEmpty(emptySettings),
            theirsEmpty(emptySettings);
        RecordSource& a = mineLong.shared(SharedSource::Participants);
        RecordSource& b = theirsLong.shared(SharedSource::Participants);
        RecordSource& c = mineEmpty.shared(SharedSource::Participants);
        RecordSource& d = theirsEmpty.shared(SharedSource::Participants);
        a.waitUntilLoaded();
        b.waitUntilLoaded();
        c.waitUntilLoaded();
        d.waitUntilLoaded();
        for (int i = 1; i <= rounds; ++i) {
            seenLong.add(seenAfterMs(a, b, (i * 7919) % rows, i));
            seenEmpty.add(seenAfterMs(c, d, (i * 7919) % rows, i));
        }
    }
    std::printf("A second program's change until the open table has it (%d rounds):\n", rounds);
    seenEmpty.print("empty history", "ms", "< 2000 ms", seenEmpty.median() < 2000);
    seenLong.print(qPrintable(QStringLiteral("%1 history entries").arg(entries)), "ms", "< 2000 ms",
                   seenLong.median() < 2000);

    // On the server (scripts/with-postgres), where the trigger writes the entry: the same history,
    // copied there, up to 100,000 participants (a million entries; the test server is a throwaway).
    if (rows > 100000)
        return 0;
    const std::optional<DataSource> longServer = serverCopy(longPath, QStringLiteral("diklat_bench_riwayat"));
    const std::optional<DataSource> emptyServer = serverCopy(emptyPath, QStringLiteral("diklat_bench_kosong"));
    if (!longServer || !emptyServer)
        return 0;
    BenchFigures appendLong, appendEmpty;
    RecordSource longParticipants(*longServer, Schema::tdnp());
    RecordSource emptyParticipants(*emptyServer, Schema::tdnp());
    longParticipants.waitUntilLoaded();
    emptyParticipants.waitUntilLoaded();
    std::vector<Read> serverReads{{"Riwayat Semua, newest first", newest, {}},
                                  {"  one clerk", byClerk, {}},
                                  {"  deleted records", byKind, {}},
                                  {"  one month", byDays, {}},
                                  {"  clerk, kind and a year", everything, {}},
                                  {"Riwayat of one record", oneRecord, {}}};
    for (int i = 1; i <= rounds; ++i) {
        appendLong.add(appendOnce(longParticipants, i));
        appendEmpty.add(appendOnce(emptyParticipants, i));
        for (Read& read : serverReads)
            read.figures.add(readPage(longParticipants.records(), read.read));
    }
    std::printf("On the server, the trigger writing the entry (%d rounds):\n", rounds);
    appendEmpty.print("SIMPAN's write, empty history", "ms", "-", true);
    appendLong.print(qPrintable(QStringLiteral("SIMPAN's write, %1 history entries").arg(entries)), "ms", "< 100 ms",
                     appendLong.median() < 100);
    for (const Read& read : serverReads)
        read.figures.print(read.name, "ms", "< 100 ms", read.figures.median() < 100);
    return 0;
}
