#pragma once

#include "ReportLayout.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// One laid-out page: plain items with positions in millimetres from the paper's top left corner.
// Preview, printer, PDF and tests all use these same pages.
struct PageItem {
    // Code: the QR code of `text`, as large as fits the rectangle, centred in it. Image: `image`, kept
    // in its proportions, centred in the rectangle.
    enum class Kind { Text, Line, Box, Code, Image };
    Kind kind = Kind::Text;
    QRectF rect;
    QLineF line;
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    TextFit fit = TextFit::Elide;
    // A number that grows with the data (a running number, a count, a page number): a cut one reads
    // as another number, so where it does not fit it is drawn smaller, and at the smallest size
    // whole beyond its rectangle, never ended in "…".
    bool whole = false;
    QColor color = Qt::black;
    QColor fill;
    double penWidth = 0.25;
    QImage image;
};

// A rectangle of `size`'s proportions, as large as fits `room`, centred in it: where a QR code or a
// picture stands in its element's rectangle.
inline QRectF fittedIn(const QSizeF& size, const QRectF& room) {
    const QSizeF fitted = size.scaled(room.size(), Qt::KeepAspectRatio);
    return {room.center().x() - fitted.width() / 2, room.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

struct Page {
    QSizeF size; // mm
    std::vector<PageItem> items;

    // The texts of the page, top to bottom, left to right within a line; for tests and checks.
    QStringList texts() const;
};
