#include "Connection.h"
#include "Credentials.h"
#include "DataError.h"
#include "DataSession.h"
#include "FoundRecord.h"
#include "History.h"
#include "RecordSource.h"
#include "RecordWrites.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {
// A participant with every kind of value: dates with and without a time of day, NULLs, an accent,
// a quote and a tab.
RecordValues participant(const QString& nip) {
    RecordValues values(Schema::tdnp());
    values.setText(Tdnp::NIP, nip);
    values.setText(Tdnp::NPP, QStringLiteral("P") + nip);
    values.setText(Tdnp::Nama_Peserta, QStringLiteral("Dewi \"Ayu\"\tSëtiawati"));
    values.setDate(Tdnp::Tanggal_Lahir, QDate(1980, 2, 29));
    values.setDateTime(Tdnp::Tanggal_Pelatihan, QDateTime(QDate(2004, 8, 17), QTime(9, 30, 15)));
    values.setText(Tdnp::Alamat, QString());
    values.setText(Tdnp::unit, QStringLiteral("Bagian Umum"));
    return values;
}

std::vector<HistoryEntry> historyOf(RecordTable& table, std::optional<RecordId> record = std::nullopt) {
    std::vector<HistoryEntry> entries;
    HistoryRead read;
    read.record = record;
    read.newestFirst = false;
    table.readHistory(read, [&entries](const HistoryEntry& entry) { entries.push_back(entry); });
    return entries;
}

std::vector<HistoryEntry> historyOf(const DataSource& source) {
    std::vector<HistoryEntry> entries;
    HistoryRead read;
    read.newestFirst = false;
    Connection::open(source)->readHistory(read, [&entries](const HistoryEntry& entry) { entries.push_back(entry); });
    return entries;
}

QString serverLogin(const TestDataFolder& data) {
    ServerSession session(data.source().location);
    return session.query(QStringLiteral("SELECT session_user")).at(0).at(0);
}

// Every text a history entry holds, for looking for what must never be there.
QString everythingIn(const std::vector<HistoryEntry>& entries) {
    QString all;
    for (const HistoryEntry& entry : entries) {
        all += entry.when + entry.clerk + QLatin1String(entry.table ? entry.table->name : "");
        for (const auto* values : {&entry.before, &entry.after}) {
            if (*values) {
                for (const StoredValue& value : **values)
                    all += QString::fromUtf8(value.bytes) + QLatin1Char('|');
            }
        }
    }
    return all;
}

void addEngines() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}
} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKindOfChangeIsRecordedWithWhoAndTheValues_data() { addEngines(); }
    void everyKindOfChangeIsRecordedWithWhoAndTheValues();
    void anotherToolsChangesOnTheServerAreRecordedWithItsLogin();
    void aDeletedRecordAndAnEarlierVersionComeBack_data() { addEngines(); }
    void aDeletedRecordAndAnEarlierVersionComeBack();
    void pagesAndFiltersSelectExactlyTheirEntries_data() { addEngines(); }
    void pagesAndFiltersSelectExactlyTheirEntries();
    void aDatabaseWithoutTheHistoryTakesNoWrite();
    void anotherProgramsChangesReachTheOpenTable_data() { addEngines(); }
    void anotherProgramsChangesReachTheOpenTable();
    void aRecordBeingTypedIntoWaitsAndItsWriteIsAConflict_data() { addEngines(); }
    void aRecordBeingTypedIntoWaitsAndItsWriteIsAConflict();
    void noPasswordOrHashIsRecorded_data() { addEngines(); }
    void noPasswordOrHashIsRecorded();
};

void TestHistory::everyKindOfChangeIsRecordedWithWhoAndTheValues() {
    QFETCH(int, engine);
    const bool server = engine == int(DataSource::Engine::Postgresql);
    DIKLAT_NEED_SERVER_FOR(server);
    TestDataFolder data(true, DataSource::Engine(engine));
    DataSource source = data.source();
    source.clerk = QStringLiteral("andi");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    RecordSource participants(source, Schema::tdnp());
    const RecordValues added = participant(QStringLiteral("10001"));
    const RecordId id = participants.append(added);
    const RecordValues stored = participants.currentValues();
    changeCurrent(participants, {{Tdnp::Telepon, QStringLiteral("0812")}});
    const RecordValues changed = participants.currentValues();
    // A write that leaves the record as it is changes nothing, and is no entry.
    participants.change(id, changed);
    participants.deleteCurrent();
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);

    const std::vector<HistoryEntry> entries = historyOf(participants.records(), id);
    QCOMPARE(entries.size(), size_t(3));
    const std::vector<HistoryKind> kinds{HistoryKind::Added, HistoryKind::Changed, HistoryKind::Removed};
    // On a file the program names its clerk; on a server the server names its login, whatever the program says.
    const QString clerk = server ? serverLogin(data) : QStringLiteral("andi");
    for (size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry& entry = entries[i];
        QCOMPARE(entry.kind, kinds[i]);
        QCOMPARE(entry.table, &Schema::tdnp());
        QCOMPARE(entry.record, id);
        QCOMPARE(entry.clerk, clerk);
        QCOMPARE(entry.restoredFrom, qint64(0));
        const QDateTime when = QDateTime::fromString(entry.when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(when.isValid(), qPrintable(entry.when));
        if (!server)
            QVERIFY2(when >= before && when <= after, qPrintable(entry.when));
        if (i > 0)
            QVERIFY(entries[i - 1].number < entry.number);
    }
    QVERIFY(!entries[0].before);
    QCOMPARE(*entries[0].after, stored.stored());
    QCOMPARE(stored.text(Tdnp::Tanggal_Pelatihan), QStringLiteral("2004-08-17 09:30:15"));
    QCOMPARE(*entries[1].before, stored.stored());
    QCOMPARE(*entries[1].after, changed.stored());
    QCOMPARE(*entries[2].before, changed.stored());
    QVERIFY(!entries[2].after);
    QVERIFY(!entries[0].canBeRestored());
    QVERIFY(entries[2].canBeRestored());
}

void TestHistory::anotherToolsChangesOnTheServerAreRecordedWithItsLogin() {
    DIKLAT_NEED_SERVER_FOR(true);
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        QSKIP("psql is not installed");
    TestDataFolder data(true, DataSource::Engine::Postgresql);
    ServerSession owner(data.source().location);
    const QString schema = owner.query(QStringLiteral("SELECT current_schema()")).at(0).at(0);
    // A login of its own, as another clerk's psql would have.
    const QString login = QStringLiteral("h24_psql_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("sandi-%1").arg(QCoreApplication::applicationPid());
    owner.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
    owner.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(login, password));
    owner.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, login));
    owner.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Tunit\" TO %1").arg(login));

    QUrl address(TestServer::uri());
    address.setUserName(login);
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), password);
    environment.remove(QStringLiteral("PGPASSFILE"));
    tool.setProcessEnvironment(environment);
    tool.start(psql,
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), address.toString(), QStringLiteral("-c"),
                QStringLiteral("SET search_path TO %1; INSERT INTO \"Tunit\" VALUES ('U1', 'Umum'), ('U2', 'SDM'); "
                               "UPDATE \"Tunit\" SET \"Nama_Unit\" = 'Bagian Umum' WHERE \"Kode_Unit\" = 'U1'; "
                               "UPDATE \"Tunit\" SET \"Nama_Unit\" = 'SDM' WHERE \"Kode_Unit\" = 'U2'; "
                               "DELETE FROM \"Tunit\" WHERE \"Kode_Unit\" = 'U2'")
                    .arg(schema)});
    QVERIFY(tool.waitForFinished(120000));
    const QByteArray errors = tool.readAllStandardError();
    owner.exec(QStringLiteral("REVOKE ALL ON \"Tunit\" FROM %1").arg(login));
    owner.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(schema, login));
    owner.exec(QStringLiteral("DROP ROLE %1").arg(login));
    QVERIFY2(tool.exitCode() == 0, errors.constData());

    // The second UPDATE wrote what was there: no change, no entry.
    const std::vector<HistoryEntry> entries = historyOf(data.source());
    QCOMPARE(entries.size(), size_t(4));
    const auto unit = [](const char* code, const char* name) {
        return StoredValues{StoredValue::text(code), StoredValue::text(name)};
    };
    QCOMPARE(entries[0].kind, HistoryKind::Added);
    QCOMPARE(*entries[0].after, unit("U1", "Umum"));
    QCOMPARE(entries[1].kind, HistoryKind::Added);
    QCOMPARE(entries[2].kind, HistoryKind::Changed);
    QCOMPARE(*entries[2].before, unit("U1", "Umum"));
    QCOMPARE(*entries[2].after, unit("U1", "Bagian Umum"));
    QCOMPARE(entries[2].record, entries[0].record);
    QCOMPARE(entries[3].kind, HistoryKind::Removed);
    QCOMPARE(*entries[3].before, unit("U2", "SDM"));
    QCOMPARE(entries[3].record, entries[1].record);
    for (const HistoryEntry& entry : entries) {
        QCOMPARE(entry.clerk, login);
        QCOMPARE(entry.table, &Schema::tunit());
    }
    // Nobody but the trigger writes an entry: not even a clerk who may change the tables.
    owner.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(login, password));
    owner.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, login));
    owner.exec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON \"Tunit\" TO %1").arg(login));
    QProcess forger;
    forger.setProcessEnvironment(environment);
    forger.start(psql,
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                  QStringLiteral("-d"), address.toString(), QStringLiteral("-c"),
                  QStringLiteral("SET search_path TO %1; DELETE FROM diklat_riwayat").arg(schema)});
    QVERIFY(forger.waitForFinished(120000));
    owner.exec(QStringLiteral("REVOKE ALL ON \"Tunit\" FROM %1").arg(login));
    owner.exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(schema, login));
    owner.exec(QStringLiteral("DROP ROLE %1").arg(login));
    QVERIFY(forger.exitCode() != 0);
    QCOMPARE(historyOf(data.source()).size(), size_t(4));
}

void TestHistory::aDeletedRecordAndAnEarlierVersionComeBack() {
    QFETCH(int, engine);
    DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
    TestDataFolder data(true, DataSource::Engine(engine));
    RecordSource participants(data.source(), Schema::tdnp());
    appendRecord(participants, {{Tdnp::NIP, QStringLiteral("10000")}});
    const RecordId id = participants.append(participant(QStringLiteral("10001")));
    const RecordValues original = participants.currentValues();
    participants.deleteCurrent();
    const HistoryEntry deleted = historyOf(participants.records(), id).back();
    QCOMPARE(deleted.kind, HistoryKind::Removed);

    const RecordId back = participants.records().restoreFromHistory(deleted.number);
    QVERIFY(back != id);
    const int row = participants.records().rowOf(back);
    QCOMPARE(row, participants.records().loadedCount() - 1);
    QCOMPARE(participants.records().values(row), original);
    // The database holds it so, read afresh.
    RecordSource reread(data.source(), Schema::tdnp());
    QCOMPARE(reread.recordCount(), 2);
    QCOMPARE(reread.records().values(1), original);
    const HistoryEntry restored = historyOf(participants.records(), back).front();
    QCOMPARE(restored.kind, HistoryKind::Added);
    QCOMPARE(restored.restoredFrom, deleted.number);
    QCOMPARE(*restored.after, original.stored());

    // An earlier version: the record holds again what it held before the change.
    QVERIFY(participants.moveToRecord(back));
    changeCurrent(participants, {{Tdnp::Nama_Peserta, QStringLiteral("Salah ketik")}, {Tdnp::Alamat, {}}});
    const HistoryEntry change = historyOf(participants.records(), back).back();
    QCOMPARE(change.kind, HistoryKind::Changed);
    QCOMPARE(participants.records().restoreFromHistory(change.number), back);
    QCOMPARE(participants.records().values(participants.records().rowOf(back)), original);
    const HistoryEntry undone = historyOf(participants.records(), back).back();
    QCOMPARE(undone.kind, HistoryKind::Changed);
    QCOMPARE(undone.restoredFrom, change.number);
    QCOMPARE(participants.recordCount(), 2);

    // An added record holds nothing from before: nothing to bring back, and nothing changes.
    const HistoryEntry added = historyOf(participants.records(), back).front();
    try {
        participants.records().restoreFromHistory(added.number);
        QFAIL("an added record was brought back");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QString::number(added.number)), qPrintable(error.text()));
    }
    QCOMPARE(historyOf(participants.records()).size(), size_t(6));
}

void TestHistory::pagesAndFiltersSelectExactlyTheirEntries() {
    QFETCH(int, engine);
    DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
    TestDataFolder data(true, DataSource::Engine(engine));
    // Entries as the history holds them: three clerks over five days, several in one second.
    const QStringList clerks{QStringLiteral("andi"), QStringLiteral("budi"), QStringLiteral("citra")};
    const char* kinds[] = {"tambah", "ubah", "hapus"};
    struct Made {
        int number;
        QDate day;
        QString clerk;
        QString kind;
        QString table;
    };
    std::vector<Made> made;
    for (int i = 1; i <= 60; ++i) {
        const QDate day = QDate(2026, 12, 20).addDays(i % 5);
        const QString when =
            day.toString(Qt::ISODate) + QStringLiteral(" 10:00:%1").arg(i % 3, 2, 10, QLatin1Char('0'));
        const QString table = i % 7 == 0 ? QStringLiteral("Tunit") : QStringLiteral("Tdnp");
        const QString kind = QLatin1String(kinds[i % 3]);
        const QString clerk = clerks[(i / 2) % 3];
        made.push_back({i, day, clerk, kind, table});
        const QString json = QStringLiteral("{\"NIP\": \"%1\"}").arg(i);
        data.exec(QStringLiteral("INSERT INTO diklat_riwayat (id, waktu, pengguna, tabel, data, jenis, sebelum, "
                                 "sesudah) VALUES ($1, $2%1, $3, $4, $5, $6, $7%2, $8%2)")
                      .arg(data.onServer() ? QStringLiteral("::timestamptz") : QString(),
                           data.onServer() ? QStringLiteral("::jsonb") : QString()),
                  {i, when, clerk, table, i % 4, kind, kind == QLatin1String("tambah") ? QVariant() : QVariant(json),
                   kind == QLatin1String("hapus") ? QVariant() : QVariant(json)});
    }
    RecordSource participants(data.source(), Schema::tdnp());
    QCOMPARE(participants.records().historyClerks(), clerks);

    struct Case {
        const char* name;
        HistoryRead read;
        std::function<bool(const Made&)> selects;
    };
    HistoryRead byClerk;
    byClerk.clerk = QStringLiteral("budi");
    HistoryRead byKind;
    byKind.kind = HistoryKind::Removed;
    HistoryRead byDays;
    byDays.since = QDate(2026, 12, 21);
    byDays.until = QDate(2026, 12, 22);
    HistoryRead all4;
    all4.clerk = QStringLiteral("citra");
    all4.kind = HistoryKind::Changed;
    all4.since = QDate(2026, 12, 22);
    HistoryRead oneRecord;
    oneRecord.record = 2;
    const std::vector<Case> cases{
        {"everything", {}, [](const Made&) { return true; }},
        {"one clerk", byClerk, [](const Made& m) { return m.clerk == QLatin1String("budi"); }},
        {"one kind", byKind, [](const Made& m) { return m.kind == QLatin1String("hapus"); }},
        {"two days", byDays,
         [](const Made& m) { return m.day >= QDate(2026, 12, 21) && m.day <= QDate(2026, 12, 22); }},
        {"clerk, kind and days", all4,
         [](const Made& m) {
             return m.clerk == QLatin1String("citra") && m.kind == QLatin1String("ubah") &&
                    m.day >= QDate(2026, 12, 22);
         }},
        {"one record", oneRecord, [](const Made& m) { return m.number % 4 == 2; }},
    };
    for (const Case& c : cases) {
        // Expected: the table's entries the filter selects, newest first (by moment, then number).
        std::vector<const Made*> expected;
        for (const Made& m : made) {
            if (m.table == QLatin1String("Tdnp") && c.selects(m))
                expected.push_back(&m);
        }
        const auto whenOf = [](const Made& m) {
            return std::make_pair(m.day.toString(Qt::ISODate) + QString::number(m.number % 3), m.number);
        };
        std::sort(expected.begin(), expected.end(), [&](const Made* a, const Made* b) {
            if (c.read.record)
                return a->number > b->number;
            return whenOf(*a) > whenOf(*b);
        });
        // Read in pages of 4, each after the last entry of the one before.
        std::vector<qint64> numbers;
        HistoryRead page = c.read;
        page.limit = 4;
        for (int pages = 0; pages < 100; ++pages) {
            std::vector<HistoryEntry> got;
            participants.records().readHistory(page, [&got](const HistoryEntry& e) { got.push_back(e); });
            for (const HistoryEntry& e : got)
                numbers.push_back(e.number);
            if (got.size() < 4)
                break;
            page.after = got.back();
        }
        std::vector<qint64> wanted;
        for (const Made* m : expected)
            wanted.push_back(m->number);
        QVERIFY2(numbers == wanted, c.name);
    }
}

void TestHistory::aDatabaseWithoutTheHistoryTakesNoWrite() {
    // A file of an older program that cannot be upgraded now is read, but no change goes unrecorded.
    TestDataFolder data;
    data.exec(QStringLiteral("DROP TABLE diklat_riwayat"));
    data.exec(QStringLiteral("PRAGMA user_version = 2"));
    data.insert(QStringLiteral("Tunit"), {{"U1", "Umum"}});
    DataSource source = data.source();
    source.keepsSchema = true;
    RecordSource units(source, Schema::tunit());
    QCOMPARE(units.recordCount(), 1);
    try {
        changeCurrent(units, {{Tunit::Nama_Unit, QStringLiteral("Bagian Umum")}});
        QFAIL("a change was written without its history");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("diklat-admin upgrade")), qPrintable(error.text()));
    }
    QCOMPARE(data.rows(QStringLiteral("Tunit")).first().at(1), QStringLiteral("Umum"));
}

void TestHistory::anotherProgramsChangesReachTheOpenTable() {
    QFETCH(int, engine);
    DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
    TestDataFolder data(true, DataSource::Engine(engine));
    data.insert(QStringLiteral("Tunit"), {{"U1", "Umum"}, {"U2", "SDM"}, {"U3", "Keuangan"}});
    DataSession mine(data.settings());
    RecordSource& units = mine.shared(SharedSource::Units);
    units.moveTo(1);
    const RecordId current = units.currentId();

    // The other program: a session of its own, with connections of its own.
    DataSession other(data.settings());
    RecordSource& theirs = other.shared(SharedSource::Units);
    theirs.moveTo(2);
    changeCurrent(theirs, {{Tunit::Nama_Unit, QStringLiteral("Keuangan dan Aset")}});
    appendRecord(theirs, {{Tunit::Kode_Unit, QStringLiteral("U4")}, {Tunit::Nama_Unit, QStringLiteral("Diklat")}});
    theirs.moveFirst();
    theirs.deleteCurrent();

    // Seen without reopening, however busy the machine: a generous limit, not a figure.
    QTRY_COMPARE_WITH_TIMEOUT(units.loadedCount(), 3, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(units.records().text(1, Tunit::Nama_Unit), QStringLiteral("Keuangan dan Aset"), 60000);
    QCOMPARE(units.records().text(2, Tunit::Kode_Unit), QStringLiteral("U4"));
    QCOMPARE(units.records().text(0, Tunit::Kode_Unit), QStringLiteral("U2"));
    // The clerk's current record stays: the same record, now one row up.
    QVERIFY(units.hasCurrent());
    QCOMPARE(units.currentId(), current);
    QCOMPARE(units.text(Tunit::Kode_Unit), QStringLiteral("U2"));
}

void TestHistory::aRecordBeingTypedIntoWaitsAndItsWriteIsAConflict() {
    QFETCH(int, engine);
    DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
    TestDataFolder data(true, DataSource::Engine(engine));
    data.insert(QStringLiteral("Tunit"), {{"U1", "Umum"}, {"U2", "SDM"}});
    DataSession mine(data.settings());
    RecordSource& units = mine.shared(SharedSource::Units);
    // The clerk's dialog found U1 and shows it: it is held while they type.
    std::optional<FoundRecord> found = FoundRecord::of(units);

    DataSession other(data.settings());
    RecordSource& theirs = other.shared(SharedSource::Units);
    changeCurrent(theirs, {{Tunit::Nama_Unit, QStringLiteral("Bagian Umum")}});
    theirs.moveNext();
    changeCurrent(theirs, {{Tunit::Nama_Unit, QStringLiteral("Bagian SDM")}});
    // Both were told together; the one not held shows, the held one waits.
    QTRY_COMPARE_WITH_TIMEOUT(units.records().text(1, Tunit::Nama_Unit), QStringLiteral("Bagian SDM"), 60000);
    QCOMPARE(units.records().text(0, Tunit::Nama_Unit), QStringLiteral("Umum"));
    QVERIFY(found->isCurrentIn(units));

    // The clerk's write meets the other change as a conflict, as it always did, and nothing is written over it.
    RecordValues typed = found->values();
    typed.setText(Tunit::Nama_Unit, QStringLiteral("Umum dan Rumah Tangga"));
    try {
        units.change(found->id(), typed);
        QFAIL("the other clerk's change was written over");
    } catch (const DataError& error) {
        QCOMPARE(error.kind(), DataError::Kind::Conflict);
        QVERIFY(error.detail().contains(QStringLiteral("Umum dan Rumah Tangga")));
    }
    QCOMPARE(units.records().text(0, Tunit::Nama_Unit), QStringLiteral("Bagian Umum"));
    found.reset();
    QCOMPARE(data.rows(QStringLiteral("Tunit")).first().at(1), QStringLiteral("Bagian Umum"));

    // A hold that ends without a write lets the waiting change in.
    found = FoundRecord::of(units);
    changeCurrent(theirs, {{Tunit::Nama_Unit, QStringLiteral("SDM lagi")}});
    theirs.moveFirst();
    changeCurrent(theirs, {{Tunit::Nama_Unit, QStringLiteral("Umum lagi")}});
    QTRY_COMPARE_WITH_TIMEOUT(units.records().text(1, Tunit::Nama_Unit), QStringLiteral("SDM lagi"), 60000);
    QCOMPARE(units.records().text(0, Tunit::Nama_Unit), QStringLiteral("Bagian Umum"));
    found.reset();
    QCOMPARE(units.records().text(0, Tunit::Nama_Unit), QStringLiteral("Umum lagi"));
}

void TestHistory::noPasswordOrHashIsRecorded() {
    QFETCH(int, engine);
    const bool server = engine == int(DataSource::Engine::Postgresql);
    DIKLAT_NEED_SERVER_FOR(server);
    TestDataFolder data(true, DataSource::Engine(engine));
    const QString password = QStringLiteral("Rahasia-Kantor-42");
    Credentials::store(data.settings(), QStringLiteral("petugas"), password);
    const QString hash = data.settings().text(Settings::Key::LoginPasswordHash);
    QVERIFY(!hash.isEmpty());
    DataSession session(data.settings());
    session.signInAs(QStringLiteral("petugas"));
    RecordSource& units = session.shared(SharedSource::Units);
    appendRecord(units, {{Tunit::Kode_Unit, QStringLiteral("U1")}, {Tunit::Nama_Unit, QStringLiteral("Umum")}});
    changeCurrent(units, {{Tunit::Nama_Unit, QStringLiteral("Bagian Umum")}});
    units.deleteCurrent();

    QStringList secrets{password, hash, QStringLiteral("$argon2")};
    if (server) {
        // The server's own password, which libpq reads from its password file.
        QFile file(QString::fromLocal8Bit(qgetenv("PGPASSFILE")));
        if (file.open(QIODevice::ReadOnly))
            secrets << QString::fromUtf8(file.readAll()).trimmed().section(QLatin1Char(':'), 4);
    }
    const std::vector<HistoryEntry> entries = historyOf(data.source());
    QCOMPARE(entries.size(), size_t(3));
    const QString all = everythingIn(entries);
    for (const QString& secret : secrets)
        QVERIFY2(!secret.isEmpty() && !all.contains(secret), qPrintable(secret.left(3)));
    if (!server)
        QCOMPARE(entries.front().clerk, QStringLiteral("petugas"));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
