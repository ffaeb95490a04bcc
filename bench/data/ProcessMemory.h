#pragma once

// The resident memory of this process now, in bytes (from /proc/self/statm).
long residentBytes();
