/*
 * Opens libpq at run time and looks up its functions by name into one table. load() stops at the
 * first failure and keeps its text, and libpq() either throws that text or returns the filled
 * table.
 */
#include "LibPq.h"

#include "DataError.h"

#include <dlfcn.h>
#include <mutex>

namespace {
constexpr const char* libraryName = "libpq.so.5";

struct Loaded {
    LibPq functions;
    QString failure;
};

Loaded load() {
    Loaded loaded;
    const auto missing = [&loaded](const QString& detail) {
        loaded.failure =
            QStringLiteral("Pustaka PostgreSQL %1 tidak dapat dimuat (%2), jadi server basis data tidak dapat "
                           "dihubungi. Pasang paket libpq5 (sudo apt-get install libpq5), lalu coba lagi.")
                .arg(QLatin1String(libraryName), detail);
    };
    // Kept loaded for the rest of the process: connections may be open until it ends.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        missing(error ? QString::fromLocal8Bit(error) : QStringLiteral("tidak ditemukan"));
        return loaded;
    }
// The name serves both as the member and, through #name, as the symbol to look up. The return
// leaves load() itself with later pointers still null, but the failure text keeps such a table
// from reaching a caller.
#define DIKLAT_LIBPQ_LOAD(name)                                                                                        \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                \
    if (!loaded.functions.name) {                                                                                      \
        missing(QStringLiteral("fungsi %1 tidak ada").arg(QLatin1String(#name)));                                      \
        return loaded;                                                                                                 \
    }
    DIKLAT_LIBPQ_FUNCTIONS(DIKLAT_LIBPQ_LOAD)
#undef DIKLAT_LIBPQ_LOAD
    return loaded;
}
} // namespace

const LibPq& libpq() {
    // Initialised once, even when threads race here. A failure is kept as well, so installing the
    // package helps only after a restart.
    static const Loaded loaded = load();
    if (!loaded.failure.isEmpty())
        throw DataError(DataError::Kind::Other, loaded.failure);
    return loaded.functions;
}
