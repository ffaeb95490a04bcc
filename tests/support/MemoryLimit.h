#pragma once

#include "AddressSpaceLimit.h"

#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

// Tests that run out of memory on purpose limit this process's address space (RLIMIT_AS). glibc
// gives threads arenas of their own, each reserving its address space ahead of use; a snapshot
// thread handed an arena reserved before the limit would allocate past the limit unhindered. With
// one arena for the whole test program every allocation meets the limit, however the program is
// started (by ctest or by hand). Set before main(), before any thread exists.
[[maybe_unused]] static const int oneMallocArena = mallopt(M_ARENA_MAX, 1);

// The address space this process holds now, in bytes.
inline rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// While it lives, this process's address space may grow by `headroom` bytes at most.
class MemoryLimit {
public:
    explicit MemoryLimit(rlim_t headroom) {
        getrlimit(RLIMIT_AS, &before_);
        const rlimit limit{addressSpaceInUse() + headroom, before_.rlim_max};
        setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit() { setrlimit(RLIMIT_AS, &before_); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

private:
    rlimit before_{};
};
