#pragma once

#include "Database.h"
#include "Schema.h"

#include <QString>
#include <functional>

// Opening DIKLAT.mdb for a record source: the file must exist, be an SQLite database and hold the
// four tables with their fields in the fixed order. Each failure is a DataError naming the file and
// what is wrong. The program never creates the file, a table or a field.
namespace TrainingDatabase {

enum class FileFormat { Missing, Sqlite, Jet, Other };

// Looks at the file's first bytes only.
FileFormat detectFormat(const QString& path);

// Opens the file and checks it holds `table` with the expected fields. Throws DataError.
Database open(const QString& path, const TableSchema& table, int busyTimeoutMs = 5000);

// Checks all four tables (used by the admin tool and before an import). Throws DataError.
void verify(Database& db);

// Creates a new DIKLAT.mdb with the four tables, filled by `fill` when one is given; refuses an
// existing file. The file appears only when all of it was written: on any failure (a full disk) no
// file is left behind. Admin tool and tests only. Throws DataError.
void create(const QString& path, const std::function<void(Database&)>& fill = {});

} // namespace TrainingDatabase
