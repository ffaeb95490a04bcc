#include "PagePainter.h"

#include "EngineError.h"
#include "ReportDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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

QPen penOf(const PageItem& item, double dotsPerMm) {
    QPen pen(item.color);
    pen.setWidthF(std::max(item.penWidth * dotsPerMm, 0.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}
} // namespace

void paint(QPainter& painter, const Page& page, double dotsPerMm) {
    auto toDevice = [dotsPerMm](const QRectF& r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    // Fonts change seldom between items; setting the same one again still costs a lookup.
    const FontSpec* currentFont = nullptr;
    QFontMetricsF metrics(painter.font(), painter.device());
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
            if (!currentFont || currentFont->family != item.font.family || currentFont->size != item.font.size ||
                currentFont->bold != item.font.bold || currentFont->italic != item.font.italic) {
                painter.setFont(fontOf(item.font));
                metrics = QFontMetricsF(painter.font(), painter.device());
                currentFont = &item.font;
            }
            painter.setPen(item.color);
            const QRectF rect = toDevice(item.rect);
            // A value longer than its column ends in an ellipsis instead of running into the next one.
            const QString text = metrics.horizontalAdvance(item.text) > rect.width()
                                     ? metrics.elidedText(item.text, Qt::ElideRight, rect.width())
                                     : item.text;
            painter.drawText(rect, int(item.align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
            break;
        }
        }
    }
}

void paintDocument(QPainter& painter, QPagedPaintDevice& device, const ReportDocument& document) {
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        paint(painter, document.page(i), dotsPerMm);
    }
}

void writePdf(const ReportDocument& document, const QString& path) {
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
        paintDocument(painter, writer, document);
        painter.end();
    }
    if (!file.commit())
        throw EngineError(QStringLiteral("Berkas PDF %1 tidak dapat ditulis: %2").arg(shown, file.errorString()));
}

} // namespace PagePainter
