#pragma once

#include "ReportProgress.h"

#include <QPrinter>

class ReportDocument;

namespace ReportPrinting {

// Prints the document on the printer in the number of copies. The pages are painted once; the print
// system makes the copies where it can (CUPS always can), so N copies never become N x N sheets.
// `progress` hears of every page painted. Printing is not stopped half-way: Qt's print engines hand
// the job to the print system when painting ends, however it ends. Throws ReportError when the
// printer cannot be used.
void print(const ReportDocument& document, QPrinter& printer, int copies, const ReportProgress& progress = {});

} // namespace ReportPrinting
