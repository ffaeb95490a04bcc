#include "PagePainter.h"

#include "EngineError.h"
#include "PdfParts.h"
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
#include <QTemporaryDir>
#include <QThread>
#include <exception>
#include <map>
#include <memory>
#include <thread>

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

// Paints the pages [first, end) onto a paged device begun in `painter`, one device page each.
void paintPages(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document, int first, int end,
                const ReportRows::Reader& reader) {
    // One set of glyph caches for all pages: the device and so the sizes stay the same throughout.
    GlyphCaches caches;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = first; i < end; ++i) {
        if (i > first)
            device.newPage();
        paintWith(painter, document.page(i, reader), dotsPerMm, caches);
    }
}

} // namespace

void paint(QPainter& painter, const Page& page, double dotsPerMm) {
    GlyphCaches caches;
    paintWith(painter, page, dotsPerMm, caches);
}

void paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document) {
    paintPages(painter, device, document, 0, document.pageCount(), document.rows().reader());
}

namespace {
// Pages a part of a long PDF holds at least; a shorter report is drawn by one writer alone.
constexpr int pagesPerPart = 48;

// The pages [first, end) of the document as a PDF on `device`, their records read through `reader`.
void writePages(QIODevice& device, const ReportDocument& document, int first, int end,
                const ReportRows::Reader& reader) {
    QPdfWriter writer(&device);
    writer.setResolution(600);
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("DIKLAT"));
    writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EngineError(QStringLiteral("PDF tidak dapat dibuat."));
    paintPages(painter, writer, document, first, end, reader);
    painter.end();
}

// A long report is drawn by several threads at once, each a run of pages into a PDF of its own,
// and the parts are then joined page by page. Most of a PDF's time goes into laying out and
// compressing each page's contents, which one thread would do for every page in turn.
void writeInParts(QIODevice& output, const ReportDocument& document, int parts, const QString& shown) {
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw EngineError(
            QStringLiteral("Berkas PDF %1 tidak dapat dibuat: folder sementara tidak tersedia.").arg(shown));
    std::vector<QString> paths;
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    {
        std::vector<std::jthread> workers;
        const int pages = document.pageCount();
        for (int part = 0; part < parts; ++part) {
            const int first = int(qint64(pages) * part / parts);
            const int end = int(qint64(pages) * (part + 1) / parts);
            paths.push_back(folder.filePath(QStringLiteral("bagian-%1.pdf").arg(part)));
            workers.emplace_back([&, part, first, end, path = paths.back()] {
                try {
                    // Each thread reads its records through a connection of its own.
                    const std::unique_ptr<ReportRows::Reader> reader = document.rows().newReader();
                    QFile file(path);
                    if (!file.open(QIODevice::WriteOnly))
                        throw EngineError(
                            QStringLiteral("Berkas PDF %1 tidak dapat dibuat: %2").arg(shown, file.errorString()));
                    writePages(file, document, first, end, *reader);
                    if (!file.flush())
                        throw EngineError(
                            QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
                } catch (...) {
                    failures[size_t(part)] = std::current_exception();
                }
            });
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    try {
        PdfParts::join(paths, output);
    } catch (const std::exception& error) {
        throw EngineError(
            QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, QString::fromLocal8Bit(error.what())));
    }
}
} // namespace

void writePdf(const ReportDocument& document, const QString& path) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Written beside its final name and moved into place, so a failed run leaves no half-made PDF.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
    // Each part's writer holds a few megabytes while it works; more than eight parts gain little.
    const int parts = std::min({QThread::idealThreadCount(), 8, document.pageCount() / pagesPerPart});
    if (parts > 1) {
        writeInParts(file, document, parts, shown);
    } else {
        try {
            writePages(file, document, 0, document.pageCount(), document.rows().reader());
        } catch (const EngineError& error) {
            if (error.text() == QLatin1String("PDF tidak dapat dibuat."))
                throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat dibuat.").arg(shown));
            throw;
        }
    }
    if (!file.commit())
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
}

} // namespace PagePainter
