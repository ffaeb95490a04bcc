#pragma once

#include "ReportLayout.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

// One laid-out page: plain items with positions in millimetres from the paper's top left corner.
// Preview, printer, PDF and tests all use these same pages.
struct PageItem {
    enum class Kind { Text, Line, Box };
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
};

struct Page {
    QSizeF size; // mm
    std::vector<PageItem> items;

    // The texts of the page, top to bottom, left to right within a line; for tests and checks.
    QStringList texts() const;
};
