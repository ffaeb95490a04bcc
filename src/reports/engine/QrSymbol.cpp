#include "QrSymbol.h"

#include <memory>
#include <qrencode.h>

namespace QrSymbol {

QImage encode(const QByteArray& text) {
    if (text.isEmpty())
        return {};
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return {};
    const int side = code->width + 2 * quietZone;
    // Black first, white second: the colour table Qt's PDF writer takes for a one-bit stencil.
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 0; y < code->width; ++y) {
        const unsigned char* row = code->data + ptrdiff_t(y) * code->width;
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte is the module: 1 dark, 0 light.
            if (row[x] & 1)
                image.setPixel(x + quietZone, y + quietZone, 0);
        }
    }
    return image;
}

} // namespace QrSymbol
