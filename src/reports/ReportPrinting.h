#pragma once

#include "ReportProgress.h"

#include <QPrinter>

#include <memory>

class QPrintDialog;
class QWidget;
class ReportDocument;

namespace ReportPrinting {

// Sets the printer to the paper, orientation and margins of the document's layout: the report is laid
// out in millimetres on that paper, and prints on nothing else.
void setUpPaper(const ReportDocument& document, QPrinter& printer);

// The print dialog for the document, on a printer set up for it: its Properti shows the layout's
// paper, orientation and margins and does not let them be changed (print() would not honour them);
// the printer, copies, two-sided printing, colour and the rest stay the clerk's choice.
std::unique_ptr<QPrintDialog> printDialog(const ReportDocument& document, QPrinter& printer, QWidget* parent);

// Prints the document on the printer in the number of copies. The pages are painted once; the print
// system makes the copies where it can (CUPS always can), so N copies never become N x N sheets.
// `progress` hears of every page painted. Printing is not stopped half-way: Qt's print engines hand
// the job to the print system when painting ends, however it ends. Throws ReportError when the
// printer cannot be used.
void print(const ReportDocument& document, QPrinter& printer, int copies, const ReportProgress& progress = {});

// What the clerk is told once print() is done: "Dikirim ke printer ..." with the report, its pages and
// copies, or "Disimpan ke ..." for a printer that writes a file.
QString sentNotice(const ReportDocument& document, const QPrinter& printer, int copies);

} // namespace ReportPrinting
