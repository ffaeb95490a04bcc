#pragma once

#include <QPrinter>

class ReportDocument;

namespace ReportPrinting {

// Prints the document on the printer in the number of copies. The pages are painted once; the print
// system makes the copies where it can (CUPS always can), so N copies never become N x N sheets.
// Throws ReportError when the printer cannot be used.
void print(const ReportDocument& document, QPrinter& printer, int copies);

} // namespace ReportPrinting
