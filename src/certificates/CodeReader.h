#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

// Reads the QR codes of a picture of a certificate: a PNG or JPEG photo or scan (zbar), or each page
// of a PDF, drawn first (Qt's PDF module). Other kinds of bar codes on the page are left aside. A
// library of its own, for diklat-admin: the program checks a file by running `diklat-admin periksa`,
// so neither reader is loaded at its start, and a file that breaks one breaks only that run.
namespace CodeReader {

struct Found {
    int page = 1; // counted from 1; a picture is one page
    QByteArray text;
};

// Every QR code that could be read, page by page. An empty list: the file shows none that can be
// read (none printed, or one too damaged, too small or too blurred). Throws CertificateError when the
// file cannot be read as a picture or a PDF.
std::vector<Found> readFile(const QString& path);
// The QR codes of one picture.
std::vector<QByteArray> readImage(const QImage& image);

// How finely a PDF page is drawn for reading: fine enough for a QR code of 3 cm, quick for a page.
inline constexpr double pdfDotsPerInch = 200;
inline constexpr double finerDotsPerInch = 300;

} // namespace CodeReader
