#include "PagePainter.h"

#include "EngineError.h"
#include "PdfFile.h"
#include "QrSymbol.h"
#include "ReportDocument.h"
#include "WrittenFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <cmath>
#include <map>
#include <memory>

namespace PagePainter {

namespace {
QFont fontOf(const FontSpec& spec) {
    QFont font(spec.family);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Glyphs of one font at one size on one device, looked up once per character. Report texts are short
// runs of Latin letters and digits: placing cached glyphs side by side gives the same picture as a
// full text layout at a small part of its cost, which matters for reports of thousands of pages.
class GlyphCache {
public:
    GlyphCache(const QFont& font, double pixelSize) : raw_(QRawFont::fromFont(font)) { raw_.setPixelSize(pixelSize); }

    double ascent() const { return raw_.ascent(); }
    double descent() const { return raw_.descent(); }

    // False when a character needs more than a glyph of this font (another script, a combining
    // mark, a character the font lacks); the caller then lets Qt lay the text out.
    bool place(const QString& text, QGlyphRun& run, double& width) {
        indexes_.clear();
        positions_.clear();
        width = 0;
        for (const QChar ch : text) {
            if (ch.isSurrogate() || ch.isMark())
                return false;
            auto it = glyphs_.constFind(ch.unicode());
            if (it == glyphs_.constEnd()) {
                const QList<quint32> glyph = raw_.glyphIndexesForString(QString(ch));
                const bool usable = glyph.size() == 1 && glyph[0] != 0;
                const double advance = usable ? raw_.advancesForGlyphIndexes(glyph).value(0).x() : 0;
                it = glyphs_.insert(ch.unicode(), {usable ? glyph[0] : 0, advance});
            }
            if (it->first == 0)
                return false;
            indexes_.append(it->first);
            positions_.append(QPointF(width, 0));
            width += it->second;
        }
        run.setRawFont(raw_);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        return raw_.isValid();
    }

private:
    QRawFont raw_;
    QHash<char16_t, std::pair<quint32, double>> glyphs_;
    QList<quint32> indexes_;
    QList<QPointF> positions_;
};

QString fontKey(const FontSpec& spec) {
    return spec.family + QLatin1Char('|') + QString::number(spec.size) + QLatin1Char(spec.bold ? 'b' : '-') +
           QLatin1Char(spec.italic ? 'i' : '-');
}

QPen penOf(const PageItem& item, double dotsPerMm) {
    QPen pen(item.color);
    pen.setWidthF(std::max(item.penWidth * dotsPerMm, 0.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

using GlyphCaches = std::map<QString, std::unique_ptr<GlyphCache>>;

// Where a text `width` wide starts in its rectangle.
double alignedLeft(const QRectF& rect, Qt::Alignment align, double width) {
    if (align & Qt::AlignHCenter)
        return rect.left() + (rect.width() - width) / 2;
    if (align & Qt::AlignRight)
        return rect.right() - width;
    return rect.left();
}

QFont scaled(const FontSpec& spec, double scale) {
    FontSpec smaller = spec;
    smaller.size = spec.size * scale;
    return fontOf(smaller);
}

// A text that does not fit its rectangle on one line at its size: ended in "…", drawn smaller, or
// broken into lines, as the element's fit says; a whole one (a number) is never ended in "…" but drawn
// smaller, and where even the smallest size is too wide, beyond its rectangle. The lines stand centred
// in the rectangle's height.
void drawFitted(QPainter& painter, const PageItem& item, const QRectF& rect) {
    // 100 %, 95 %, ... down to the smallest size.
    const int steps = int(std::lround((1.0 - TextFitting::smallest) / 0.05));
    const auto scaleAt = [](int step) { return 1.0 - step * 0.05; };
    QFont font = fontOf(item.font);
    QStringList lines{item.text};
    if (item.fit == TextFit::Shrink || (item.whole && item.fit == TextFit::Elide)) {
        for (int step = 0; step <= steps; ++step) {
            font = scaled(item.font, scaleAt(step));
            if (QFontMetricsF(font, painter.device()).horizontalAdvance(item.text) <= rect.width())
                break;
        }
    } else if (item.fit == TextFit::Wrap) {
        for (int step = 0; step <= steps; ++step) {
            font = scaled(item.font, scaleAt(step));
            const QFontMetricsF metrics(font, painter.device());
            lines = TextFitting::wrapLines(
                item.text, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); }, rect.width());
            if (lines.size() * metrics.lineSpacing() <= rect.height())
                break;
        }
        // Still too many at the smallest size: as many as fit, the last one ending in "…" (a whole
        // one runs on past the rectangle instead).
        const QFontMetricsF metrics(font, painter.device());
        const auto room = std::max<qsizetype>(1, qsizetype(rect.height() / metrics.lineSpacing()));
        if (lines.size() > room) {
            QStringList kept = lines.mid(0, room);
            kept.last() = lines.mid(room - 1).join(QLatin1Char(' '));
            if (!item.whole)
                kept.last() += QChar(0x2026);
            lines = kept;
        }
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = lines.size() > 1 ? metrics.lineSpacing() : metrics.height();
    double baseline =
        rect.center().y() - (lines.size() * lineHeight) / 2 + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
    for (QString line : lines) {
        // A value longer than its column ends in an ellipsis instead of running into the next one; a
        // number runs on, since a cut one would read as another.
        if (metrics.horizontalAdvance(line) > rect.width() && !item.whole)
            line = metrics.elidedText(line, Qt::ElideRight, rect.width());
        painter.drawText(QPointF(alignedLeft(rect, item.align, metrics.horizontalAdvance(line)), baseline), line);
        baseline += lineHeight;
    }
}

void paintImage(QPainter& painter, const QImage& image, const QRectF& rect) {
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(fittedIn(image.size(), rect), image);
    painter.restore();
}

// A QR code as a one-bit picture, one pixel a module, drawn without smoothing: every module stays a
// sharp square on paper, in a PDF and on a screen. In a PDF it is an image of 1 bit a module, a few
// hundred bytes a page (Qt would store any other picture as a JPEG: lossy, and ten times larger).
void paintCode(QPainter& painter, const PageItem& item, const QRectF& rect) {
    const QImage symbol = QrSymbol::encode(item.text.toUtf8());
    if (symbol.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(fittedIn(symbol.size(), rect), symbol);
    painter.restore();
}

void paintWith(QPainter& painter, const Page& page, double dotsPerMm, GlyphCaches& caches) {
    auto toDevice = [dotsPerMm](const QRectF& r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    const double pixelsPerPoint = painter.device()->logicalDpiY() / 72.0;
    QGlyphRun run;
    const FontSpec* lastFont = nullptr;
    GlyphCache* cache = nullptr;
    for (const auto& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            painter.setPen(item.penWidth > 0 ? penOf(item, dotsPerMm) : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(toDevice(item.rect));
            break;
        case PageItem::Kind::Line:
            painter.setPen(penOf(item, dotsPerMm));
            painter.drawLine(QLineF(item.line.p1() * dotsPerMm, item.line.p2() * dotsPerMm));
            break;
        case PageItem::Kind::Code:
            paintCode(painter, item, toDevice(item.rect));
            break;
        case PageItem::Kind::Image:
            paintImage(painter, item.image, toDevice(item.rect));
            break;
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            if (painter.pen().color() != item.color || painter.pen().style() != Qt::SolidLine)
                painter.setPen(item.color);
            const QRectF rect = toDevice(item.rect);
            if (!lastFont || lastFont->family != item.font.family || lastFont->size != item.font.size ||
                lastFont->bold != item.font.bold || lastFont->italic != item.font.italic) {
                auto& cached = caches[fontKey(item.font)];
                if (!cached)
                    cached = std::make_unique<GlyphCache>(fontOf(item.font), item.font.size * pixelsPerPoint);
                cache = cached.get();
                lastFont = &item.font;
            }
            double width = 0;
            if (cache->place(item.text, run, width) && width <= rect.width()) {
                painter.drawGlyphRun(QPointF(alignedLeft(rect, item.align, width),
                                             rect.center().y() + (cache->ascent() - cache->descent()) / 2),
                                     run);
                break;
            }
            drawFitted(painter, item, rect);
            break;
        }
        }
    }
}

// Paints the pages [first, end) onto a paged device begun in `painter`, one device page each, their
// records read through `reader`; `painted` is called after each page and stops the pages when it
// returns false. Returns whether every page was painted.
bool paintPages(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document, int first, int end,
                const ReportRows::Reader& reader, const std::function<bool(int page)>& painted) {
    // One set of glyph caches for all pages: the device and so the sizes stay the same throughout.
    GlyphCaches caches;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = first; i < end; ++i) {
        if (i > first)
            device.newPage();
        paintWith(painter, document.page(i, reader), dotsPerMm, caches);
        if (painted && !painted(i))
            return false;
    }
    return true;
}

} // namespace

void paint(QPainter& painter, const Page& page, double dotsPerMm) {
    GlyphCaches caches;
    paintWith(painter, page, dotsPerMm, caches);
}

bool paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document,
                   const ReportProgress& progress) {
    const int pages = document.pageCount();
    return paintPages(painter, device, document, 0, pages, document.rows().reader(),
                      [&](int page) { return !progress || progress(page + 1, pages); });
}

namespace {
// The pages [first, end) of the document as a PDF on `device`, which becomes the file `shown`. Returns
// false when `painted` stopped it.
bool writePages(QIODevice& device, const QString& shown, const ReportDocument& document, int first, int end,
                const ReportRows::Reader& reader, const std::function<bool(int page)>& painted) {
    QPdfWriter writer(&device);
    writer.setResolution(600);
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("DIKLAT"));
    writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat dibuat.").arg(shown));
    const bool finished = paintPages(painter, writer, document, first, end, reader, painted);
    painter.end();
    return finished;
}

QString unwritable(const QString& shown, const QString& reason) {
    return QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2. Pilih folder atau nama lain.").arg(shown, reason);
}

} // namespace

namespace {
// Every font the layout's texts are drawn in.
std::vector<FontSpec> fontsOf(const ReportLayout& layout) {
    std::vector<FontSpec> fonts{layout.font};
    const auto add = [&fonts](const LayoutBand& band) {
        for (const LayoutElement& e : band.elements)
            fonts.push_back(e.font);
    };
    for (const LayoutBand& band : layout.bands)
        add(band);
    for (const SummarySection& section : layout.summaries) {
        for (const LayoutBand& band : section.bands)
            add(band);
    }
    return fonts;
}

// The document through the project's own PDF writer, page by page.
bool writeStraight(QIODevice& output, const ReportDocument& document, const QString& shown,
                   const ReportProgress& progress) {
    try {
        PdfFile pdf(output, document.pageSize(),
                    {.title = document.title(), .creator = QStringLiteral("DIKLAT"), .created = document.printedAt()});
        const int pages = document.pageCount();
        for (int i = 0; i < pages; ++i) {
            pdf.addPage(document.page(i));
            if (progress && !progress(i + 1, pages))
                return false;
        }
        pdf.finish();
    } catch (const std::runtime_error& error) {
        throw EngineError(unwritable(shown, QString::fromLocal8Bit(error.what())));
    }
    return true;
}
} // namespace

bool writePdf(const ReportDocument& document, const QString& path, const ReportProgress& progress) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Written beside its final name and moved into place, so a failed run leaves no half-made PDF.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EngineError(unwritable(shown, file.errorString()));
    bool finished = false;
    if (PdfFile::embeds(fontsOf(document.layout()))) {
        finished = writeStraight(file, document, shown, progress);
    } else {
        // A font with PostScript outlines (an edited layout's): Qt's PDF writer, which embeds any font.
        const int pages = document.pageCount();
        finished = writePages(file, shown, document, 0, pages, document.rows().reader(),
                              [&](int page) { return !progress || progress(page + 1, pages); });
    }
    if (!finished) {
        file.cancelWriting();
        return false;
    }
    QString why;
    if (!WrittenFile::commit(file, why))
        throw EngineError(unwritable(shown, why));
    return true;
}

} // namespace PagePainter
