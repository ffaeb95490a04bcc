// On a desktop set to Indonesian the C library writes and reads one half as "0,5". Every number the
// program writes into or reads from a file must come out as on any other desktop: this test sets
// the C library's locale as QApplication does from LANG=id_ID.UTF-8, then writes and reads the files
// that hold numbers (the whole suite also runs so, in scripts/test-indonesian).

#include "PagePainter.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportLayouts.h"
#include "SpreadsheetExport.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "XlsxCells.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <clocale>

namespace {
// A fixed print moment, so that nothing in the reports that are read back or compared depends on
// the clock.
const QDateTime printedAt(QDate(2024, 3, 5), QTime(9, 7));

// Gives back what the program wrote to its standard output. It returns a value, so QVERIFY, which
// leaves with a bare return, cannot be used here: a failure or a wait of over 60 seconds ends the
// whole test program through qFatal.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s (poppler-utils) failed on %s", qPrintable(program), qPrintable(arguments.join(' ')));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One row for Tspp, its values in the order of the table's columns. Only the NIP, the unit and the
// pass mark vary, as the summary counts by unit and result.
QVariantList result(const QString& nip, const QString& unit, bool passed) {
    return {nip,   QStringLiteral("Peserta"), unit, QStringLiteral("Pelayanan Prima"), "02/08/2004", "2004-08-06",
            passed};
}
} // namespace

// The tests share the C library's locale, which belongs to the whole process: one that changes it
// must put it back before it can return.
class TestIndonesianDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void theSummarySavedAsExcelHoldsItsRates();
    void theSummarySavedAsCsvWritesItsRatesInIndonesian();
    void layoutsAndFormulasReadDecimalPoints();
    void aPdfIsTheSameAsOnAnyOtherDesktop();
    void cleanupTestCase();

private:
    ReportDocument summary() const;
    std::unique_ptr<TestDataFolder> data_;
};

void TestIndonesianDesktop::initTestCase() {
    // QTEST_MAIN has made the application object by now, and that takes its locale from the
    // environment; set here, the Indonesian one replaces it. A null return means the system does
    // not have it.
    if (!std::setlocale(LC_ALL, "id_ID.UTF-8")) {
        const char* why = "locale id_ID.UTF-8 is not there: scripts/install-deps makes it";
        if (TestServer::required())
            QFAIL(why);
        QSKIP(why);
    }
    // Without a decimal comma really in force, the tests below would pass and prove nothing.
    QCOMPARE(std::localeconv()->decimal_point, ",");
}

void TestIndonesianDesktop::cleanupTestCase() {
    std::setlocale(LC_ALL, "C");
}

// Runs before each test function, so each gets ten new rows in a folder object of its own.
void TestIndonesianDesktop::init() {
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    // Bagian Umum: 1 of 2 LULUS; Bagian Keuangan: 7 of 8.
    QList<QVariantList> rows{result("10001", "Bagian Umum", true), result("10002", "Bagian Umum", false)};
    // Only i = 3 fails, which gives 7 / 8 = 0.875: a rate with decimals both as a fraction and as
    // 87.5 percent, and exact in binary, so it can be compared without a tolerance.
    for (int i = 0; i < 8; ++i)
        rows << result(QString::number(10100 + i), QStringLiteral("Bagian Keuangan"), i != 3);
    data_->insert(QStringLiteral("Tspp"), rows);
}

ReportDocument TestIndonesianDesktop::summary() const {
    return buildReport(data_->filePath(QStringLiteral("ringkasan.rpt")), std::nullopt, data_->source(), printedAt);
}

void TestIndonesianDesktop::theSummarySavedAsExcelHoldsItsRates() {
    const ReportDocument document = summary();
    const auto tables = reportTables(document);
    QVERIFY(!tables.empty());
    const QString xlsx = data_->filePath(QStringLiteral("ringkasan.xlsx"));
    // The tables are handed over as bare pointers, so `tables` has to outlive this call.
    SpreadsheetExport::writeXlsx(xlsx, {tables.front().get()});
    const QJsonArray rows = readXlsx(xlsx)[0][QStringLiteral("rows")].toArray();
    // A heading row and one row for each unit, Keuangan before Umum although it was inserted
    // later.
    QCOMPARE(rows.size(), 3);
    const auto cell = [&](int row, int column) { return rows[row].toArray()[column][QStringLiteral("value")]; };
    QCOMPARE(cell(1, 0).toString(), QStringLiteral("Bagian Keuangan"));
    QCOMPARE(cell(1, 1).toInt(), 8);
    QCOMPARE(cell(1, 4).toDouble(), 0.875);
    QCOMPARE(cell(2, 0).toString(), QStringLiteral("Bagian Umum"));
    QCOMPARE(cell(2, 4).toDouble(), 0.5);
}

void TestIndonesianDesktop::theSummarySavedAsCsvWritesItsRatesInIndonesian() {
    const ReportDocument document = summary();
    const auto tables = reportTables(document);
    const QString csv = data_->filePath(QStringLiteral("ringkasan.csv"));
    SpreadsheetExport::writeCsv(csv, *tables.front());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Here the decimal comma is wanted, and semicolons part the fields so that it splits none: 8
    // results, 7 passed, 1 not, 87,5%.
    QVERIFY2(text.contains("Bagian Keuangan;8;7;1;87,5%\r\n"), text.constData());
    QVERIFY2(text.contains("Bagian Umum;2;1;1;50,0%\r\n"), text.constData());
}

void TestIndonesianDesktop::layoutsAndFormulasReadDecimalPoints() {
    // Each measure checked below has a fraction that reading up to the point would lose: 12.5
    // would become 12, and a width of 0.15 would become 0.
    const ReportLayout layout = ReportLayout::parse(QStringLiteral("table Tspp\n"
                                                                   "margins 12.5 10 12.5 10\n"
                                                                   "font \"DejaVu Sans\" 8.5\n"
                                                                   "band detail 6.25\n"
                                                                   "line 0 0.5 10 0.5 width=0.15\n"),
                                                    QStringLiteral("uji.rpt"));
    QCOMPARE(layout.margins.left(), 12.5);
    QCOMPARE(layout.font.size, 8.5);
    QCOMPARE(layout.band(LayoutBand::Detail).height, 6.25);
    QCOMPARE(layout.band(LayoutBand::Detail).elements.front().penWidth, 0.15);
    // Read as 2 and 2, the first would select nothing; read as 2.75 and 2.5, the second everything.
    QCOMPARE(buildReport(data_->filePath(QStringLiteral("spp.rpt")), QStringLiteral("2.5 < 2.75"), data_->source())
                 .recordCount(),
             10);
    // The formula names no field, so it holds for all ten records or for none.
    QCOMPARE(buildReport(data_->filePath(QStringLiteral("spp.rpt")), QStringLiteral("2.75 < 2.5"), data_->source())
                 .recordCount(),
             0);
}

void TestIndonesianDesktop::aPdfIsTheSameAsOnAnyOtherDesktop() {
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("spp.rpt")), std::nullopt, data_->source(), printedAt);
    // Latin-1 turns each byte into one character, so comparing the strings compares the files byte
    // by byte.
    const auto written = [&](const QString& name) {
        const QString pdf = data_->filePath(name);
        PagePainter::writePdf(document, pdf);
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("%s not written", qPrintable(pdf));
        // The moment of writing aside.
        return QString::fromLatin1(file.readAll()).remove(QRegularExpression("/CreationDate \\(D:[^)]*\\)"));
    };
    const QString indonesian = written(QStringLiteral("id.pdf"));
    std::setlocale(LC_ALL, "C");
    const QString plain = written(QStringLiteral("c.pdf"));
    // Put back before the comparisons: a failing QCOMPARE returns at once and would leave later
    // tests in the "C" locale.
    std::setlocale(LC_ALL, "id_ID.UTF-8");
    QCOMPARE(indonesian.size(), plain.size());
    // Not QCOMPARE, which would print parts of two PDFs on failure; the sizes above already give a
    // readable first hint.
    QVERIFY(indonesian == plain);
    // Two equally broken files would also be the same, so poppler has to find the total of the ten
    // rows in the one written under the Indonesian locale.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), data_->filePath("id.pdf"), "-"});
    QVERIFY2(text.contains(QStringLiteral("Jumlah peserta: 10 orang")), qPrintable(text));
}

QTEST_MAIN(TestIndonesianDesktop)
#include "tst_indonesiandesktop.moc"
