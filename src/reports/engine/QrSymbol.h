#pragma once

#include <QByteArray>
#include <QImage>

// QR codes for the `qr` element of a layout, made with libqrencode.
namespace QrSymbol {

// The margin of light modules around a symbol that readers need to find it.
inline constexpr int quietZone = 4;

// The QR code of `text` (its bytes in 8-bit mode, error correction level M: a code still reads with
// about 15 % of it soiled or torn), one pixel a module (colour index 0 dark, 1 light), with its quiet zone. A null
// image when the text is empty or longer than a QR code can hold.
QImage encode(const QByteArray& text);

} // namespace QrSymbol
