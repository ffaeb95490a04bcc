#include "PagePainter.h"

#include "EngineError.h"
#include "ReportDocument.h"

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
            auto aligned = [&](double w) {
                if (item.align & Qt::AlignHCenter)
                    return rect.left() + (rect.width() - w) / 2;
                if (item.align & Qt::AlignRight)
                    return rect.right() - w;
                return rect.left();
            };
            if (cache->place(item.text, run, width) && width <= rect.width()) {
                painter.drawGlyphRun(
                    QPointF(aligned(width), rect.center().y() + (cache->ascent() - cache->descent()) / 2), run);
                break;
            }
            // A value longer than its column ends in an ellipsis instead of running into the next one.
            const QFont font = fontOf(item.font);
            painter.setFont(font);
            const QFontMetricsF metrics(font, painter.device());
            QString text = item.text;
            width = metrics.horizontalAdvance(text);
            if (width > rect.width()) {
                text = metrics.elidedText(text, Qt::ElideRight, rect.width());
                width = metrics.horizontalAdvance(text);
            }
            painter.drawText(QPointF(aligned(width), rect.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                             text);
            break;
        }
        }
    }
}

} // namespace

void paint(QPainter& painter, const Page& page, double dotsPerMm) {
    GlyphCaches caches;
    paintWith(painter, page, dotsPerMm, caches);
}

bool paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document,
                   const ReportProgress& progress) {
    // One set of glyph caches for all pages: the device and so the sizes stay the same throughout.
    GlyphCaches caches;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        paintWith(painter, document.page(i), dotsPerMm, caches);
        if (progress && !progress(i + 1, document.pageCount()))
            return false;
    }
    return true;
}

bool writePdf(const ReportDocument& document, const QString& path, const ReportProgress& progress) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Written beside its final name and moved into place, so a failed run leaves no half-made PDF.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(document.title());
        writer.setCreator(QStringLiteral("DIKLAT"));
        writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat dibuat.").arg(shown));
        const bool finished = paintDocument(painter, writer, document, progress);
        painter.end();
        if (!finished) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
    return true;
}

} // namespace PagePainter
