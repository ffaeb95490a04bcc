#pragma once

#include "PageModel.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;
class ReportDocument;

namespace PagePainter {

// Paints one page with its top left corner at the painter's origin, `dotsPerMm` device units per
// millimetre. Fonts take their point size from the painter's device, so the same page looks the
// same on a screen image, a printer and a PDF.
void paint(QPainter& painter, const Page& page, double dotsPerMm);

// Paints every page onto a paged device that is already begun in `painter`, one device page each.
void paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document);

// Writes the document as a PDF file. Throws EngineError.
void writePdf(const ReportDocument& document, const QString& path);

} // namespace PagePainter
