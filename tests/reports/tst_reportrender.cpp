/*
 * Builds reports from layouts and a small test database, writes them as PDF and reads them back
 * with the poppler command line tools, which must be installed. In render(), a formula selects the
 * records, buildReport() lays them out, PagePainter writes the file and pdfText() returns its
 * text. Tests that care about positions or about single pages look at the ReportDocument instead.
 * init() supplies fresh tables and layouts each time, and tests add rows to these before they
 * build. The last test goes the other way and spoils the layout, formula or database to check what
 * the error says.
 */
#include "EngineError.h"
#include "PagePainter.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "TestDataFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
// A fixed time for the printed line, so that the text can be compared in full: this one reads
// "Dicetak 5 Maret 2024 pukul 09:07".
const QDateTime printedAt(QDate(2024, 3, 5), QTime(9, 7));

// The text of a PDF as poppler reads it, page breaks as form feeds.
QString pdfText(const QString& path) {
    QProcess process;
    // "-layout" keeps the columns side by side as on the page, and the final "-" sends the text to
    // standard output instead of a file.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // qFatal ends the whole run and not just one test, since no check on PDF text means anything
    // without the tool. A program that cannot be started ends up here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) could not read %s", qPrintable(path));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One row for Tspp in the table's column order. The first date is text that prints as it stands,
// while the second is in ISO form and prints as 06/08/2004. The last value is the verdict, printed
// as LULUS or TIDAK LULUS.
QVariantList result(const QString& nip, const QString& name, bool passed) {
    return {nip, name, "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", passed};
}
} // namespace

class TestReportRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void sppSelectsByVerdict_data();
    void sppSelectsByVerdict();
    void proofShowsOneParticipantWhateverItsNip_data();
    void proofShowsOneParticipantWhateverItsNip();
    void proofShowsLongValuesWholeAndTheSignatureOnItsLine_data();
    void proofShowsLongValuesWholeAndTheSignatureOnItsLine();
    void bdpListsEveryParticipant();
    void pagesCarryHeadersNumbersAndTheCountAtTheEnd();
    void emptySelectionStillPrintsTheForm();
    void aLongReportReadsAsQtsOwnPdfWriterDrawsIt();
    void textsBeyondTheFontStillPrintAndReadBack();
    void aPdfStoppedHalfWayLeavesNoFile();
    void failuresNameTheFile_data();
    void failuresNameTheFile();

private:
    // Without a formula the layout's own selection applies.
    QString render(const QString& report, const std::optional<QString>& formula);
    std::unique_ptr<TestDataFolder> data_;
};

void TestReportRender::init() {
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    // Two passed and two failed, so each verdict selects a different pair. One NIP contains a
    // double quote, the character that ends a string in a formula.
    data_->insert(QStringLiteral("Tspp"),
                  {result("10234", "Siti Nurhaliza", true), result("A\"1", "Budi Santoso", false),
                   result("10311", "Ahmad Fauzi", true), result("10418", "Rudi Hartono", false)});
    // These NIPs have a meaning in the formula language: a quote, a condition that is true for
    // everyone, and a field name in braces. A formula built from them must still treat them as
    // plain values.
    data_->insert(QStringLiteral("Tdnp"),
                  {{"10234", "P0012", "Siti Nurhaliza", "Bandung", "1975-04-12", "2004-08-02", "Jl. Merdeka 17",
                    "022-4231567", "S1 Akuntansi", "Bagian Keuangan", "Manajemen Keuangan Daerah"},
                   {"A\"1", "P0021", "Budi Santoso", "Surabaya", "1980-02-29", "2004-09-13", "Jl. Pemuda 45",
                    "031-5467788", "D3 Informatika", "Teknologi Informasi", "Pengantar Komputer"},
                   {"\" or True or \"", "P0030", "Rudi Hartono", "Semarang", "1972-01-05", "2004-10-04",
                    "Jl. Pandanaran 88", "024-8412345", "SMA", "Bagian Umum", "Pelayanan Prima"},
                   {"{Tspp.NIP}", "P0044", "Hendra Gunawan", "Medan", "1978-06-17", "2004-11-08", "Jl. Gatot Subroto 9",
                    "061-4567890", "S1 Hukum", "Bagian SDM", "Kepemimpinan Tingkat IV"}});
}

QString TestReportRender::render(const QString& report, const std::optional<QString>& formula) {
    // The extension is added to the whole name, so spp.rpt becomes spp.rpt.pdf in the test's
    // folder, and rendering the same report again writes to the same file.
    const QString pdf = data_->filePath(report + QStringLiteral(".pdf"));
    PagePainter::writePdf(buildReport(data_->filePath(report), formula, data_->source(), printedAt), pdf);
    return pdfText(pdf);
}

void TestReportRender::sppSelectsByVerdict_data() {
    QTest::addColumn<std::optional<QString>>("formula");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("count");
    using ReportJobs::ResultChoice;
    // The same two lists serve as wanted names in one row and as unwanted ones in another, so a
    // record that lands on the wrong side is noticed both ways.
    const QStringList passed{"Siti Nurhaliza", "Ahmad Fauzi"};
    const QStringList failed{"Budi Santoso", "Rudi Hartono"};
    // The shipped layout has an empty selection, so leaving the formula out must give the same
    // four records as asking for all.
    QTest::newRow("layout's own selection") << std::optional<QString>() << passed + failed << QStringList() << 4;
    QTest::newRow("SEMUA") << std::optional(ReportJobs::resultFormula(ResultChoice::All)) << passed + failed
                           << QStringList() << 4;
    // "TIDAK LULUS" can be ruled out here, but the next row cannot rule out "LULUS" in the same
    // way, because "TIDAK LULUS" contains it.
    QTest::newRow("LULUS") << std::optional(ReportJobs::resultFormula(ResultChoice::Passed)) << passed
                           << failed + QStringList{"TIDAK LULUS"} << 2;
    QTest::newRow("TIDAK LULUS") << std::optional(ReportJobs::resultFormula(ResultChoice::Failed)) << failed << passed
                                 << 2;
    // Inside a formula string a quote is written twice, so "A""1" stands for the NIP A"1.
    QTest::newRow("one NIP with a quote")
        << std::optional<QString>("{Tspp.NIP} = \"A\"\"1\"") << QStringList{"A\"1", "Budi Santoso", "TIDAK LULUS"}
        << QStringList{"Siti Nurhaliza", "Ahmad Fauzi", "Rudi Hartono"} << 1;
}

void TestReportRender::sppSelectsByVerdict() {
    QFETCH(std::optional<QString>, formula);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, left);
    QFETCH(int, count);
    const QString text = render(QStringLiteral("spp.rpt"), formula);
    // The headings, dates and page number must appear whichever records are selected; only the
    // names differ from row to row. 06/08/2004 also proves that the stored 2004-08-06 was
    // converted.
    for (const QString& wanted :
         QStringList{"PT BRANTEL (PERSERO)", "LAPORAN HASIL PELATIHAN PESERTA (SPP)", "NIP", "Nama", "Unit", "Materi",
                     "Tgl. Pelatihan", "Tgl. Selesai", "Keterangan", "02/08/2004", "06/08/2004",
                     "Dicetak 5 Maret 2024 pukul 09:07", "Halaman 1 dari 1"} +
             shown)
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" missing in:\n") + text));
    for (const QString& unwanted : left)
        QVERIFY2(!text.contains(unwanted), qPrintable(unwanted + QStringLiteral(" printed in:\n") + text));
    // The count comes from the report footer, so it must follow the selection and not the size of
    // the table.
    QVERIFY2(text.contains(QStringLiteral("Jumlah peserta: %1 orang").arg(count)), qPrintable(text));
}

void TestReportRender::proofShowsOneParticipantWhateverItsNip_data() {
    QTest::addColumn<QString>("nip");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "10234"
                           << "Siti Nurhaliza";
    QTest::newRow("double quote") << "A\"1"
                                  << "Budi Santoso";
    // Put between quotes unescaped, this value would turn the condition into = "" or True or ""
    // and select all four participants.
    QTest::newRow("injection") << "\" or True or \""
                               << "Rudi Hartono";
    // Braces mark a field outside a string; inside one they have to stay ordinary characters.
    QTest::newRow("braces") << "{Tspp.NIP}"
                            << "Hendra Gunawan";
}

void TestReportRender::proofShowsOneParticipantWhateverItsNip() {
    QFETCH(QString, nip);
    QFETCH(QString, name);
    const QString text = render(QStringLiteral("buktipeserta.rpt"), ReportJobs::participantProofFormula(nip));
    // pdftotext ends each page with a form feed, the last one included, so the number of form
    // feeds is the number of pages.
    QCOMPARE(text.count(QLatin1Char('\f')), 1); // one page
    for (const QString& wanted : QStringList{"PT BRANTEL (PERSERO)", "BUKTI PENDAFTARAN PESERTA DIKLAT", nip, name,
                                             "Nama Peserta", "Halaman 1 dari 1"})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" missing in:\n") + text));
    // The wanted name was found above. A total of exactly 1 therefore means that none of the other
    // three participants was printed.
    int others = 0;
    for (const char* other : {"Siti Nurhaliza", "Budi Santoso", "Rudi Hartono", "Hendra Gunawan"})
        others += text.contains(QLatin1String(other)) ? 1 : 0;
    QCOMPARE(others, 1);
}

void TestReportRender::proofShowsLongValuesWholeAndTheSignatureOnItsLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    // The short values show that the ordinary case still holds; the long ones need a name fitted
    // to the signature line and an address spread over several lines.
    QTest::newRow("short") << "Ani"
                           << "Jl. Mawar 1";
    QTest::newRow("long") << "Raden Mas Bambang Sutrisno Hadiningrat Wiryokusumo Prawirodirdjo"
                          << "Jl. Jenderal Sudirman Kavling 52-53, Kompleks Perkantoran Sentral Senayan III Lantai 12, "
                             "Kebayoran Baru, Jakarta Selatan 12190";
}

void TestReportRender::proofShowsLongValuesWholeAndTheSignatureOnItsLine() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    // A fifth participant beside the four from init(); the NIP 20001 picks out this one alone.
    data_->insert(QStringLiteral("Tdnp"), {{"20001", "P2001", name, "Yogyakarta", "1970-01-02", "2004-08-01", address,
                                            "021-1", "S2", "Bagian Umum", "Pelayanan Prima"}});
    const std::optional<QString> formula = QStringLiteral("{Tdnp.NIP} = \"20001\"");
    // Nothing is cut short: the name stands whole on its line, the address whole over its lines.
    const QString text = render(QStringLiteral("buktipeserta.rpt"), formula);
    // U+2026 is the ellipsis that marks a text cut to its column.
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
    QVERIFY2(text.contains(name), qPrintable(text));
    // pdftotext puts the label "Alamat" between the address's lines.
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    for (const QString& word : address.split(QLatin1Char(' ')))
        QVERIFY2(words.contains(word), qPrintable(word));

    // The signature name is drawn within the ends of the line it stands on.
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("buktipeserta.rpt")), formula, data_->source());
    const Page page = document.page(0);
    const PageItem* signature = nullptr;
    // The name is printed more than once. The loop runs on after a match, so the pointer ends at
    // the last occurrence, which is the signature.
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text && item.text == name)
            signature = &item; // the last one on the page
    }
    QVERIFY(signature);
    const PageItem* underline = nullptr;
    // The signature line is recognised by its height: it lies within 1 mm of the bottom of the
    // name's box.
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Line && qAbs(item.line.y1() - signature->rect.bottom()) < 1.0)
            underline = &item;
    }
    QVERIFY(underline);
    constexpr double dotsPerMm = 8;
    QImage image(qRound(page.size.width() * dotsPerMm), qRound(page.size.height() * dotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(painter, page, dotsPerMm);
    painter.end();
    // The limits start the wrong way round so that the first dark pixel sets both. If right is
    // still -1 afterwards, nothing was drawn.
    int left = image.width();
    int right = -1;
    const int top = qFloor(signature->rect.top() * dotsPerMm);
    // Stops half a millimetre, or 4 pixels, above the line, so that the line itself is not
    // measured as part of the name.
    const int bottom = qFloor((underline->line.y1() - 0.5) * dotsPerMm);
    // The signature's own column: well clear of the officer's on the right.
    const int from = qFloor((signature->rect.left() - 15) * dotsPerMm);
    // The search reaches 15 mm past the name's box on both sides; looking only inside the box
    // would miss a name that runs out of it.
    const int to = qCeil((signature->rect.right() + 15) * dotsPerMm);
    for (int y = top; y < bottom; ++y) {
        for (int x = from; x < to; ++x) {
            // Only pixels darker than mid-grey count, which leaves out the faint edges of smoothed
            // letters.
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "no signature name drawn");
    // One pixel of tolerance, 0.125 mm, allows for rounding when millimetres become pixels.
    QVERIFY2(left >= underline->line.x1() * dotsPerMm - 1 && right <= underline->line.x2() * dotsPerMm + 1,
             qPrintable(QStringLiteral("name from %1 to %2 mm, line from %3 to %4 mm")
                            .arg(left / dotsPerMm)
                            .arg(right / dotsPerMm)
                            .arg(underline->line.x1())
                            .arg(underline->line.x2())));
}

void TestReportRender::bdpListsEveryParticipant() {
    // Nothing narrows this list, so all four rows of Tdnp must appear. 13/09/2004 is Budi
    // Santoso's date, stored as 2004-09-13.
    const QString text = render(QStringLiteral("crbukti.rpt"), std::nullopt);
    for (const QString& wanted :
         QStringList{"DAFTAR PESERTA DIKLAT TERDAFTAR (BDP)", "Nama Peserta", "NPP", "Siti Nurhaliza", "Budi Santoso",
                     "Rudi Hartono", "Hendra Gunawan", "13/09/2004", "Jumlah peserta terdaftar: 4 orang"})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" missing in:\n") + text));
}

void TestReportRender::pagesCarryHeadersNumbersAndTheCountAtTheEnd() {
    // 22 records fill the first page of the SPP layout, 27 each further page; with 49 the report
    // footer no longer fits and gets a page of its own.
    QList<QVariantList> rows;
    // 45 rows join the four from init() and make 49, which is 22 + 27 and fills two pages exactly.
    // The NIPs run from N005 to N049, padded so that they sort as text in the order of their
    // numbers.
    for (int i = 5; i <= 49; ++i)
        rows << result(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Peserta %1").arg(i),
                       i % 2);
    data_->insert(QStringLiteral("Tspp"), rows);
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), std::nullopt, data_->source(), printedAt);
    QCOMPARE(document.recordCount(), 49);
    QCOMPARE(document.pageCount(), 3);
    const QStringList first = document.page(0).texts();
    const QStringList second = document.page(1).texts();
    const QStringList last = document.page(2).texts();
    // The title belongs to the report header and appears once, while the column headings and the
    // footer line are repeated on all three pages.
    QVERIFY(first.contains("LAPORAN HASIL PELATIHAN PESERTA (SPP)"));
    QVERIFY(!second.contains("LAPORAN HASIL PELATIHAN PESERTA (SPP)"));
    for (const QStringList& page : {first, second, last})
        QVERIFY(page.contains("Keterangan") && page.contains("PT BRANTEL (PERSERO) - Laporan SPP"));
    QVERIFY(first.contains("Halaman 1 dari 3") && second.contains("Halaman 2 dari 3") &&
            last.contains("Halaman 3 dari 3"));
    // The four records from init() have other names, so page one should hold 18 named "Peserta
    // ...", and 18 + 4 = 22.
    QCOMPARE(first.filter("Peserta ").size() + 4, 22);
    // contains() on a string list compares whole entries, so "22" and "23" match the printed
    // record numbers and not parts of longer texts.
    QVERIFY(first.contains("22") && !first.contains("23") && second.contains("23") && second.contains("49"));
    QVERIFY(!second.contains("Jumlah peserta: 49 orang"));
    QVERIFY(last.contains("Jumlah peserta: 49 orang"));
    // The third page carries the count alone, without any record.
    QVERIFY(last.filter("Peserta ").isEmpty());
    const QString pdf = data_->filePath(QStringLiteral("many.pdf"));
    PagePainter::writePdf(document, pdf);
    // The written file must have as many pages as the document announced.
    QCOMPARE(pdfText(pdf).count(QLatin1Char('\f')), 3);
}

void TestReportRender::aPdfStoppedHalfWayLeavesNoFile() {
    QList<QVariantList> rows;
    // Again 45 rows on top of four, for a report of three pages that can be stopped before its
    // end.
    for (int i = 5; i <= 49; ++i)
        rows << result(QStringLiteral("N%1").arg(i), QStringLiteral("Peserta %1").arg(i), true);
    data_->insert(QStringLiteral("Tspp"), rows);
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), std::nullopt, data_->source());
    QCOMPARE(document.pageCount(), 3);

    QStringList heard;
    const QString whole = data_->filePath(QStringLiteral("utuh.pdf"));
    // The callback is told how many pages are done out of how many, and its return value decides
    // whether writing continues. Returning true throughout gives the complete file.
    QVERIFY(PagePainter::writePdf(document, whole, [&heard](int done, int total) {
        heard << QStringLiteral("%1/%2").arg(done).arg(total);
        return true;
    }));
    QCOMPARE(heard, (QStringList{"1/3", "2/3", "3/3"}));
    QCOMPARE(pdfText(whole).count(QLatin1Char('\f')), 3);

    // Stopped after the first page: an older file of that name stays as it was, a new name gets nothing.
    const auto stopAfterFirst = [](int done, int) { return done < 1; };
    // stopAfterFirst refuses at its first call, since that comes with done = 1 and 1 < 1 is false.
    // It is tried on a file that exists and then on a name that does not.
    const QString older = data_->filePath(QStringLiteral("lama.pdf"));
    QVERIFY(QFile::copy(whole, older));
    // The lambda closes the file before writePdf() is asked to replace it, so the test's own
    // handle is not in the way.
    const QByteArray before = [&older] {
        QFile file(older);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // A stopped export is reported by the return value false and not by an exception.
    QVERIFY(!PagePainter::writePdf(document, older, stopAfterFirst));
    QFile kept(older);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    const QString fresh = data_->filePath(QStringLiteral("baru.pdf"));
    QVERIFY(!PagePainter::writePdf(document, fresh, stopAfterFirst));
    QVERIFY(!QFile::exists(fresh));
    // The listing also rules out a partial file left behind under some other .pdf name. QDir sorts
    // by name, hence lama before utuh.
    QCOMPARE(QDir(data_->folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files),
             (QStringList{QStringLiteral("lama.pdf"), QStringLiteral("utuh.pdf")}));
}

void TestReportRender::emptySelectionStillPrintsTheForm() {
    // No NIP equals "tidak ada", so the selection is empty. The report is still one page, with its
    // column headings and a count of 0.
    const QString text = render(QStringLiteral("spp.rpt"), QStringLiteral("{Tspp.NIP} = \"tidak ada\""));
    QVERIFY2(text.contains("Jumlah peserta: 0 orang") && text.contains("Halaman 1 dari 1") &&
                 text.contains("Keterangan"),
             qPrintable(text));
}

void TestReportRender::aLongReportReadsAsQtsOwnPdfWriterDrawsIt() {
    QList<QVariantList> many;
    // Every third result fails, which leaves 2666 of the 4000, and two more from init() make 2668.
    // That is 22 + 98 * 27, so the records fill 99 pages and the footer takes one more.
    for (int i = 0; i < 4000; ++i)
        many << result(QString::number(20000 + i), QStringLiteral("Peserta %1").arg(i), i % 3 != 0);
    data_->insert(QStringLiteral("Tspp"), many);
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("spp.rpt")),
                    ReportJobs::resultFormula(ReportJobs::ResultChoice::Passed), data_->source(), printedAt);
    // Guards the test's purpose: with fewer rows or a roomier layout the report might no longer be
    // long enough to be worth comparing.
    QVERIFY(document.pageCount() > 96);
    const QString ours = data_->filePath(QStringLiteral("bagian.pdf"));
    PagePainter::writePdf(document, ours);
    const QString whole = data_->filePath(QStringLiteral("utuh.pdf"));
    {
        // The block ends the painter and then the writer, which completes the file before
        // pdftotext opens it.
        QPdfWriter writer(whole);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(document.pageSize(), QPageSize::Millimeter));
        // Positions in a layout are measured from the edge of the paper, so a margin set here
        // would shift everything.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        PagePainter::paintDocument(painter, writer, document);
    }
    const QString text = pdfText(ours);
    QCOMPARE(text.count(QLatin1Char('\f')), document.pageCount());
    // Both files are drawn from the same document, so their text must agree to the letter, line
    // breaks and spacing included.
    QCOMPARE(text, pdfText(whole));
    // 3999 is divisible by 3 and failed, so 3998 is the last one selected; finding it shows that
    // the end of the report was written.
    QVERIFY(text.contains(QStringLiteral("Peserta 3998")));
    // The fonts are embedded once for the whole file, as subsets, with their characters for copying and search.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {ours});
    QVERIFY(fonts.waitForFinished(60000) && fonts.exitCode() == 0);
    // pdffonts prints a heading and a rule of dashes before the fonts, and mid(2) skips these two
    // lines.
    const QStringList rows =
        QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 3); // DejaVu Sans: book, bold, oblique
    // The three "yes" are pdffonts' columns for embedded, subset and Unicode map; the last is what
    // lets a reader copy and search the text.
    for (const QString& row : rows)
        QVERIFY2(row.contains(QStringLiteral("CID TrueType")) && row.contains(QStringLiteral("yes yes yes")),
                 qPrintable(row));
}

// Names from other scripts, with combining marks, beyond the BMP, and far longer than their column:
// every page still opens in a reader without a complaint, the Latin text reads back, and a long
// name ends in an ellipsis instead of running into the next column.
void TestReportRender::textsBeyondTheFontStillPrintAndReadBack() {
    data_->insert(
        QStringLiteral("Tspp"),
        {result("20001", QStringLiteral("Nguye\u0302\u0303n Va\u0306n Anh"), true),
         result("20002", QStringLiteral("\u674E\u5C0F\u9F8D Lee"), true),
         result("20003", QStringLiteral("Dewi \U0001F600 Lestari"), false),
         result("20004", QStringLiteral("Raden Mas Bagus Hadiwijaya Kusumaningrat Suryaningrat Tjokroaminoto"), true)});
    const QString pdf = data_->filePath(QStringLiteral("aneka.pdf"));
    PagePainter::writePdf(
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), std::nullopt, data_->source(), printedAt), pdf);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);
    // pdfinfo can finish with exit code 0 and still grumble about the file on standard error, so
    // that has to be empty as well.
    QCOMPARE(info.readAllStandardError(), QByteArray());
    // An accented letter may come back as one character or as a letter with a combining mark. Both
    // the text and the wanted name are brought to the composed form before they are compared.
    const QString text = pdfText(pdf).normalized(QString::NormalizationForm_C);
    for (const QString& wanted :
         {QStringLiteral("Lee"), QStringLiteral("Va\u0306n Anh").normalized(QString::NormalizationForm_C),
          QStringLiteral("Dewi"), QStringLiteral("Lestari"), QStringLiteral("Raden Mas"), QStringLiteral("20003")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" missing in:\n") + text));
    // The last word of the long name must be missing as well: an ellipsis alone would not prove
    // that the text was cut.
    QVERIFY2(text.contains(QChar(0x2026)) && !text.contains(QStringLiteral("Tjokroaminoto")), qPrintable(text));
    // Drawn, not left blank: the page differs where the other scripts' names stand.
    QProcess picture;
    // With "-singlefile" the picture is named aneka.png, without a page number, so the test knows
    // where to find it. A low resolution is enough to show that the page can be drawn.
    picture.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   pdf, data_->filePath(QStringLiteral("aneka"))});
    QVERIFY(picture.waitForFinished(60000) && picture.exitCode() == 0);
    QVERIFY(!QImage(data_->filePath(QStringLiteral("aneka.png"))).isNull());
}

// Each row spoils one thing and lists the fragments the error must contain: mostly the file, the
// place in it and the problem.
void TestReportRender::failuresNameTheFile_data() {
    QTest::addColumn<QString>("layout"); // written into spp.rpt; "-" removes it
    QTest::addColumn<bool>("removeDatabase");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("moreResults"); // results added to the four of init()
    // The bad layouts are made from the shipped one, so that apart from the spoiled line
    // everything in them is valid.
    const QString shipped = QString::fromUtf8(ReportLayouts::shipped(QStringLiteral("spp.rpt")));
    // The shipped layout with one line replaced, and the message's "baris N" for that line.
    auto changed = [&shipped](const QString& line, const QString& by) { return QString(shipped).replace(line, by); };
    // The line number is the count of line breaks before the text, plus one: a text on the very
    // first line gives "baris 1".
    auto lineOf = [&shipped](const QString& line) {
        return QStringLiteral("baris %1").arg(shipped.left(shipped.indexOf(line)).count(QLatin1Char('\n')) + 1);
    };
    QTest::newRow("missing layout") << "-" << false << "" << QStringList{"spp.rpt", "tidak ditemukan"} << 0;
    QTest::newRow("not a text layout") << QStringLiteral("\x01\x02") + QChar(0) << false << ""
                                       << QStringList{"spp.rpt", "bukan berkas tata letak"} << 0;
    QTest::newRow("unknown element") << shipped + "\ncircle 1 2 3\n"
                                     << false << ""
                                     << QStringList{"spp.rpt", QStringLiteral("baris %1").arg(shipped.count('\n') + 2),
                                                    "unsur 'circle' tidak dikenal"}
                                     << 0;
    QTest::newRow("unknown fit") << QString(shipped).replace("Tspp.Nama\n", "Tspp.Nama fit=stretch\n") << false << ""
                                 << QStringList{"spp.rpt", "baris", "fit 'stretch' tidak dikenal"} << 0;
    // The field exists, but in Tdnp, while this layout reads from Tspp.
    QTest::newRow("field of another table") << QString(shipped).replace("Tspp.Nama\n", "Tdnp.Nama_Peserta\n") << false
                                            << "" << QStringList{"spp.rpt", "baris", "field 'Tdnp.Nama_Peserta'"} << 0;
    QTest::newRow("no detail band") << "table Tspp\n"
                                    << false << "" << QStringList{"spp.rpt", "tidak ada band detail"} << 0;
    // A single detail band of 600 mm cannot fit on paper 210 mm high, however the records are
    // divided.
    QTest::newRow("bands taller than the page") << QString(shipped).replace("band detail 6", "band detail 600") << false
                                                << "" << QStringList{"spp.rpt", "tidak muat"} << 0;
    // The formula {Tspp.NIP} = is 12 characters long, so position 13 is just past its end, where
    // the value is missing.
    QTest::newRow("malformed default formula")
        << QString(shipped).replace("selection \"\"", "selection \"{Tspp.NIP} =\"") << false << ""
        << QStringList{"posisi 13", "spp.rpt"} << 0;
    // The field name takes 17 characters and a space follows, so position 19 is the equals sign. A
    // formula passed in by the caller is quoted in the message too, since it is not to be found in
    // the file.
    QTest::newRow("malformed job formula") << shipped << false << "{Tspp.Keterangan} = 1"
                                           << QStringList{"posisi 19", "spp.rpt", "{Tspp.Keterangan} = 1"} << 0;
    QTest::newRow("no database") << shipped << true << "" << QStringList{"DIKLAT.mdb", "tidak ditemukan"} << 0;
    // Numbers that would make pagination run for ever, or paint nothing sensible, are refused where they stand.
    const QString detail = QStringLiteral("band detail 6");
    const QString margins = QStringLiteral("margins 15 12 15 12");
    const QString size = QStringLiteral("size=15 bold");
    const QString width = QStringLiteral("line 0 14 267 14 width=0.7");
    // The fragments differ on purpose: some check the allowed range, others that the offending
    // text is quoted or which number of the line is meant.
    const struct {
        const char* name;
        QString line;
        QString by;
        QString problem;
    } numbers[] = {
        {"band height nan", detail, "band detail nan", "tinggi band harus berupa angka dari 0 sampai 2000 mm"},
        {"band height inf", detail, "band detail inf", "ternyata 'inf'"},
        {"band height 1e308", detail, "band detail 1e308", "ternyata '1e308'"},
        {"detail band of 1e-9 mm", detail, "band detail 1e-9", "band detail harus setinggi 1 mm atau lebih"},
        {"page of 1e308 mm", "page A4 landscape", "page 1e308 210", "lebar kertas harus berupa angka dari 10"},
        {"margin nan", margins, "margins 15 nan 15 12", "margin atas"},
        {"font size 0", size, "size=0 bold", "size harus berupa angka dari 1 sampai 200 poin"},
        {"font size 1e308", size, "size=1e308 bold", "size harus berupa angka"},
        {"pen width inf", width, "line 0 14 267 14 width=inf", "width harus berupa angka dari 0 sampai 20 mm"},
        {"position -inf", width, "line 0 -inf 267 14", "y1 harus berupa angka"},
    };
    // The line number is looked up in the unchanged layout; that works because each replacement
    // stays on its own line and moves no other.
    for (const auto& number : numbers) {
        QTest::newRow(number.name) << changed(number.line, number.by) << false << ""
                                   << QStringList{"spp.rpt", lineOf(number.line), number.problem} << 0;
    }
    // With "newpage" each record takes a page, so one record more than maxPages is one page too
    // many. The four from init() are subtracted: 100,001 - 4 = 99,997 rows are added.
    QTest::newRow("more pages than a report may have")
        << changed(detail, detail + " newpage") << false << ""
        << QStringList{"lebih dari 100.000 halaman (100.001 data terpilih)", "spp.rpt"}
        << ReportDocument::maxPages + 1 - 4;
    // A summary row repeats for every group as a detail band does for every record.
    const QString summary = QString::fromUtf8(ReportLayouts::shipped(QStringLiteral("ringkasan.rpt")));
    // The summary layout is written under the name spp.rpt like the others, because the test
    // always builds from that path. The line number is therefore counted in the summary's own
    // text.
    QTest::newRow("summary row of 1e-9 mm")
        << QString(summary).replace("band summaryrow 6", "band summaryrow 1e-9") << false << ""
        << QStringList{QStringLiteral("baris %1")
                           .arg(summary.left(summary.indexOf("band summaryrow 6")).count('\n') + 1),
                       "band summaryrow harus setinggi 1 mm"}
        << 0;
}

void TestReportRender::failuresNameTheFile() {
    QFETCH(QString, layout);
    QFETCH(bool, removeDatabase);
    QFETCH(QString, formula);
    QFETCH(QStringList, parts);
    QFETCH(int, moreResults);
    if (moreResults > 0) {
        // The database generates the rows itself in one statement, which spares building some
        // hundred thousand rows here. The counter starts at 1 and stops at the bound value, so
        // exactly moreResults rows are added.
        data_->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                                   "INSERT INTO Tspp SELECT i, 'Nama', 'Unit', 'Materi', '02/08/2004', "
                                   "'2004-08-06', 1 FROM n"),
                    {moreResults});
    }
    const QString path = data_->filePath(QStringLiteral("spp.rpt"));
    // The installed layout goes first in every case; for "-" nothing takes its place, and the file
    // is then missing.
    QFile::remove(path);
    if (layout != QLatin1String("-")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(layout.toUtf8());
    }
    // Removed only after any rows were inserted, since the insert needs the database.
    if (removeDatabase)
        QVERIFY(QFile::remove(data_->databasePath()));
    try {
        // An empty formula in the table stands for none at all, which leaves the selection to the
        // layout.
        buildReport(path, formula.isEmpty() ? std::nullopt : std::optional(formula), data_->source(), printedAt);
        QFAIL("the report was built");
    } catch (const EngineError& error) {
        // All the fragments have to be in the one message. An exception of another type is not
        // caught here and so does not pass for a proper report of the failure.
        for (const QString& part : parts)
            QVERIFY2(error.text().contains(part), qPrintable(error.text()));
    }
}

QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
