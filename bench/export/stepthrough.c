/* The yardstick of the export benchmark as a whole process: every value of Tdnp read as text
   with the plain SQLite C API, nothing else loaded. Usage: bench_stepthrough DIKLAT.mdb */
#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return 1;
    sqlite3_stmt* stmt = NULL;
    if (sqlite3_prepare_v2(db, "SELECT rowid, * FROM Tdnp", -1, &stmt, NULL) != SQLITE_OK)
        return 1;
    long bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_text(stmt, i))
                bytes += sqlite3_column_bytes(stmt, i);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    printf("%ld\n", bytes);
    return 0;
}
