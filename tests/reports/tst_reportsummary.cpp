/*
 * Checks reports as printed pages, as xlsx files and by the errors that faulty layouts raise. The
 * printing and export tests insert rows, build a report from a layout file and read the outcome
 * back from page items or spreadsheet cells. The free functions turn placed text items into lines
 * and sections, and work out the same figures with SQL, so that the report's counting is held
 * against a second one. init() has to come before a test body, since it makes the folder and
 * installs the layouts that summary() opens.
 */
#include "EngineError.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "SpreadsheetExport.h"
#include "SqliteDatabase.h"
#include "TestDataFolder.h"
#include "XlsxCells.h"

#include <QFile>
#include <QLocale>
#include <QTest>

namespace {
// A fixed print time is handed to buildReport(), so the pages do not depend on the day of the run.
const QDateTime printedAt(QDate(2024, 3, 5), QTime(9, 7));

// The static counter gives each call a new NIP, 10001 on the first, and goes on counting across
// the tests of one run. Tests therefore compare groups, counts and verdicts and must not expect a
// certain NIP from it. The two dates are in two text forms, day first with slashes and year first
// with dashes.
QVariantList result(const QVariant& unit, const QVariant& material, const QVariant& verdict) {
    static int nip = 10000;
    return {QString::number(++nip), QStringLiteral("Peserta"), unit, material, "02/08/2004", "2004-08-06", verdict};
}

// The printed lines of a page: its text items grouped by line, each line from left to right.
QList<QStringList> lines(const Page& page) {
    // The rows hold pointers into page.items, so the page has to stay as it is until the texts are
    // copied out at the end.
    QList<QPair<double, QList<const PageItem*>>> rows;
    for (const PageItem& item : page.items) {
        if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
            continue;
        const double y = item.rect.center().y();
        // An item joins the first row whose y is less than 0.5 away, and the row keeps the y of
        // its first item. With a row at 40.0, an item centred at 40.3 joins it, and one at 40.5
        // starts a row of its own.
        auto row = std::find_if(rows.begin(), rows.end(), [y](const auto& r) { return std::abs(r.first - y) < 0.5; });
        if (row == rows.end()) {
            rows.append(qMakePair(y, QList<const PageItem*>()));
            // Appending may move the list's storage, so the iterator is taken again before it is
            // used below.
            row = rows.end() - 1;
        }
        row->second.append(&item);
    }
    // Items need not be stored in reading order, so the rows are sorted by height first and the
    // items of each row by their left edge after that.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QStringList> result;
    for (auto& row : rows) {
        std::sort(row.second.begin(), row.second.end(),
                  [](const PageItem* a, const PageItem* b) { return a->rect.left() < b->rect.left(); });
        QStringList texts;
        for (const PageItem* item : row.second)
            texts << item->text;
        result << texts;
    }
    return result;
}

// Joins the lines in page order and leaves no mark at a page break, which lets printedSections()
// follow a section from one page to the next.
QList<QStringList> allLines(const ReportDocument& document) {
    QList<QStringList> result;
    for (int i = 0; i < document.pageCount(); ++i)
        result += lines(document.page(i));
    return result;
}

// The summary rows of each section as the report prints them: running number, group, count, LULUS,
// TIDAK LULUS, percentage; the sections' footers ("Jumlah", ...) close them.
QList<QList<QStringList>> printedSections(const ReportDocument& document) {
    QList<QList<QStringList>> sections;
    bool open = false;
    for (const QStringList& line : allLines(document)) {
        // One word stands where a row has its number and group, so a footer has five texts against
        // a row's six. It is added to the last section, so at least one row must have come before
        // it.
        if (line.size() == 5 && line.first() == QLatin1String("Jumlah")) {
            sections.last() << line;
            open = false;
            continue;
        }
        bool number = false;
        line.value(0).toInt(&number);
        // Titles and column heads do not pass this condition and leave `open` as it is. A section
        // that runs over a page break with its heads repeated thus stays one section, while the
        // first row after a footer starts a new one.
        if (line.size() == 6 && number) {
            if (!open)
                sections.append(QList<QStringList>());
            open = true;
            sections.last() << line;
        }
    }
    return sections;
}

// Writes a share with one decimal and the decimal comma of the Indonesian locale: 35 of 70 gives
// "50,0%". `whole` is the divisor and must be above zero.
QString percent(qint64 part, qint64 whole) {
    return QLocale(QLocale::Indonesian).toString(100.0 * double(part) / double(whole), 'f', 1) + QLatin1Char('%');
}

// The same figures straight from the file with SQL: a verdict is LULUS when stored as a number other
// than 0, NULL and the empty text are one group, and the groups go in the order of their names,
// letter case aside, the empty one last.
QList<QStringList> expectedSection(const QString& databasePath, const char* field) {
    SqliteDatabase db(databasePath, SqliteDatabase::Mode::ReadOnly);
    // A column name cannot be bound as a parameter, so `field` becomes part of the SQL text; the
    // callers pass the literals Unit and Materi. Grouping tells letter case apart, so "Bagian
    // Umum" and "bagian umum" stay two groups. NOCASE only brings them next to each other, and the
    // last sort key then puts the capital B first.
    const std::string sql = std::string("SELECT coalesce(") + field +
                            ", '') AS g, count(*), sum(coalesce(CAST(Keterangan AS INTEGER), 0) <> 0), "
                            "sum(coalesce(CAST(Keterangan AS INTEGER), 0) = 0) FROM Tspp GROUP BY g "
                            "ORDER BY g = '', g COLLATE NOCASE, g";
    SqliteStatement statement(db, sql);
    QList<QStringList> rows;
    qint64 total = 0;
    qint64 passed = 0;
    qint64 failed = 0;
    while (statement.step()) {
        // These are the six texts of a printed row in the same order. rows.size() is read before
        // the row is added, so the first group gets number 1.
        const QString group = statement.qtext(0).isEmpty() ? QStringLiteral("(kosong)") : statement.qtext(0);
        rows << QStringList{QString::number(rows.size() + 1),      group,
                            QString::number(statement.integer(1)), QString::number(statement.integer(2)),
                            QString::number(statement.integer(3)), percent(statement.integer(2), statement.integer(1))};
        total += statement.integer(1);
        passed += statement.integer(2);
        failed += statement.integer(3);
    }
    // The footer's percentage comes from the totals and is no average of the groups. With 3 of 4
    // and 0 of 2 it is 3 of 6, thus 50,0%, where the average of 75% and 0% would be 37,5%.
    rows << QStringList{QStringLiteral("Jumlah"), QString::number(total), QString::number(passed),
                        QString::number(failed), percent(passed, total)};
    return rows;
}
} // namespace

// Qt Test calls the private slots one after another, with init() before each run. A slot whose
// name ends in _data only fills the table for the slot it is named after, which then runs once per
// table row.
class TestReportSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void figuresAreThoseOfSqlOverTheSameFile();
    void barsShowTheShareOfLulus();
    void aLongSummaryGoesOnOverPagesWithItsHeader();
    void savedAsExcelEachSectionIsASheet();
    void savedAsExcelAReportListsItsRowsInItsFieldOrder();
    void layoutMistakesAreNamed_data();
    void layoutMistakesAreNamed();

private:
    // Opens the layout in the current folder, so it needs init() first, and reports on Tspp as
    // filled by then. No formula is given, so no row is filtered out.
    ReportDocument summary() {
        return buildReport(data_->filePath(QString::fromLatin1(ReportJobs::summaryFile)), std::nullopt, data_->source(),
                           printedAt);
    }
    std::unique_ptr<TestDataFolder> data_;
};

void TestReportSummary::init() {
    // A new folder for each run, data rows included, keeps the rows of one test out of the figures
    // of the next. The layouts go in after it because they are installed into this very folder.
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
}

void TestReportSummary::figuresAreThoseOfSqlOverTheSameFile() {
    QList<QVariantList> rows;
    // Passed, failed, no verdict at all, and -1 for passed as Access stored it; a unit in two letter
    // cases, a NULL and an empty unit, a material with a quote and a semicolon.
    const QVariantList verdicts{1, 0, 1, QVariant(), -1, 0, 1};
    const QVariantList units{"Bagian Umum",         "bagian umum",     "Bagian SDM", QVariant(), "",
                             "Teknologi Informasi", "Bagian Keuangan", "Bagian Umum"};
    const QVariantList materials{"Pelayanan Prima", "Bahasa \"Inggris\"; Dasar", "Pengantar Komputer", "Ekonomi"};
    // 157 is no multiple of the 8 units, the 4 materials or the 21 rows after which the verdicts
    // repeat, so the groups come out unequal. A NULL unit falls on i % 8 == 3 and an empty one on
    // 4, 20 rows each, so the group "(kosong)" has to count 40.
    for (int i = 0; i < 157; ++i)
        rows << result(units[i % units.size()], materials[(i * 7) % materials.size()],
                       verdicts[(i / 3) % verdicts.size()]);
    data_->insert(QStringLiteral("Tspp"), rows);

    const ReportDocument document = summary();
    const QList<QList<QStringList>> printed = printedSections(document);
    // QCOMPARE leaves the test on a mismatch, so the indexes below are reached only when both
    // sections exist.
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0], expectedSection(data_->databasePath(), "Unit"));
    QCOMPARE(printed[1], expectedSection(data_->databasePath(), "Materi"));
    const QStringList first = document.page(0).texts();
    QVERIFY(first.contains("RINGKASAN HASIL PELATIHAN") && first.contains("Seluruh hasil pelatihan: 157 data"));
}

void TestReportSummary::barsShowTheShareOfLulus() {
    // Bagian Umum: 3 of 4 passed; Bagian SDM: none of 2.
    data_->insert(QStringLiteral("Tspp"),
                  {result("Bagian Umum", "A", 1), result("Bagian Umum", "A", 1), result("Bagian Umum", "A", 0),
                   result("Bagian Umum", "A", 1), result("Bagian SDM", "A", 0), result("Bagian SDM", "A", 0)});
    // The page is copied because the document it comes from is a temporary that ends with this
    // statement.
    const Page page = summary().page(0);
    const QColor lulus(0x2e, 0x7d, 0x32);
    const QColor tidakLulus(0xc0, 0x50, 0x4d);
    // The chart's bars, top to bottom: per row of the unit section, the whole (red) and the part LULUS (green).
    QList<QPair<QColor, double>> bars;
    for (const PageItem& item : page.items) {
        // Bars are told from other boxes by their fill and by a height above 3.5. A layout with
        // other colours or flatter bars would give none here, and the count below would not match.
        if (item.kind == PageItem::Kind::Box && (item.fill == lulus || item.fill == tidakLulus) &&
            item.rect.height() > 3.5)
            bars.append({item.fill, item.rect.width()});
    }
    // Unit rows (SDM, Umum) and their footer, then the material row and its footer.
    const QList<QPair<QColor, double>> expected{{tidakLulus, 75},  {tidakLulus, 75},  {lulus, 75 * 0.75},
                                                {tidakLulus, 75},  {lulus, 75 * 0.5}, {tidakLulus, 75},
                                                {lulus, 75 * 0.5}, {tidakLulus, 75},  {lulus, 75 * 0.5}};
    // A full bar is 75 wide. Bagian Umum has 3 of 4 and so 56.25 in green, and the footer with 3
    // of 6 has 37.5. Bagian SDM has a share of zero and no green bar at all, which makes nine bars
    // for five rows.
    QCOMPARE(bars.size(), expected.size());
    for (int i = 0; i < bars.size(); ++i) {
        QCOMPARE(bars[i].first, expected[i].first);
        QVERIFY2(qAbs(bars[i].second - expected[i].second) < 1e-9, qPrintable(QString::number(bars[i].second)));
    }
}

void TestReportSummary::aLongSummaryGoesOnOverPagesWithItsHeader() {
    QList<QVariantList> rows;
    // Two digits make the order by name the same as the order of i: "Unit 02" comes before "Unit
    // 10", where "Unit 2" would come after it. Odd numbers pass, which is 35 of 70.
    for (int i = 0; i < 70; ++i)
        rows << result(QStringLiteral("Unit %1").arg(i, 2, 10, QLatin1Char('0')), "Materi", i % 2);
    data_->insert(QStringLiteral("Tspp"), rows);
    const ReportDocument document = summary();
    QVERIFY(document.pageCount() >= 3);
    const QList<QList<QStringList>> printed = printedSections(document);
    QCOMPARE(printed.size(), 2);
    // 70 unit rows and the footer, counted as one section although they are spread over several
    // pages.
    QCOMPARE(printed[0].size(), 71);
    for (int i = 0; i < 70; ++i)
        QCOMPARE(printed[0][i].mid(0, 2),
                 (QStringList{QString::number(i + 1), QStringLiteral("Unit %1").arg(i, 2, 10, QLatin1Char('0'))}));
    QCOMPARE(printed[0][70], (QStringList{"Jumlah", "70", "35", "35", "50,0%"}));
    // Every page on which the unit rows go on shows the section's title and column heads first.
    for (int i = 0; i < document.pageCount(); ++i) {
        const QStringList texts = document.page(i).texts();
        // The search heeds letter case and includes the blank, so it finds "Unit 00" but not the
        // title "HASIL MENURUT UNIT". Pages without a unit row are passed over.
        if (!texts.filter(QStringLiteral("Unit ")).isEmpty()) {
            QVERIFY2(texts.contains("HASIL MENURUT UNIT") && texts.contains("% Lulus"), qPrintable(texts.join('|')));
            QVERIFY(texts.indexOf("HASIL MENURUT UNIT") < texts.indexOf(texts.filter(QStringLiteral("Unit ")).first()));
        }
        QVERIFY(texts.contains(QStringLiteral("Halaman %1 dari %2").arg(i + 1).arg(document.pageCount())));
    }
    QVERIFY(document.page(document.pageCount() - 1).texts().contains("Kepala Bagian Diklat,"));
}

void TestReportSummary::savedAsExcelEachSectionIsASheet() {
    data_->insert(QStringLiteral("Tspp"),
                  {result("Bagian Umum", "Pelayanan Prima", 1), result("Bagian Umum", "Pengantar Komputer", 0),
                   result(QVariant(), "Pelayanan Prima", 1)});
    const ReportDocument document = summary();
    const auto tables = reportTables(document);
    // This list only borrows the tables. `tables` owns them and has to live until writeXlsx() has
    // returned.
    std::vector<const ExportTable*> sheets;
    for (const auto& table : tables)
        sheets.push_back(table.get());
    const QString xlsx = data_->filePath(QStringLiteral("ringkasan.xlsx"));
    SpreadsheetExport::writeXlsx(xlsx, sheets);
    const QJsonArray read = readXlsx(xlsx);
    QCOMPARE(read.size(), 2);
    // Turns the cells of a row into plain values, with an invalid QVariant for a null cell.
    // QVariant compares numbers by value across number types, so the whole numbers expected below
    // also match a double read from JSON.
    const auto values = [](const QJsonArray& row) {
        QVariantList result;
        for (const QJsonValue cell : row)
            result << (cell.isNull() ? QVariant() : cell[QStringLiteral("value")].toVariant());
        return result;
    };
    const QJsonObject units = read[0].toObject();
    QCOMPARE(units[QStringLiteral("name")].toString(), QStringLiteral("Menurut Unit"));
    const QJsonArray unitRows = units[QStringLiteral("rows")].toArray();
    // The heading and the two groups: the footer "Jumlah" of the printed section is not exported.
    QCOMPARE(unitRows.size(), 3);
    QCOMPARE(values(unitRows[0].toArray()),
             (QVariantList{"Unit", "Jumlah", "LULUS", "TIDAK LULUS", "Persentase lulus"}));
    // The share is stored as a fraction, 1 of 2 as 0.5, and not as the printed text "50,0%".
    QCOMPARE(values(unitRows[1].toArray()), (QVariantList{"Bagian Umum", 2, 1, 1, 0.5}));
    QCOMPARE(values(unitRows[2].toArray()), (QVariantList{"(kosong)", 1, 1, 0, 1}));
    // Counts and shares are numbers, the share shown as a percentage.
    QCOMPARE(unitRows[1].toArray()[1][QStringLiteral("type")].toString(), QStringLiteral("n"));
    QCOMPARE(unitRows[1].toArray()[4][QStringLiteral("format")].toString(), QStringLiteral("0.0%"));
    const QJsonObject materials = read[1].toObject();
    QCOMPARE(materials[QStringLiteral("name")].toString(), QStringLiteral("Menurut Materi"));
    QCOMPARE(values(materials[QStringLiteral("rows")].toArray()[2].toArray()),
             (QVariantList{"Pengantar Komputer", 1, 0, 1, 0}));
}

void TestReportSummary::savedAsExcelAReportListsItsRowsInItsFieldOrder() {
    data_->insert(QStringLiteral("Tdnp"),
                  {{"10234", "P0012", "Siti", "Bandung", "1975-04-12", "2004-08-02", "Jl. Merdeka", "022-1", "S1",
                    "Bagian Keuangan", "Pelayanan Prima"},
                   {"10235", QVariant(), "Budi", "Medan", "1980-01-01", "bukan tanggal", "", "", "", "", ""}});
    data_->insert(QStringLiteral("Tspp"), {result("Bagian Umum", "A", 1), result("Bagian SDM", "B", QVariant())});
    // Builds a report, exports its first table and returns the rows read back from the first
    // sheet, the heading at index 0. The file is named after the layout, so the calls below do not
    // overwrite each other's files.
    const auto readBack = [this](const QString& layout, const std::optional<QString>& formula) {
        const ReportDocument document = buildReport(data_->filePath(layout), formula, data_->source(), printedAt);
        const auto tables = reportTables(document);
        const QString xlsx = data_->filePath(layout + QStringLiteral(".xlsx"));
        SpreadsheetExport::writeXlsx(xlsx, {tables.at(0).get()});
        return readXlsx(xlsx)[0].toObject()[QStringLiteral("rows")].toArray();
    };
    // The BDP list: its columns left to right, the training date a date cell where it is one.
    const QJsonArray bdp = readBack(QStringLiteral("crbukti.rpt"), std::nullopt);
    QStringList header;
    for (const QJsonValue cell : bdp[0].toArray())
        header << cell[QStringLiteral("value")].toString();
    // Materi comes before Tanggal_Pelatihan here, although the inserted rows have the date first.
    // The index 5 used below rests on this order.
    QCOMPARE(header, (QStringList{"NIP", "NPP", "Nama_Peserta", "unit", "Materi", "Tanggal_Pelatihan", "Telepon"}));
    QCOMPARE(bdp.size(), 3);
    QCOMPARE(bdp[1].toArray()[5][QStringLiteral("value")].toString(), QStringLiteral("2004-08-02T00:00:00"));
    QVERIFY(bdp[1].toArray()[5][QStringLiteral("date")].toBool());
    QCOMPARE(bdp[2].toArray()[5][QStringLiteral("value")].toString(), QStringLiteral("bukan tanggal"));
    // The proof of one participant: only the selected row.
    const QJsonArray proof = readBack(QStringLiteral("buktipeserta.rpt"), ReportJobs::participantProofFormula("10235"));
    // The heading and one participant. Tdnp holds two, so a formula without effect would give
    // three rows.
    QCOMPARE(proof.size(), 2);
    QCOMPARE(proof[1].toArray()[0][QStringLiteral("value")].toString(), QStringLiteral("10235"));
    // The SPP report: verdicts as the report shows them, an empty one as TIDAK LULUS.
    const QJsonArray spp = readBack(QStringLiteral("spp.rpt"), std::nullopt);
    QCOMPARE(spp[0].toArray().last()[QStringLiteral("value")].toString(), QStringLiteral("Keterangan"));
    QCOMPARE(spp[1].toArray().last()[QStringLiteral("value")].toString(), QStringLiteral("LULUS"));
    QCOMPARE(spp[2].toArray().last()[QStringLiteral("value")].toString(), QStringLiteral("TIDAK LULUS"));
}

void TestReportSummary::layoutMistakesAreNamed_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("parts");
    const QString start = QStringLiteral("table Tspp\nsummary Tspp.Unit\nband summaryrow 6\n");
    QTest::newRow("summary of an unknown field") << "table Tspp\nsummary Tspp.Kota\nband summaryrow 6\n"
                                                 << QStringList{"baris 2", "field 'Tspp.Kota'"};
    QTest::newRow("summary band without a summary") << "table Tspp\nband detail 6\nband summaryrow 6\n"
                                                    << QStringList{"baris 3", "harus didahului baris summary"};
    // A band that is absent has no line to point at, so no "baris" is expected here, only the name
    // of the summary.
    QTest::newRow("summary without a row band") << "table Tspp\nsummary Tspp.Unit\nband summaryheader 6\n"
                                                << QStringList{"summary Unit memerlukan band summaryrow"};
    QTest::newRow("count outside a summary") << "table Tspp\nband detail 6\ncount 0 0 10 6\n"
                                             << QStringList{"baris 3", "hanya dapat dipakai dalam band summary"};
    QTest::newRow("field in a summary") << start + "field 0 0 10 6 Tspp.Nama\n"
                                        << QStringList{"baris 4", "field tidak dapat dipakai dalam band summary"};
    QTest::newRow("group in a footer") << start + "band summaryfooter 6\ngroup 0 0 10 6\n"
                                       << QStringList{"baris 5", "group hanya dapat dipakai dalam band summaryrow"};
    QTest::newRow("percent without where") << start + "percent 0 0 10 6\n"
                                           << QStringList{"baris 4", "percent memerlukan where"};
    // The formula breaks off after the equals sign. The error has to give the layout line and also
    // a "posisi".
    QTest::newRow("malformed where") << start + "count 0 0 10 6 where=\"{Tspp.Keterangan} = \"\n"
                                     << QStringList{"baris 4", "rumus where salah", "posisi"};
    QTest::newRow("summary taller than the page") << "table Tspp\nsummary Tspp.Unit\nband summaryrow 600\n"
                                                  << QStringList{"tidak muat"};
}

void TestReportSummary::layoutMistakesAreNamed() {
    QFETCH(QString, layout);
    QFETCH(QStringList, parts);
    try {
        ReportLayout::parse(layout, QStringLiteral("uji.rpt"));
        // QFAIL also leaves the test, so a layout that parses without an error cannot pass
        // unnoticed. An exception of another type is not caught here and does not count as the
        // expected one.
        QFAIL("the layout was accepted");
    } catch (const EngineError& error) {
        // Only the parts are looked for, so the wording around them may change. On a miss the full
        // error text is printed.
        for (const QString& part : parts)
            QVERIFY2(error.text().contains(part), qPrintable(error.text()));
    }
}

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without it
// the class has no meta-object code to link with.
QTEST_MAIN(TestReportSummary)
#include "tst_reportsummary.moc"
