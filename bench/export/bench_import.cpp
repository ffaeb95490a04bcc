// Importing participants from XLSX and CSV into an empty database, next to exporting the same table
// to that file, in the same rounds: time (min/median/max), the import's peak memory, and the round
// trip (every record of the imported table equal, field by field, to the exported one).
#include "BigTdnp.h"
#include "Connection.h"
#include "ImportPlan.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "Schema.h"
#include "SpreadsheetExport.h"
#include "SpreadsheetFile.h"
#include "SqliteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
long statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size())) * 1024;
    }
    return 0;
}

bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Range {
    double min, median, max;
};

Range range(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void row(const char* what, const Range& r, const char* unit) {
    std::printf("%-46s min %8.3f  median %8.3f  max %8.3f %s\n", what, r.min, r.median, r.max, unit);
}

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-46s %8.2f %-2s (target < %.1f %s) %s\n", what, value, unit, target, unit,
                value < target ? "OK" : "MISSED");
}

// The benchmark's participants as an import takes them: NIPs of five characters (the entry
// dialogs' limit), and the units and materials in their lists.
void prepareSource(const QString& path, int rows) {
    makeBigTdnp(path, rows);
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    SqliteStatement listed(db, "SELECT count(*) FROM Tunit");
    listed.step();
    if (listed.integer(0) > 0)
        return;
    listed.reset();
    db.exec("PRAGMA synchronous = OFF");
    SqliteTransaction transaction(db);
    SqliteStatement ids(db, "SELECT rowid FROM Tdnp ORDER BY rowid");
    std::vector<std::int64_t> rowids;
    while (ids.step())
        rowids.push_back(ids.integer(0));
    SqliteStatement update(db, "UPDATE Tdnp SET NIP = ?1 WHERE rowid = ?2");
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        std::string nip(5, '0');
        std::size_t n = (i * 7919 + 13) % (36ull * 36 * 36 * 36 * 36);
        for (int k = 4; k >= 0; --k, n /= 36)
            nip[std::size_t(k)] = digits[n % 36];
        update.bindText(1, std::string_view(nip));
        update.bindInt(2, rowids[i]);
        update.step();
        update.reset();
    }
    db.exec("INSERT INTO Tunit VALUES ('U01','Bagian Keuangan'),('U02','Bagian SDM'),('U03','Bagian Umum'),"
            "('U04','Teknologi Informasi')");
    db.exec("INSERT INTO Tmateri VALUES ('M01','Pengantar Komputer'),('M02','Pelayanan Prima'),"
            "('M03','Manajemen Keuangan Daerah'),('M04','Bahasa Inggris Dasar'),('M05','Kepemimpinan Tingkat IV')");
    transaction.commit();
}

// A new database holding the lists, for one import.
void emptyTarget(const QString& path) {
    for (const char* suffix : {"", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    Connection::create(DataSource::sqliteFile(path), [](Connection& db) {
        const std::unique_ptr<TableLoad> load = db.load();
        StoredValues values(2);
        const StoredValuesRow record(values);
        load->beginTable(Schema::tunit());
        for (const auto& [code, name] : {std::pair{"U01", "Bagian Keuangan"}, {"U02", "Bagian SDM"},
                                         {"U03", "Bagian Umum"}, {"U04", "Teknologi Informasi"}}) {
            values = {StoredValue::text(code), StoredValue::text(name)};
            load->append(record);
        }
        load->beginTable(Schema::tmateri());
        for (const auto& [code, name] :
             {std::pair{"M01", "Pengantar Komputer"}, {"M02", "Pelayanan Prima"}, {"M03", "Manajemen Keuangan Daerah"},
              {"M04", "Bahasa Inggris Dasar"}, {"M05", "Kepemimpinan Tingkat IV"}}) {
            values = {StoredValue::text(code), StoredValue::text(name)};
            load->append(record);
        }
        load->commit();
    });
}

// The share of the last import's time spent storing (the rest reads and checks).
double storeSeconds = 0;

// diklat-admin impor, in this process.
qint64 importFile(const QString& file, const QString& database) {
    const auto spreadsheet = SpreadsheetFile::open(file);
    const Import::Header header = Import::readHeader(*spreadsheet, 0);
    const auto connection = Connection::open(DataSource::sqliteFile(database));
    const Import::References references = Import::References::read(*connection, Schema::tdnp());
    const Import::Checked checked =
        Import::check(Schema::tdnp(), *spreadsheet, 0, header, Import::Mapping::byHeader(Schema::tdnp(), header.names),
                      references, {.previewRows = 20});
    if (checked.rejectedRows() > 0)
        std::printf("rejected: %s\n", qPrintable(Import::describeProblems(checked, 3)));
    qint64 stored = 0;
    storeSeconds = seconds([&] { stored = Import::store(checked, *connection, Import::Mode::AllOrNothing); });
    return stored;
}

std::vector<std::string> allValues(const QString& database) {
    SqliteDatabase db(database, SqliteDatabase::Mode::ReadOnly);
    SqliteStatement select(db, "SELECT * FROM Tdnp ORDER BY rowid");
    std::vector<std::string> values;
    while (select.step()) {
        std::string record;
        for (int i = 0; i < 11; ++i) {
            record += select.isNull(i) ? std::string("<NULL>") : std::string(select.text(i));
            record += '\x1F';
        }
        values.push_back(std::move(record));
    }
    return values;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench/import-%1").arg(rows);
    const QString source = folder + QStringLiteral("/DIKLAT.mdb");
    const QString target = folder + QStringLiteral("/target/DIKLAT.mdb");
    QDir().mkpath(folder + QStringLiteral("/target"));
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(source));
    prepareSource(source, rows);
    const QString xlsx = folder + QStringLiteral("/Tdnp.xlsx");
    const QString csv = folder + QStringLiteral("/Tdnp.csv");
    stepThroughTdnp(source);

    const RecordSource opened(DataSource::sqliteFile(source), Schema::tdnp());
    const RecordSourceTable table(opened);
    const std::vector<std::string> expected = allValues(source);
    std::vector<double> plain, xlsxOut, xlsxIn, csvOut, csvIn, xlsxStore, csvStore;
    long xlsxPeak = 0;
    long csvPeak = 0;
    bool roundTrip = true;
    const bool peaks = resetPeak();
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(seconds([&] { stepThroughTdnp(source); }));
        QFile::remove(xlsx);
        xlsxOut.push_back(seconds([&] { SpreadsheetExport::writeXlsx(xlsx, {&table}); }));
        emptyTarget(target);
        long before = statusBytes("VmRSS:");
        resetPeak();
        xlsxIn.push_back(seconds([&] { importFile(xlsx, target); }));
        xlsxStore.push_back(storeSeconds);
        xlsxPeak = std::max(xlsxPeak, statusBytes("VmHWM:") - before);
        if (round == 0)
            roundTrip = roundTrip && allValues(target) == expected;
        QFile::remove(csv);
        csvOut.push_back(seconds([&] { SpreadsheetExport::writeCsv(csv, table); }));
        emptyTarget(target);
        before = statusBytes("VmRSS:");
        resetPeak();
        csvIn.push_back(seconds([&] { importFile(csv, target); }));
        csvStore.push_back(storeSeconds);
        csvPeak = std::max(csvPeak, statusBytes("VmHWM:") - before);
        if (round == 0)
            roundTrip = roundTrip && allValues(target) == expected;
    }
    std::printf("\n%d participants, %d rounds; XLSX %.1f MB, CSV %.1f MB\n", rows, rounds, QFileInfo(xlsx).size() / 1e6,
                QFileInfo(csv).size() / 1e6);
    row("plain C step-through (sqlite3 API)", range(plain), "s");
    row("export XLSX (open record source)", range(xlsxOut), "s");
    row("import XLSX (read, check, store)", range(xlsxIn), "s");
    row("  of which storing (one transaction)", range(xlsxStore), "s");
    row("export CSV (open record source)", range(csvOut), "s");
    row("import CSV (read, check, store)", range(csvIn), "s");
    row("  of which storing (one transaction)", range(csvStore), "s");
    std::printf("\n");
    verdict("import XLSX / export XLSX (medians)", range(xlsxIn).median / range(xlsxOut).median, 3.0, "x");
    verdict("import CSV / export CSV (medians)", range(csvIn).median / range(csvOut).median, 2.0, "x");
    std::printf("%-46s %8.2f x (r on every cell: within 5x)\n", "export XLSX / step-through (medians)",
                range(xlsxOut).median / range(plain).median);
    if (peaks) {
        verdict("import XLSX peak memory above the baseline", xlsxPeak / 1e6, 100, "MB");
        verdict("import CSV peak memory above the baseline", csvPeak / 1e6, 100, "MB");
    }
    std::printf("%-46s %s\n", "round trip, every record field by field", roundTrip ? "EQUAL" : "DIFFERS");
    return roundTrip ? 0 : 1;
}
