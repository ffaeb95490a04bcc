#pragma once

#include <QString>

// Makes a DIKLAT.mdb at `path` whose Tdnp holds `rows` realistic participants (about 180 bytes a
// row on disk), for the benchmarks. An existing file with that many participants is kept as it is.
void makeBigTdnp(const QString& path, int rows);
// Reads every value of Tdnp as text with the plain SQLite C API, the yardstick the benchmarks
// compare against; returns the bytes of text seen.
long stepThroughTdnp(const QString& path);
