#pragma once

#include <functional>

// Told how far a long piece of work has come: `done` of `total` steps, `total` 0 while unknown.
// Returning false asks the work to stop where it can. An empty one is never called.
using ReportProgress = std::function<bool(int done, int total)>;
