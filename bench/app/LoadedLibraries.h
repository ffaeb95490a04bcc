#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <link.h>

// Prints how many shared objects this process has loaded, and which of the libraries the program
// should load only when it needs them are among them; for bench_launch.
inline void printLoadedLibraries() {
    struct Count {
        int objects = 0;
        char late[256] = {};
    } count;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* c = static_cast<Count*>(data);
            ++c->objects;
            for (const char* name : {"libpq.so", "libqpdf.so", "libmdb.so"}) {
                if (info->dlpi_name && std::strstr(info->dlpi_name, name) &&
                    std::strlen(c->late) + std::strlen(name) + 2 < sizeof c->late) {
                    std::strcat(c->late, name);
                    std::strcat(c->late, ",");
                }
            }
            return 0;
        },
        &count);
    std::printf("%d %s\n", count.objects, count.late[0] ? count.late : "-");
    std::fflush(stdout);
}
