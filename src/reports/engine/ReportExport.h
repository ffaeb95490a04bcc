#pragma once

#include "ExportTable.h"

#include <memory>
#include <vector>

class ReportDocument;

// What "Simpan Excel..." of a report writes: a sheet of the selected records, with the fields of the
// detail band in the order they stand there (top to bottom, left to right), each shown as the report
// shows it; and a sheet per summary section, a row per group with the group, count and percent
// elements of its row band in their order. Empty when the report has none of these.
std::vector<std::unique_ptr<ExportTable>> reportTables(const ReportDocument& document);
