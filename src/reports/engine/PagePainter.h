#pragma once

#include "PageModel.h"
#include "ReportProgress.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;
class ReportDocument;

namespace PagePainter {

// Paints one page with its top left corner at the painter's origin, `dotsPerMm` device units per
// millimetre. Fonts take their point size from the painter's device, so the same page looks the
// same on a screen image, a printer and a PDF.
void paint(QPainter& painter, const Page& page, double dotsPerMm);

// Paints every page onto a paged device that is already begun in `painter`, one device page each,
// telling `progress` after each page. Returns false when `progress` asked to stop; the pages painted
// so far are then on the device.
bool paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document,
                   const ReportProgress& progress = {});

// Writes the document as a PDF file. Returns false when `progress` asked to stop: then no file is
// written and one already there stays as it was. Throws EngineError.
bool writePdf(const ReportDocument& document, const QString& path, const ReportProgress& progress = {});

} // namespace PagePainter
