// Numbers that grow with the data (row numbers, counts and totals, page numbers) print whole, in
// their column, in every shipped layout: up to 9,999,999 records by the layouts' measures, and on the
// last page of a million records as poppler reads the PDF.

#include "PagePainter.h"
#include "PdfFile.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportLayouts.h"
#include "SpreadsheetExport.h"
#include "TestDataFolder.h"
#include "XlsxCells.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
const QDateTime printedAt(QDate(2026, 9, 30), QTime(23, 59));
constexpr int million = 1000000;
constexpr double pointsPerMm = 72 / 25.4;

// A word of a PDF as poppler reads it, with its box in millimetres from the page's top left corner.
struct Word {
    QString text;
    QRectF box;
};

QList<Word> pdfWords(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) could not read %s", qPrintable(path));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                        "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(process.readAllStandardOutput()))) {
        const auto mm = [&](int i) { return m.captured(i).toDouble() / pointsPerMm; };
        words.append({m.captured(5), QRectF(QPointF(mm(1), mm(2)), QPointF(mm(3), mm(4)))});
    }
    return words;
}

// One page alone as a PDF, written by the report's own PDF writer; and drawn as the preview and the
// printer draw it, into a PDF of Qt's.
void writePage(const Page& page, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("%s cannot be written", qPrintable(path));
    PdfFile pdf(file, page.size,
                {.title = QStringLiteral("Uji"), .creator = QStringLiteral("DIKLAT"), .created = printedAt});
    pdf.addPage(page);
    pdf.finish();
}

void paintPage(const Page& page, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    PagePainter::paint(painter, page, writer.logicalDpiX() / 25.4);
}

// Both ways a page is drawn: the PDF writer of "Simpan PDF...", and the painter of the preview and
// the printer.
std::vector<std::pair<const char*, void (*)(const Page&, const QString&)>> writers() {
    return {{"PDF", writePage}, {"preview and printer", paintPage}};
}

// The texts of a page that hold a number that grows with the data.
bool growsWithTheData(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[0-9][0-9.]*(,[0-9])?%?$|Halaman|Jumlah|[0-9]{4,}"));
    return number.match(text).hasMatch();
}

// The widest thing each number of a layout prints with 9,999,999 records and the most pages.
QString widest(const LayoutElement& element) {
    switch (element.kind) {
    case LayoutElement::Kind::Count:
        return QStringLiteral("9.999.999");
    case LayoutElement::Kind::Percent:
        return QStringLiteral("100,0%");
    case LayoutElement::Kind::Text: {
        QString text = element.text;
        const QString pages = QString::number(ReportDocument::maxPages);
        return text.replace(QLatin1String("%ROW%"), QLatin1String("9999999"))
            .replace(QLatin1String("%COUNT%"), QLatin1String("9.999.999"))
            .replace(QLatin1String("%PAGES%"), pages)
            .replace(QLatin1String("%PAGE%"), pages)
            .replace(QLatin1String("%DATE%"), QLatin1String("30 September 2026"))
            .replace(QLatin1String("%TIME%"), QLatin1String("23:59"));
    }
    default:
        return {};
    }
}

bool holdsANumber(const LayoutElement& element) {
    if (element.kind == LayoutElement::Kind::Count || element.kind == LayoutElement::Kind::Percent)
        return true;
    return element.kind == LayoutElement::Kind::Text &&
           QRegularExpression(QStringLiteral("%(ROW|COUNT|PAGE|PAGES)%")).match(element.text).hasMatch();
}
} // namespace

class TestReportNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyShippedLayoutHoldsItsWidestNumbers();
    void theLastPageOfAMillionRecordsReadsWhole_data();
    void theLastPageOfAMillionRecordsReadsWhole();
    void aNumberTooWideForItsPlaceIsDrawnSmallerNeverCut_data();
    void aNumberTooWideForItsPlaceIsDrawnSmallerNeverCut();
    void theSummarySavedAsExcelHasRoomForItsCounts();

private:
    std::unique_ptr<TestDataFolder> data_;
};

void TestReportNumbers::initTestCase() {
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    // A million participants and a million results, made by SQLite itself in a few seconds: NIPs
    // 0000001 to 1000000, results in 7 units and 50 materials, every third one TIDAK LULUS.
    data_->exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO \"Tdnp\" (\"NIP\", \"NPP\", \"Nama_Peserta\", \"Tanggal_Pelatihan\", \"Telepon\", \"unit\", "
            "\"Materi\") SELECT printf('%07d', i), 'P' || (i % 10000), 'Peserta ' || i, '2004-08-02', '022-' || i, "
            "'Unit ' || (i % 7), 'Materi ' || (i % 50) FROM n")
            .arg(million));
    data_->exec(QStringLiteral("INSERT INTO \"Tspp\" SELECT \"NIP\", \"Nama_Peserta\", \"unit\", \"Materi\", "
                               "'02/08/2004', '2004-08-06', CAST(\"NIP\" AS INTEGER) % 3 <> 0 FROM \"Tdnp\""));
}

void TestReportNumbers::everyShippedLayoutHoldsItsWidestNumbers() {
    // Measured as the PDF and the printer measure: glyph advances at 600 dots per inch.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    const double dotsPerMm = 600 / 25.4;
    QStringList tooNarrow;
    int checked = 0;
    for (const QString& name : ReportLayouts::names()) {
        const ReportLayout layout = ReportLayout::parse(QString::fromUtf8(ReportLayouts::shipped(name)), name);
        std::vector<const LayoutBand*> bands;
        for (const LayoutBand& band : layout.bands)
            bands.push_back(&band);
        for (const SummarySection& section : layout.summaries) {
            for (const LayoutBand& band : section.bands)
                bands.push_back(&band);
        }
        for (const LayoutBand* band : bands) {
            for (const LayoutElement& element : band->elements) {
                if (!holdsANumber(element))
                    continue;
                ++checked;
                QFont font(element.font.family);
                font.setPointSizeF(element.font.size);
                font.setBold(element.font.bold);
                font.setItalic(element.font.italic);
                const QString text = widest(element);
                const double width = QFontMetricsF(font, &device).horizontalAdvance(text) / dotsPerMm;
                if (width > element.rect.width())
                    tooNarrow << QStringLiteral("%1: \"%2\" is %3 mm wide in %4 mm")
                                     .arg(name, text)
                                     .arg(width, 0, 'f', 1)
                                     .arg(element.rect.width());
            }
        }
    }
    QVERIFY(checked > 20);
    QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow.join('\n')));
}

void TestReportNumbers::theLastPageOfAMillionRecordsReadsWhole_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<std::optional<QString>>("formula");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("wanted"); // on the last page, each a whole word or line
    // 27 result rows to a page after the first, which holds 22: 37,038 pages, 1 row on the last.
    QTest::newRow("SPP") << "spp.rpt" << std::optional<QString>() << million
                         << QStringList{"1000000", "Halaman 37038 dari 37038", "Jumlah peserta: 1.000.000 orang"};
    QTest::newRow("BDP") << "crbukti.rpt" << std::optional<QString>() << million
                         << QStringList{"1000000", "Halaman 37038 dari 37038",
                                        "Jumlah peserta terdaftar: 1.000.000 orang"};
    // One page a participant, as many as a report may have, chosen among the million.
    QTest::newRow("proof") << "buktipeserta.rpt" << std::optional<QString>("{Tdnp.NIP} > \"0900000\"")
                           << ReportDocument::maxPages << QStringList{"1000000", "Halaman 100000 dari 100000"};
    QTest::newRow("summary") << "ringkasan.rpt" << std::optional<QString>() << million
                             << QStringList{"Jumlah", "1.000.000", "666.667", "333.333", "66,7%", "Halaman 3 dari 3"};
}

void TestReportNumbers::theLastPageOfAMillionRecordsReadsWhole() {
    QFETCH(QString, layout);
    QFETCH(std::optional<QString>, formula);
    QFETCH(int, records);
    QFETCH(QStringList, wanted);
    const ReportDocument document = buildReport(data_->filePath(layout), formula, data_->source(), printedAt);
    QCOMPARE(document.recordCount(), records);
    const Page page = document.page(document.pageCount() - 1);
    for (const auto& [how, draw] : writers()) {
        const QString pdf = data_->filePath(layout + QStringLiteral(".pdf"));
        draw(page, pdf);
        const QList<Word> words = pdfWords(pdf);
        // Every number the page holds is in the PDF whole, within the place the layout gives it.
        for (const PageItem& item : page.items) {
            if (item.kind != PageItem::Kind::Text || !growsWithTheData(item.text))
                continue;
            const QStringList parts = item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto inPlace = std::count_if(words.begin(), words.end(), [&](const Word& word) {
                return parts.contains(word.text) && item.rect.adjusted(-0.2, -0.2, 0.2, 0.2).contains(word.box);
            });
            QVERIFY2(
                inPlace >= parts.size(),
                qPrintable(QStringLiteral("%1: \"%2\" not whole in its place").arg(QLatin1String(how), item.text)));
        }
        QString lines;
        for (const Word& word : words)
            lines += word.text + QLatin1Char(' ');
        for (const QString& text : wanted)
            QVERIFY2(lines.contains(QLatin1Char(' ') + text + QLatin1Char(' ')) || lines.startsWith(text + ' '),
                     qPrintable(QLatin1String(how) + QStringLiteral(": ") + text +
                                QStringLiteral(" missing on the last page: ") + lines));
        QVERIFY2(!lines.contains(QChar(0x2026)), qPrintable(lines));
    }
}

void TestReportNumbers::aNumberTooWideForItsPlaceIsDrawnSmallerNeverCut_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("shown"); // %1: the number of pages
    // In 4 mm at 10 points a seven-figure number does not fit even at the smallest size.
    QTest::newRow("row number") << "text 0 0 4 6 \"%ROW%\" align=right"
                                << "1000000";
    QTest::newRow("row number, shrink") << "text 0 0 4 6 \"%ROW%\" fit=shrink"
                                        << "1000000";
    QTest::newRow("row number, wrap") << "text 0 0 4 6 \"No. %ROW%\" fit=wrap"
                                      << "No. 1000000";
    QTest::newRow("count in a sentence") << "text 0 0 20 6 \"Jumlah %COUNT% data\" align=center"
                                         << "Jumlah 1.000.000 data";
    QTest::newRow("pages") << "text 0 0 6 6 \"%PAGE%/%PAGES%\""
                           << "%1/%1";
}

void TestReportNumbers::aNumberTooWideForItsPlaceIsDrawnSmallerNeverCut() {
    QFETCH(QString, element);
    QFETCH(QString, shown);
    const QString path = data_->filePath(QStringLiteral("sempit.rpt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("table Tdnp\nfont \"DejaVu Sans\" 10\nband detail 6\n%1\n").arg(element).toUtf8());
    file.close();
    const ReportDocument document = buildReport(path, std::nullopt, data_->source(), printedAt);
    const Page page = document.page(document.pageCount() - 1);
    for (const auto& [how, draw] : writers()) {
        const QString pdf = data_->filePath(QStringLiteral("sempit.pdf"));
        draw(page, pdf);
        // The words in the height of the last record's band, however far they run to the sides.
        const QRectF place = page.items.back().rect;
        QStringList last;
        for (const Word& word : pdfWords(pdf)) {
            if (word.box.center().y() > place.top() && word.box.center().y() < place.bottom())
                last << word.text;
        }
        QVERIFY2(last.join(QLatin1Char(' ')) == shown.arg(document.pageCount()),
                 qPrintable(QLatin1String(how) + QStringLiteral(": ") + last.join(QLatin1Char(' '))));
    }
}

void TestReportNumbers::theSummarySavedAsExcelHasRoomForItsCounts() {
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("ringkasan.rpt")), std::nullopt, data_->source(), printedAt);
    const auto tables = reportTables(document);
    const QString xlsx = data_->filePath(QStringLiteral("ringkasan.xlsx"));
    SpreadsheetExport::writeXlsx(xlsx, {tables.front().get()});
    const QJsonObject sheet = readXlsx(xlsx)[0].toObject();
    const QJsonArray header = sheet[QStringLiteral("rows")].toArray()[0].toArray();
    const QJsonArray widths = sheet[QStringLiteral("widths")].toArray();
    // A spreadsheet shows a number wider than its column as ####: the counts' columns hold "9.999.999".
    for (int column = 1; column <= 3; ++column) {
        QVERIFY2(widths[column].toDouble() >= 9.5,
                 qPrintable(header[column][QStringLiteral("value")].toString() + QStringLiteral(": ") +
                            QString::number(widths[column].toDouble())));
    }
}

QTEST_MAIN(TestReportNumbers)
#include "tst_reportnumbers.moc"
