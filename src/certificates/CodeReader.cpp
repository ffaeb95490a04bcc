#include "CodeReader.h"

#include "OfficeKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <memory>
#include <zbar.h>

namespace CodeReader {

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

// A page a person may photograph is far smaller than this; a larger picture is read at this size.
constexpr int largestSide = 6000;

// A page of the PDF drawn at `dotsPerInch`, black on white, sharp-edged.
QImage drawnPage(QPdfDocument& document, int page, double dotsPerInch) {
    const QSizeF points = document.pagePointSize(page);
    const QSize pixels = (points * dotsPerInch / 72.0).toSize();
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Grayscale |
                           QPdfDocumentRenderOptions::RenderFlag::ImageAliased |
                           QPdfDocumentRenderOptions::RenderFlag::PathAliased);
    QImage image = document.render(page, pixels, options);
    // Pdfium leaves what the page does not paint transparent.
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, image);
    painter.end();
    return white;
}

std::vector<Found> readPdf(const QString& path) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() <= 0) {
        throw CertificateError(
            QStringLiteral("Berkas PDF %1 tidak dapat dibuka (rusak atau dikunci dengan kata sandi).")
                .arg(shown(path)));
    }
    std::vector<Found> found;
    for (int index = 0; index < document.pageCount(); ++index) {
        std::vector<QByteArray> texts = readImage(drawnPage(document, index, pdfDotsPerInch));
        // A page whose code has more modules than the first drawing gives pixels: drawn finer once.
        if (texts.empty())
            texts = readImage(drawnPage(document, index, finerDotsPerInch));
        for (QByteArray& text : texts)
            found.push_back({index + 1, std::move(text)});
    }
    return found;
}
} // namespace

namespace {
std::vector<QByteArray> scan(const QImage& gray) {
    // zbar reads rows without padding.
    QByteArray pixels;
    pixels.reserve(qsizetype(gray.width()) * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());

    const std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
    // What is read stays in this program: Debian's zbar would also announce it on the session's D-Bus.
    zbar::zbar_image_scanner_request_dbus(scanner.get(), 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The bytes as they were encoded (UTF-8), not a character set zbar guesses.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    const std::unique_ptr<zbar::zbar_image_t, ImageDeleter> image(zbar::zbar_image_create());
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(gray.width()), unsigned(gray.height()));
    zbar::zbar_image_set_data(image.get(), pixels.constData(), size_t(pixels.size()), nullptr);
    std::vector<QByteArray> texts;
    if (zbar::zbar_scan_image(scanner.get(), image.get()) > 0) {
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol;
             symbol = zbar::zbar_symbol_next(symbol)) {
            if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE)
                texts.emplace_back(zbar::zbar_symbol_get_data(symbol), int(zbar::zbar_symbol_get_data_length(symbol)));
        }
    }
    return texts;
}

// Black and white at the middle grey: the soft edges a scan or a drawn page gives its modules, which
// put zbar off when the modules are only a few pixels wide.
QImage sharpened(const QImage& gray) {
    QImage sharp = gray;
    for (int y = 0; y < sharp.height(); ++y) {
        uchar* row = sharp.scanLine(y);
        for (int x = 0; x < sharp.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return sharp;
}
} // namespace

std::vector<QByteArray> readImage(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    if (gray.width() > largestSide || gray.height() > largestSide)
        gray = gray.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    std::vector<QByteArray> texts = scan(gray);
    if (texts.empty()) {
        // A code of small modules: read again, sharpened, and then twice as large.
        const QImage sharp = sharpened(gray);
        texts = scan(sharp);
        if (texts.empty() && sharp.width() * 2 <= largestSide && sharp.height() * 2 <= largestSide)
            texts = scan(sharp.scaled(sharp.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return texts;
}

std::vector<Found> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw CertificateError(QStringLiteral("Berkas %1 tidak ada.").arg(shown(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw CertificateError(
            QStringLiteral("Berkas %1 tidak dapat dibaca: %2.").arg(shown(path), file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("%PDF"))
        return readPdf(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A photo of a page needs no more than this; a larger one (or a crafted one) is refused.
    QImageReader::setAllocationLimit(512);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw CertificateError(QStringLiteral("Berkas %1 bukan gambar PNG atau JPEG, atau PDF, yang dapat dibaca (%2).")
                                   .arg(shown(path), reader.errorString()));
    }
    std::vector<Found> found;
    for (QByteArray& text : readImage(image))
        found.push_back({1, std::move(text)});
    return found;
}

} // namespace CodeReader
