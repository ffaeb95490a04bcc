// Importing participants from XLSX and CSV, at 10,000, 100,000 and 1,000,000, each measured as a
// whole process with its peak memory, side by side in each round with the export that wrote the
// file from the same table:
//  - diklat-admin export Tdnp --xlsx, then diklat-admin impor Tdnp of that file into an empty
//    database (its lists filled): under 3x the export, under 100 MB at 100,000;
//  - the same with --csv: under 2x the export.
// The round trip is checked on the first round: every record of the imported table equal, field by
// field, to the exported one. Then, for 100,000, where an import's time goes inside this process:
// reading and checking the file, and storing it through the table (one transaction).
// Run by hand: build/bench/export/bench_import [ROUNDS] [SIZES]   (SIZES like 10000,100000)
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "Connection.h"
#include "ImportPlan.h"
#include "RecordTable.h"
#include "Schema.h"
#include "SpreadsheetFile.h"
#include "SqliteDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

// A whole process, from its start to its end, with its peak resident memory.
Run runProcess(const QStringList& arguments) {
    std::vector<std::string> strings;
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakMb = double(usage.ru_maxrss) / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

const std::vector<std::pair<const char*, const char*>> units = {
    {"U01", "Bagian Keuangan"}, {"U02", "Bagian SDM"}, {"U03", "Bagian Umum"}, {"U04", "Teknologi Informasi"}};
const std::vector<std::pair<const char*, const char*>> materials = {{"M01", "Pengantar Komputer"},
                                                                    {"M02", "Pelayanan Prima"},
                                                                    {"M03", "Manajemen Keuangan Daerah"},
                                                                    {"M04", "Bahasa Inggris Dasar"},
                                                                    {"M05", "Kepemimpinan Tingkat IV"}};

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
        // 7919 and 36^5 share no factor: every participant gets a NIP of its own.
        std::string nip(5, '0');
        std::size_t n = (i * 7919 + 13) % (36ull * 36 * 36 * 36 * 36);
        for (int k = 4; k >= 0; --k, n /= 36)
            nip[std::size_t(k)] = digits[n % 36];
        update.bindText(1, std::string_view(nip));
        update.bindInt(2, rowids[i]);
        update.step();
        update.reset();
    }
    for (const auto& [code, name] : units) {
        SqliteStatement insert(db, "INSERT INTO Tunit VALUES (?1, ?2)");
        insert.bindText(1, std::string_view(code));
        insert.bindText(2, std::string_view(name));
        insert.step();
    }
    for (const auto& [code, name] : materials) {
        SqliteStatement insert(db, "INSERT INTO Tmateri VALUES (?1, ?2)");
        insert.bindText(1, std::string_view(code));
        insert.bindText(2, std::string_view(name));
        insert.step();
    }
    transaction.commit();
}

// A new database holding the lists, for one import.
void emptyTarget(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    Connection::create(DataSource::sqliteFile(path), [](Connection& db) {
        const std::unique_ptr<TableLoad> load = db.load();
        StoredValues values(2);
        const StoredValuesRow record(values);
        load->beginTable(Schema::tunit());
        for (const auto& [code, name] : units) {
            values = {StoredValue::text(code), StoredValue::text(name)};
            load->append(record);
        }
        load->beginTable(Schema::tmateri());
        for (const auto& [code, name] : materials) {
            values = {StoredValue::text(code), StoredValue::text(name)};
            load->append(record);
        }
        load->commit();
    });
}

// Every value of Tdnp in the order of entry, NULL told apart from the empty text, as one digest: the
// benchmark itself stays small, since a process it starts reports at least its peak memory.
QByteArray allValues(const QString& database) {
    SqliteDatabase db(database, SqliteDatabase::Mode::ReadOnly);
    SqliteStatement select(db, "SELECT * FROM Tdnp ORDER BY rowid");
    QCryptographicHash digest(QCryptographicHash::Sha256);
    while (select.step()) {
        for (int i = 0; i < Schema::tdnp().fieldCount(); ++i) {
            const std::string_view text = select.isNull(i) ? std::string_view("\x1E") : select.text(i);
            digest.addData(QByteArrayView(text.data(), qsizetype(text.size())));
            digest.addData(QByteArrayView("\x1F", 1));
        }
    }
    return digest.result();
}

struct Format {
    const char* option; // --xlsx or --csv
    const char* file;
    double target; // the import under this many times the export
    BenchFigures exported = {}, imported = {}, ratio = {}, exportMb = {}, importMb = {};
};

struct Size {
    int rows = 0;
    QString folder;
    QString source;
    QString target;
    std::vector<Format> formats;
    bool roundTrip = true;
};
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> rowCounts = {10000, 100000, 1000000};
    if (argc > 2) {
        rowCounts.clear();
        for (const QString& n : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(',')))
            rowCounts.push_back(n.toInt());
    }
    const QString admin = QStringLiteral(DIKLAT_ADMIN);
    // diklat-admin finds the data folder in its settings: a settings folder of the benchmark's own.
    const QString config = QDir::tempPath() + QStringLiteral("/diklat-bench/import-config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const auto useFolder = [&config](const QString& folder) {
        QSettings settings(config + QStringLiteral("/DIKLAT/diklat.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("data/folder"), folder);
        settings.sync();
    };

    std::vector<Size> sizes;
    for (const int rows : rowCounts) {
        Size size;
        size.rows = rows;
        size.folder = QDir::tempPath() + QStringLiteral("/diklat-bench/import-%1/").arg(rows);
        size.source = size.folder + QStringLiteral("DIKLAT.mdb");
        size.target = size.folder + QStringLiteral("target/DIKLAT.mdb");
        QDir().mkpath(size.folder + QStringLiteral("target"));
        std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(size.source));
        prepareSource(size.source, rows);
        size.formats = {{.option = "--xlsx", .file = "Tdnp.xlsx", .target = 3.0},
                        {.option = "--csv", .file = "Tdnp.csv", .target = 2.0}};
        sizes.push_back(size);
    }

    for (int round = 0; round < rounds; ++round) {
        for (Size& size : sizes) {
            const QByteArray expected = round == 0 ? allValues(size.source) : QByteArray();
            for (Format& format : size.formats) {
                const QString file = size.folder + QLatin1String(format.file);
                QFile::remove(file);
                useFolder(size.folder);
                const Run exported = runProcess(
                    {admin, QStringLiteral("export"), QStringLiteral("Tdnp"), QLatin1String(format.option), file});
                emptyTarget(size.target);
                useFolder(size.folder + QStringLiteral("target"));
                const Run imported = runProcess({admin, QStringLiteral("impor"), QStringLiteral("Tdnp"), file});
                if (!exported.ok || !imported.ok)
                    std::printf("a process failed: export %d, impor %d (%s, %d)\n", exported.ok, imported.ok,
                                format.option, size.rows);
                format.exported.add(exported.seconds);
                format.imported.add(imported.seconds);
                format.ratio.add(imported.seconds / exported.seconds);
                format.exportMb.add(exported.peakMb);
                format.importMb.add(imported.peakMb);
                if (round == 0)
                    size.roundTrip = size.roundTrip && allValues(size.target) == expected;
            }
        }
    }

    bool ok = true;
    const auto check = [&ok](const BenchFigures& f, const char* what, const char* unit, const char* target, bool met) {
        f.print(what, unit, target, met);
        ok = ok && met;
    };
    std::printf("\ndiklat-admin export and impor of Tdnp as whole processes, %d rounds:\n", rounds);
    for (const Size& size : sizes) {
        std::printf(" %d participants (XLSX %.1f MB, CSV %.1f MB):\n", size.rows,
                    QFileInfo(size.folder + QStringLiteral("Tdnp.xlsx")).size() / 1e6,
                    QFileInfo(size.folder + QStringLiteral("Tdnp.csv")).size() / 1e6);
        const bool hundredThousand = size.rows == 100000;
        for (const Format& format : size.formats) {
            const QByteArray name = QByteArray(format.option).mid(2);
            const QByteArray target = "< " + QByteArray::number(format.target, 'f', 0) + "x";
            check(format.exported, ("  export --" + name).constData(), "s", "-", true);
            check(format.imported, ("  impor " + name).constData(), "s", "-", true);
            check(format.ratio, ("  impor / export, " + name).constData(), "x", target.constData(),
                  format.ratio.median() < format.target);
            check(format.exportMb, ("  peak memory, export --" + name).constData(), "MB", "-", true);
            check(format.importMb, ("  peak memory, impor " + name).constData(), "MB",
                  hundredThousand ? "< 100 MB" : "-", !hundredThousand || format.importMb.max() < 100);
        }
        std::printf("  %-46s %s\n", "round trip, every record field by field", size.roundTrip ? "EQUAL" : "DIFFERS");
        ok = ok && size.roundTrip;
    }

    // Where the time of an import goes, inside this process, at the middle size.
    const Size& middle = sizes[sizes.size() / 2];
    std::printf("\nInside one process, %d participants:\n", middle.rows);
    for (const Format& format : middle.formats) {
        BenchFigures reading, storing;
        for (int round = 0; round < rounds; ++round) {
            emptyTarget(middle.target);
            const auto file = SpreadsheetFile::open(middle.folder + QLatin1String(format.file));
            std::optional<Import::Checked> checked;
            RecordTable target(DataSource::sqliteFile(middle.target), Schema::tdnp());
            reading.add(seconds([&] {
                const Import::Header header = Import::readHeader(*file, 0);
                const auto connection = Connection::open(DataSource::sqliteFile(middle.target));
                checked = Import::check(Schema::tdnp(), *file, 0, header,
                                        Import::Mapping::byHeader(Schema::tdnp(), header.names),
                                        Import::References::read(*connection, Schema::tdnp()), {.previewRows = 20});
            }));
            storing.add(seconds([&] { Import::store(*checked, target, Import::Mode::AllOrNothing); }));
        }
        const QByteArray name = QByteArray(format.option).mid(2);
        check(reading, ("  " + name + ": read and check the file").constData(), "s", "-", true);
        check(storing, ("  " + name + ": store through the table").constData(), "s", "-", true);
    }
    return ok ? 0 : 1;
}
