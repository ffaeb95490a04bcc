// The layout elements of the certificates: `qr` (the QR code of a field's text) and `image` (a picture
// file, the office's logo), how they are read and refused, and how they are drawn: a QR code painted
// as the preview and the printer paint it reads back as the same text.
#include "CodeReader.h"
#include "Connection.h"
#include "EngineError.h"
#include "PagePainter.h"
#include "ReportDocument.h"
#include "TestDataFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
const QString head = QStringLiteral("report \"Uji\"\ntable Tsertifikat\npage A4 landscape\n");

// Only the error of the parse is of interest; the layout itself is dropped. An empty string means
// the text was accepted. An exception other than EngineError passes through and fails the test.
QString refusal(const QString& text) {
    try {
        ReportLayout::parse(text, QStringLiteral("uji.rpt"));
    } catch (const EngineError& error) {
        return error.text();
    }
    return {};
}
} // namespace

class CertificateLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty "refused" means the lines must be accepted; otherwise it is a piece of the expected
    // message.
    void theElementsAreReadOrRefusedWithTheirLine_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("refused");
        QTest::newRow("qr and image") << QStringLiteral(
                                             "band detail 100\nqr 10 10 40 40 Tsertifikat.Kode color=#202020\n"
                                             "image 60 10 30 20 \"%LOGO%\"\nfield 0 60 90 6 "
                                             "Tsertifikat.Tanggal_Terbit format=longdate")
                                      << QString();
        // The syntax is right here, but the table Tsertifikat has no field of that name.
        QTest::newRow("qr of no field") << QStringLiteral("band detail 100\nqr 10 10 40 40 Tsertifikat.Tanda")
                                        << QStringLiteral("baris 5: field 'Tsertifikat.Tanda' tidak dikenal");
        QTest::newRow("qr without its field") << QStringLiteral("band detail 100\nqr 10 10 40 40")
                                              << QStringLiteral("baris 5: bentuknya: qr x y lebar tinggi Tabel.Field");
        // The colour option is taken for a qr in the first row, yet refused for an image.
        QTest::newRow("image with a colour")
            << QStringLiteral("band detail 100\nimage 0 0 10 10 logo.png color=#000000")
            << QStringLiteral("baris 5: pilihan 'color=#000000' tidak dikenal");
        QTest::newRow("qr in a summary") << QStringLiteral("summary Tsertifikat.Unit\nband summaryrow 6\nqr 0 0 6 6 "
                                                           "Tsertifikat.Kode")
                                         << QStringLiteral("baris 6: qr tidak dapat dipakai dalam band summary");
    }
    void theElementsAreReadOrRefusedWithTheirLine() {
        QFETCH(QString, lines);
        QFETCH(QString, refused);
        const QString text = refusal(head + lines);
        if (refused.isEmpty())
            QVERIFY2(text.isEmpty(), qPrintable(text));
        else
            QVERIFY2(text.contains(refused), qPrintable(text));
    }

    void aPaintedCodeReadsBackAndTheLogoIsPlaced() {
        TestDataFolder folder;
        // Line breaks, accented letters and a character outside the basic plane are in the text,
        // so a wrong encoding anywhere between field, code and reader changes the bytes compared
        // below.
        const QByteArray code = "SERTIFIKAT DIKLAT v1\nNomor: DIKLAT/2027/000001\nNama: Ñoño Ávila 😀";
        QVariantList row(Schema::tsertifikat().fieldCount());
        row[Tsertifikat::Nomor] = QStringLiteral("DIKLAT/2027/000001");
        row[Tsertifikat::Kode] = QString::fromUtf8(code);
        row[Tsertifikat::Tanggal_Terbit] = QStringLiteral("2027-03-10");
        row[Tsertifikat::Dicabut] = false;
        folder.insert(QStringLiteral("Tsertifikat"), {row});
        // The logo is twice as wide as high. In its square place of 40 by 40 mm it becomes 40 by
        // 20 mm, with 10 mm left empty above and below.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(folder.filePath(QStringLiteral("logo.png"))));

        ReportLayout layout = ReportLayout::parse(
            head + QStringLiteral("band detail 100\nqr 10 10 50 50 Tsertifikat.Kode\nimage 80 10 40 40 \"%LOGO%\"\n"
                                  "image 130 10 40 40 \"hilang.png\"\nfield 0 70 90 6 Tsertifikat.Tanggal_Terbit "
                                  "format=longdate"),
            QStringLiteral("uji.rpt"));
        // The folder must be set before the layout is moved into the document: "logo.png" and
        // "hilang.png" are bare names, and the logo was saved in this folder.
        layout.folder = folder.folder();
        const auto connection = Connection::open(folder.source());
        std::vector<RecordId> ids;
        connection->read({Schema::tsertifikat(), {}}, [&ids](RecordId id, const StoredRow&) { ids.push_back(id); });
        // The rows are read while the layout is still whole; the next statement moves both away,
        // and neither may be used after it.
        ReportRows rows = readRecords(layout, ids, folder.source());
        const ReportDocument document(std::move(layout), std::move(rows), QDateTime::currentDateTime(),
                                      {{QStringLiteral("LOGO"), QStringLiteral("logo.png")}});
        const Page page = document.page(0);
        int codes = 0;
        int images = 0;
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Code) {
                ++codes;
                QCOMPARE(item.text.toUtf8(), code);
            } else if (item.kind == PageItem::Kind::Image) {
                ++images;
                QCOMPARE(item.image.size(), QSize(40, 20));
            }
        }
        QCOMPARE(codes, 1);
        QCOMPARE(images, 1); // the missing picture leaves its place empty
        QVERIFY(page.texts().contains(QStringLiteral("10 Maret 2027")));

        // As the preview and the printer paint it, at 8 dots a millimetre (about 200 dpi).
        const double dotsPerMm = 8;
        // The page size is in millimetres: A4 landscape, 297 by 210 mm, gives about 2376 by 1680
        // pixels.
        QImage picture(int(page.size.width() * dotsPerMm), int(page.size.height() * dotsPerMm), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the paper must be made white before painting.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        PagePainter::paint(painter, page, dotsPerMm);
        painter.end();
        const std::vector<QByteArray> read = CodeReader::readImage(picture);
        QCOMPARE(read.size(), size_t(1));
        QCOMPARE(read[0], code);
        // The logo is drawn in its proportions, centred: red in the middle of its place, white above it.
        const QPoint middle(int((15 + 100) * dotsPerMm), int((15 + 30) * dotsPerMm));
        // The place starts 80 mm across and 10 mm down, and is 40 mm wide and high, so its middle
        // is at 100 and 30 mm. With the 15 mm margin that is pixel 920, 360.
        QCOMPARE(QColor(picture.pixel(middle)), QColor(Qt::red));
        // 12 mm down is inside the place, which starts at 10 mm, but above the logo, which starts
        // at 20 mm. A logo stretched to the full square would be red here.
        QCOMPARE(QColor(picture.pixel(middle.x(), int((15 + 12) * dotsPerMm))), QColor(Qt::white));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for the test
// to link.
QTEST_MAIN(CertificateLayoutTest)
#include "tst_certificatelayout.moc"
