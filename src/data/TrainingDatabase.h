#pragma once

#include <QString>

// What kind of file stands where DIKLAT.mdb is looked for.
namespace TrainingDatabase {

enum class FileFormat { Missing, Sqlite, Jet, Other };

// Looks at the file's first bytes only; anything but a regular file (a FIFO, a device) is Other, unopened.
FileFormat detectFormat(const QString& path);

} // namespace TrainingDatabase
