/*
 * Sets the printer up for the document's paper, then paints the pages as one print job. Copies
 * come either from the print system or from repeating all pages here, never from both. Failures to
 * start, to read the pages or to deliver the job leave as ReportError, which the preview shows.
 */
#include "ReportPrinting.h"

#include "EngineError.h"
#include "PagePainter.h"
#include "ReportComponent.h"
#include "ReportDocument.h"

#include <QPageSize>
#include <QPainter>

namespace ReportPrinting {

void print(const ReportDocument& document, QPrinter& printer, int copies, const ReportProgress& progress) {
    const QSizeF size = document.pageSize();
    const bool landscape = size.width() > size.height();
    printer.setDocName(document.title());
    printer.setFullPage(true);
    // The paper is described upright and turned by the orientation: a 297 x 210 mm document
    // becomes 210 x 297 mm paper in Landscape. Full page and zero margins put the origin at the
    // paper's corner. All of this precedes begin(), so that it holds from the first page.
    printer.setPageSize(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Where the print system cannot make copies itself, the pages are repeated here instead, and
    // then the printer is asked for one copy only.
    const bool systemCopies = printer.supportsMultipleCopies();
    printer.setCopyCount(systemCopies ? copies : 1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw ReportError(QStringLiteral("Printer %1 tidak dapat dipakai untuk mencetak laporan \"%2\". Periksa "
                                         "apakah printer menyala dan tersambung, lalu cetak lagi.")
                              .arg(printer.printerName(), document.title()));
    }
    const int repeats = systemCopies ? 1 : copies;
    const int pages = document.pageCount();
    try {
        for (int copy = 0; copy < repeats; ++copy) {
            // Only between copies; before the first one it would put out a blank sheet.
            if (copy > 0)
                printer.newPage();
            PagePainter::paintDocument(painter, printer, document, [&](int done, int) {
                // Progress counts across the repeats: page 3 of the second copy of 5 pages, with 2
                // repeats, is reported as 1 * 5 + 3 = 8 of 10.
                if (progress)
                    progress(copy * pages + done, repeats * pages);
                return true;
            });
        }
    } catch (const EngineError& error) {
        // The pages are read as they print: a database gone meanwhile sends nothing half-made.
        printer.abort();
        painter.end();
        throw ReportError(error.text());
    }
    painter.end();
    // Asked after end(), when the job has been handed over, because a delivery failure need not
    // show while painting.
    if (printer.printerState() == QPrinter::Error) {
        throw ReportError(QStringLiteral("Laporan \"%1\" tidak dapat dikirim ke printer %2. Periksa apakah printer "
                                         "menyala dan tersambung, lalu cetak lagi.")
                              .arg(document.title(), printer.printerName()));
    }
}

} // namespace ReportPrinting
