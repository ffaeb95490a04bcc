/*
 * Multiplies the second statm field, counted in pages, by the page size.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <unistd.h>

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
