/*
 * Converts between twips and pixels, rounding to the nearest, with the primary screen's DPI read
 * anew at each call, or 96 when there is no screen.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
constexpr double twipsPerInch = 1440.0;

double dpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
} // namespace

namespace Twips {
int toPixelsX(int twips) {
    // At 96 DPI a pixel is 15 twips: 100 twips give 6.67, so 7 pixels, and fromPixelsX(7) gives
    // 105, not 100.
    return static_cast<int>(std::lround(twips * dpiX() / twipsPerInch));
}

int toPixelsY(int twips) {
    return static_cast<int>(std::lround(twips * dpiY() / twipsPerInch));
}

int fromPixelsX(int pixels) {
    return static_cast<int>(std::lround(pixels * twipsPerInch / dpiX()));
}

QSize size(int widthTwips, int heightTwips) {
    return {toPixelsX(widthTwips), toPixelsY(heightTwips)};
}

QPoint point(int leftTwips, int topTwips) {
    return {toPixelsX(leftTwips), toPixelsY(topTwips)};
}

QRect rect(int leftTwips, int topTwips, int widthTwips, int heightTwips) {
    // Position and size are rounded separately.
    return {point(leftTwips, topTwips), size(widthTwips, heightTwips)};
}
} // namespace Twips
