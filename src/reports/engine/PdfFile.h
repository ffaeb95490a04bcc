#pragma once

#include "PageModel.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

// Writes pages of the page model straight into a PDF, one page after the other: each page's
// content stream is made from its items and written out at once, and the fonts are embedded once
// for the whole file, as subsets of the glyphs used, at its end. Memory stays that of one page
// however many pages there are. Texts are placed glyph by glyph from the font's own advances, as
// the preview places them; a glyph of a font that cannot be embedded as TrueType is drawn as its
// outline. Every write is checked: a failure throws std::runtime_error with the device's reason.
class PdfFile {
public:
    struct Details {
        QString title;
        QString creator;
        QDateTime created;
    };

    PdfFile(QIODevice& output, QSizeF pageSizeMm, const Details& details);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Whether the texts of these fonts can be written as text of an embedded TrueType font (the
    // shipped layouts' DejaVu Sans can; a font with PostScript outlines cannot).
    static bool embeds(const std::vector<FontSpec>& fonts);

    void addPage(const Page& page);
    // Writes the fonts, the page tree and the cross-reference table.
    void finish();

private:
    class Private;
    std::unique_ptr<Private> d;
};
