#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Window sizes and positions are given in twips (1440 to the inch); they become pixels at the
// screen's logical DPI.
namespace Twips {
int toPixelsX(int twips);
int toPixelsY(int twips);
int fromPixelsX(int pixels);
QSize size(int widthTwips, int heightTwips);
QPoint point(int leftTwips, int topTwips);
QRect rect(int leftTwips, int topTwips, int widthTwips, int heightTwips);
} // namespace Twips
