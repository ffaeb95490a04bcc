/*
 * Generates a participants file of a given size and offers a raw read of it for comparison.
 * makeBigTdnp asks participantCount whether the file already fits; otherwise it deletes the file,
 * creates it through Connection and fills Tdnp with one prepared insert in one transaction. The
 * values come from the word lists, the row number and a generator with a fixed seed.
 * stepThroughTdnp opens a connection of its own and shares nothing with the writer but the path.
 */
#include "BigTdnp.h"

#include "Connection.h"
#include "SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>
#include <random>
#include <sqlite3.h>

namespace {
// A DataError on opening or counting becomes -1, which equals no row count from zero up, so
// makeBigTdnp builds the file anew.
int participantCount(const QString& path) {
    try {
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
        SqliteStatement count(db, "SELECT count(*) FROM Tdnp");
        return count.step() ? static_cast<int>(count.integer(0)) : -1;
    } catch (const DataError&) {
        return -1;
    }
}

constexpr std::array firstNames{"Agus",  "Budi",   "Citra",   "Dewi",    "Eko",   "Fitri", "Gita",    "Hendra",
                                "Indah", "Joko",   "Kartika", "Lestari", "Made",  "Nurul", "Oktavia", "Putu",
                                "Rina",  "Slamet", "Tuti",    "Wulan",   "Yusuf", "Zainal"};
constexpr std::array lastNames{"Santoso", "Wijaya",   "Hartono", "Saputra", "Nugroho",  "Rahmawati", "Kurniawan",
                               "Lestari", "Setiawan", "Hidayat", "Siregar", "Sitompul", "Gunawan",   "Susanto"};
constexpr std::array places{"Jakarta",   "Bandung",  "Surabaya", "Medan",  "Semarang",  "Yogyakarta", "Makassar",
                            "Palembang", "Denpasar", "Malang",   "Padang", "Pontianak", "Manado",     "Ambon"};
constexpr std::array streets{"Merdeka",  "Sudirman",   "Gatot Subroto", "Diponegoro", "Kartini",
                             "Pahlawan", "Gajah Mada", "Ahmad Yani",    "Pemuda",     "Veteran"};
constexpr std::array education{"SMA",        "D3 Akuntansi", "D3 Teknik Informatika",
                               "S1 Hukum",   "S1 Manajemen", "S1 Teknik Sipil",
                               "S1 Ekonomi", "S2 Manajemen", "S1 Psikologi"};
constexpr std::array units{"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"};
constexpr std::array materials{"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah",
                               "Bahasa Inggris Dasar", "Kepemimpinan Tingkat IV"};
} // namespace

void makeBigTdnp(const QString& path, int rows) {
    if (participantCount(path) == rows)
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    Connection::create(DataSource::sqliteFile(path));
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    // SQLite then waits for no disk sync and keeps its rollback journal in memory, which speeds up
    // the fill; a crash midway can corrupt the file.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA journal_mode = MEMORY");
    std::mt19937 random(20041);
    auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
    SqliteTransaction transaction(db);
    // The eleven fields of the old program by name; a field added since stays NULL.
    SqliteStatement insert(db, "INSERT INTO Tdnp (NIP, NPP, Nama_Peserta, Tempat_Lahir, Tanggal_Lahir, "
                               "Tanggal_Pelatihan, Alamat, Telepon, Pendidikan, unit, Materi) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // The longest text is an address such as "Jl. Gatot Subroto No. 300 RT 20/RW 15, Yogyakarta",
    // 49 characters, so nothing is cut off.
    char buffer[128];
    // 7919 shares no factor with 10,000,000, so a NIP repeats only after that many rows: i = 1
    // gives 0007919, and i = 1263 gives 10,001,697, which wraps to 0001697. The product is taken
    // in long long because an int would overflow from i = 271,182.
    for (int i = 0; i < rows; ++i) {
        // NIPs are unique and in no order, as an office's numbers are.
        std::snprintf(buffer, sizeof buffer, "%07d", static_cast<int>((static_cast<long long>(i) * 7919) % 10000000));
        insert.bindText(1, QByteArray(buffer));
        std::snprintf(buffer, sizeof buffer, "P%04d", i % 10000);
        insert.bindText(2, QByteArray(buffer));
        std::snprintf(buffer, sizeof buffer, "%s %s", pick(firstNames), pick(lastNames));
        insert.bindText(3, QByteArray(buffer));
        insert.bindText(4, QByteArray(pick(places)));
        // Days stop at 28, so the date exists in each month, February included; years run from
        // 1950 to 1999.
        std::snprintf(buffer, sizeof buffer, "19%02d-%02d-%02d", 50 + int(random() % 50), 1 + int(random() % 12),
                      1 + int(random() % 28));
        insert.bindText(5, QByteArray(buffer));
        // Times fall on a quarter hour from 08:00 to 16:45.
        std::snprintf(buffer, sizeof buffer, "20%02d-%02d-%02d %02d:%02d:00", int(random() % 20),
                      1 + int(random() % 12), 1 + int(random() % 28), 8 + int(random() % 9), 15 * int(random() % 4));
        insert.bindText(6, QByteArray(buffer));
        std::snprintf(buffer, sizeof buffer, "Jl. %s No. %d RT %02d/RW %02d, %s", pick(streets),
                      1 + int(random() % 300), 1 + int(random() % 20), 1 + int(random() % 15), pick(places));
        insert.bindText(7, QByteArray(buffer));
        std::snprintf(buffer, sizeof buffer, "0%02d-%07d", 21 + int(random() % 70), int(random() % 10000000));
        insert.bindText(8, QByteArray(buffer));
        insert.bindText(9, QByteArray(pick(education)));
        insert.bindText(10, QByteArray(pick(units)));
        insert.bindText(11, QByteArray(pick(materials)));
        insert.step();
        insert.reset();
    }
    transaction.commit();
}

long stepThroughTdnp(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, * FROM Tdnp", -1, &stmt, nullptr);
    long bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            // sqlite3_column_text comes first because it turns a number into text, and
            // sqlite3_column_bytes then gives that text's length: 1234 counts 4. NULL yields a
            // null pointer and adds nothing.
            if (sqlite3_column_text(stmt, i))
                bytes += sqlite3_column_bytes(stmt, i);
        }
    }
    // sqlite3_close refuses with SQLITE_BUSY while a statement is still open, so the statement
    // goes first.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}
