/*
 * Tests the XLSX export and the ZIP stream by writing real files and reading them back. Small
 * in-memory tables go through SpreadsheetExport::writeXlsx; the archive is then checked by
 * zipProblem, and the cells come back as JSON from readXlsx to be compared with what was stored.
 * Two tests drive ZipStream directly over a StagedFile, where entries are begun, written and ended
 * in turn, then the stream is finished and the file committed. The refusal tests expect an
 * ExportError and also look at the disk, since a failed export must leave no file behind.
 */
#include "ExportError.h"
#include "SpreadsheetExport.h"
#include "StagedFile.h"
#include "XlsxCells.h"
#include "ZipStream.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Cell = std::optional<std::string>;

// A table held in memory, with any bytes at all in its cells.
class ListTable : public ExportTable {
public:
    ListTable(QString name, std::vector<ExportColumn> columns, std::vector<std::vector<Cell>> rows)
        : name_(std::move(name)), columns_(std::move(columns)), rows_(std::move(rows)) {}
    QString name() const override { return name_; }
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override { return qint64(rows_.size()); }
    // Row and column count from zero and leave out the header row. There is no range check, so the
    // caller has to stay below rowCount() and the number of columns. An absent cell gives nullopt,
    // which is not the same as a cell with empty text.
    std::optional<std::string_view> value(qint64 row, int column) const override {
        // This has to stay a reference: the returned view points into rows_, and a view of a local
        // copy would dangle as soon as the method returns. The views hold as long as the table
        // lives.
        const Cell& cell = rows_[std::size_t(row)][std::size_t(column)];
        return cell ? std::optional<std::string_view>(*cell) : std::nullopt;
    }

private:
    QString name_;
    std::vector<ExportColumn> columns_;
    std::vector<std::vector<Cell>> rows_;
};

std::vector<ExportColumn> texts(const QStringList& names) {
    std::vector<ExportColumn> columns;
    for (const QString& name : names)
        columns.push_back({name, ExportKind::Text});
    return columns;
}

// Row 0 is the header row here, so record i of a table is found at row i + 1.
QJsonValue cellAt(const QJsonObject& sheet, int row, int column) {
    return sheet[QStringLiteral("rows")].toArray()[row].toArray()[column];
}

// What is wrong with a ZIP file, empty when nothing: it must be sound to Python's zipfile and, where
// it is installed, to unzip. Gives the entries by name.
QString zipProblem(const QString& path, QMap<QString, QString>& entries) {
    const QJsonObject zip = readZip(path);
    // The key is Null only when no broken entry was found. A reply without the key gives
    // Undefined, for which isNull() is false, so it counts as a problem too.
    if (!zip[QStringLiteral("bad")].isNull())
        return QStringLiteral("zipfile: broken entry ") + zip[QStringLiteral("bad")].toString();
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess test;
        test.start(unzip, {QStringLiteral("-tq"), path});
        // waitForFinished also returns false when the program can't be started or takes longer
        // than 60 seconds, so both are reported as a problem.
        if (!test.waitForFinished(60000) || test.exitCode() != 0)
            return QStringLiteral("unzip -t: ") + QString::fromLocal8Bit(test.readAllStandardOutput());
    }
    // Reached only once the checks have passed, so after a problem the map is as the caller gave
    // it. Each entry is a pair of name and text; a name that came twice would leave only its last
    // text in the map.
    for (const QJsonValue entry : zip[QStringLiteral("entries")].toArray())
        entries.insert(entry[0].toString(), entry[1].toString());
    return {};
}

// Random letters from a to z, as bounded(26) gives 0 to 25. All are ASCII, so the number of
// characters is also the number of bytes.
QString randomText(int size) {
    QString text;
    text.reserve(size);
    for (int i = 0; i < size; ++i)
        text += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return text;
}
} // namespace

class TestXlsxWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTextReadsBackExactly();
    void anEmptyTableIsItsHeaderRow();
    void severalSheetsWithTheirNamesNumbersAndDates();
    void aCellHoldsWhatExcelCounts_data();
    void aCellHoldsWhatExcelCounts();
    void aZipHoldsWhatWasWritten();
    void whatPassesTheZipLimitIsRefused_data();
    void whatPassesTheZipLimitIsRefused();

private:
    // One folder for the whole run, as the same test object runs every slot. The tests keep apart
    // by file name; a test that runs for several data rows meets its own file again.
    QTemporaryDir folder_;
};

void TestXlsxWriter::everyTextReadsBackExactly() {
    using namespace std::string_literals;
    // What markup, XML and Excel's own escapes would change, and what lies beyond the BMP.
    const std::vector<std::pair<std::string, QString>> cases{
        {"& < > \" ' ]]> <![CDATA[x]]>", QStringLiteral("& < > \" ' ]]> <![CDATA[x]]>")},
        {"a\x01"
         "b\x0B\x0C\x1F"
         "c\x7F",
         QStringLiteral("a\u0001b\u000B\u000C\u001Fc\u007F")},
        {"nul\0ada"s, QStringLiteral("nul") + QChar(0) + QStringLiteral("ada")},
        {"baris\r\nbaru\rlama\n", QStringLiteral("baris\r\nbaru\rlama\n")},
        {"_x0041_", QStringLiteral("_x0041_")},
        {"_x005F_x0041_ _x00e9_", QStringLiteral("_x005F_x0041_ _x00e9_")},
        {"_x _x12_ a_b _x0041", QStringLiteral("_x _x12_ a_b _x0041")},
        {"😀 👍🏽 𝄞 𠀀", QStringLiteral("😀 👍🏽 𝄞 𠀀")},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", QString(QChar(0xFFFE)) + QChar(0xFFFF)},
        {"  spasi\t", QStringLiteral("  spasi\t")},
        {"rusak \xC3(", QStringLiteral("rusak \uFFFD(")},
    };
    // Eleven cases and one extra row make twelve records; with the header that is thirteen rows,
    // hence the C13 expected in the filter range below.
    std::vector<std::vector<Cell>> rows;
    rows.reserve(cases.size() + 1);
    // The text stands on both sides of an absent cell, so that each case also shows whether the
    // third column stays in place.
    for (const auto& [stored, shown] : cases)
        rows.push_back({stored, std::nullopt, stored});
    // A cell after an empty one keeps its column.
    rows.push_back({std::nullopt, std::nullopt, "akhir"s});
    const ListTable table(QStringLiteral("A&B <\"x\">"), texts({"Teks & <satu>", "Kosong", "Lagi"}), rows);
    const QString path = folder_.filePath(QStringLiteral("teks.xlsx"));
    SpreadsheetExport::writeXlsx(path, {&table});

    QMap<QString, QString> entries;
    const QString problem = zipProblem(path, entries);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(entries.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    // This looks at the raw XML, where the escapes can still be seen; readXlsx below gives the
    // decoded name. The sheet name stands in apostrophes as in any formula, and its markup
    // characters are escaped inside them.
    QVERIFY(entries[QStringLiteral("xl/workbook.xml")].contains(
        QStringLiteral("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">"
                       "'A&amp;B &lt;&quot;x&quot;&gt;'!$A$1:$C$13</definedName>")));
    const QJsonObject sheet = readXlsx(path)[0].toObject();
    QCOMPARE(sheet[QStringLiteral("name")].toString(), QStringLiteral("A&B <\"x\">"));
    QCOMPARE(sheet[QStringLiteral("filter")].toString(), QStringLiteral("A1:C13"));
    QCOMPARE(cellAt(sheet, 0, 0)[QStringLiteral("value")].toString(), QStringLiteral("Teks & <satu>"));
    for (int i = 0; i < int(cases.size()); ++i) {
        for (const int column : {0, 2}) {
            const QJsonValue cell = cellAt(sheet, i + 1, column);
            // Compares with the expected text and not the stored bytes: they differ for the last
            // case, where the lone byte C3 must come back as U+FFFD. The message names the case,
            // which a plain comparison in a loop would not.
            QVERIFY2(cell[QStringLiteral("value")].toString() == cases[i].second,
                     qPrintable(QStringLiteral("case %1: %2").arg(i).arg(cell[QStringLiteral("value")].toString())));
            QCOMPARE(cell[QStringLiteral("type")].toString(), QStringLiteral("s"));
        }
        // An absent value must read back as no value, not as an empty text.
        QVERIFY(cellAt(sheet, i + 1, 1).isNull());
    }
    QVERIFY(cellAt(sheet, 12, 0).isNull());
    QCOMPARE(cellAt(sheet, 12, 2)[QStringLiteral("value")].toString(), QStringLiteral("akhir"));
}

// Without records the header must still be complete: the pane is frozen below row 1, and the
// filter covers the header cells alone, A1:B1.
void TestXlsxWriter::anEmptyTableIsItsHeaderRow() {
    const ListTable table(QStringLiteral("Tunit"), texts({"Kode_Unit", "Nama_Unit"}), {});
    const QString path = folder_.filePath(QStringLiteral("kosong.xlsx"));
    SpreadsheetExport::writeXlsx(path, {&table});
    QMap<QString, QString> entries;
    const QString problem = zipProblem(path, entries);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QJsonObject sheet = readXlsx(path)[0].toObject();
    QCOMPARE(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    QCOMPARE(sheet[QStringLiteral("filter")].toString(), QStringLiteral("A1:B1"));
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toArray().size(), 2);
    QCOMPARE(rows[0][1][QStringLiteral("value")].toString(), QStringLiteral("Nama_Unit"));
    QVERIFY(rows[0][1][QStringLiteral("bold")].toBool());
}

void TestXlsxWriter::severalSheetsWithTheirNamesNumbersAndDates() {
    using namespace std::string_literals;
    // Excel's first days: serial 1 is 1900-01-01, and it counts a 29 February 1900 that never was.
    const ListTable dates(QStringLiteral("Tanggal"), {{QStringLiteral("Tanggal"), ExportKind::Date}},
                          {{"1900-01-01"s},
                           {"1900-02-28"s},
                           {"1900-03-01"s},
                           {"2004-08-02 09:30:00"s},
                           {"9999-12-31"s},
                           {"1899-12-31"s}});
    // Differs from the first sheet's name only in case. Excel takes such names as equal, so this
    // one must get a number added.
    const ListTable figures(QStringLiteral("tanggal"),
                            {{QStringLiteral("Jumlah"), ExportKind::Integer},
                             {QStringLiteral("Lulus"), ExportKind::Percent},
                             {QStringLiteral("Hasil"), ExportKind::Verdict}},
                            {{"1234567"s, "0.875"s, "1"s}, {"0"s, "1"s, "0"s}});
    // Holds the characters Excel forbids in a sheet name, with an apostrophe at each end, and is
    // too long even without them.
    const ListTable named(QStringLiteral("'Nama:[sangat]/panjang*sekali?\\untuk lembar'"), texts({"A"}), {{"x"s}});
    const QString path = folder_.filePath(QStringLiteral("lembar.xlsx"));
    SpreadsheetExport::writeXlsx(path, {&dates, &figures, &named});
    QMap<QString, QString> entries;
    const QString problem = zipProblem(path, entries);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"})
        QVERIFY(entries.contains(QLatin1String(sheet)));

    const QJsonArray sheets = readXlsx(path);
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0][QStringLiteral("name")].toString(), QStringLiteral("Tanggal"));
    QCOMPARE(sheets[1][QStringLiteral("name")].toString(), QStringLiteral("tanggal (2)"));
    // What is left after the forbidden characters and the apostrophes are dropped, cut at Excel's
    // limit of 31 characters: 28 up to "untuk", a space, and "le".
    QCOMPARE(sheets[2][QStringLiteral("name")].toString(), QStringLiteral("Namasangatpanjangsekaliuntuk le"));
    QCOMPARE(sheets[1][QStringLiteral("filter")].toString(), QStringLiteral("A1:C3"));
    QCOMPARE(sheets[2][QStringLiteral("freeze")].toString(), QStringLiteral("A2"));

    const QJsonObject dateSheet = sheets[0].toObject();
    const QStringList days{"1900-01-01T00:00:00", "1900-02-28T00:00:00", "1900-03-01T00:00:00", "2004-08-02T09:30:00",
                           "9999-12-31T00:00:00"};
    // Covers the five real dates, in rows 1 to 5. The sixth record is checked on its own below,
    // since it is no date cell.
    for (int i = 0; i < days.size(); ++i) {
        const QJsonValue cell = cellAt(dateSheet, i + 1, 0);
        QCOMPARE(cell[QStringLiteral("value")].toString(), days[i]);
        QVERIFY(cell[QStringLiteral("date")].toBool());
    }
    // Row 4 is the one record with a time of day, and its format must show that time.
    QCOMPARE(cellAt(dateSheet, 4, 0)[QStringLiteral("format")].toString(), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // A day before Excel's calendar is written as text in day/month/year order, so the value isn't
    // lost.
    QCOMPARE(cellAt(dateSheet, 6, 0)[QStringLiteral("value")].toString(), QStringLiteral("31/12/1899"));

    const QJsonObject figureSheet = sheets[1].toObject();
    QCOMPARE(cellAt(figureSheet, 1, 0)[QStringLiteral("value")].toInt(), 1234567);
    QCOMPARE(cellAt(figureSheet, 1, 0)[QStringLiteral("format")].toString(), QStringLiteral("#,##0"));
    // The cell keeps the fraction itself; only the number format turns 0.875 into 87.5% on screen.
    QCOMPARE(cellAt(figureSheet, 1, 1)[QStringLiteral("value")].toDouble(), 0.875);
    QCOMPARE(cellAt(figureSheet, 1, 1)[QStringLiteral("format")].toString(), QStringLiteral("0.0%"));
    QCOMPARE(cellAt(figureSheet, 1, 0)[QStringLiteral("type")].toString(), QStringLiteral("n"));
    QCOMPARE(cellAt(figureSheet, 2, 0)[QStringLiteral("value")].toInt(), 0);
    QCOMPARE(cellAt(figureSheet, 1, 2)[QStringLiteral("value")].toString(), QStringLiteral("LULUS"));
    QCOMPARE(cellAt(figureSheet, 2, 2)[QStringLiteral("value")].toString(), QStringLiteral("TIDAK LULUS"));
}

void TestXlsxWriter::aCellHoldsWhatExcelCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // Excel counts UTF-16 units: a character beyond the BMP is two of them.
    const QString emoji = QStringLiteral("😀");
    QTest::newRow("32,767 letters") << QString(32767, QLatin1Char('x')) << false;
    QTest::newRow("32,768 letters") << QString(32768, QLatin1Char('x')) << true;
    // 16,383 × 2 + 1 = 32,767 units, just within the limit, although the same text is 65,533 bytes
    // in UTF-8. A limit counted in bytes would refuse it, and one counted in characters would let
    // the next row pass.
    QTest::newRow("16,383 emoji and a letter") << emoji.repeated(16383) + QLatin1Char('x') << false;
    QTest::newRow("16,384 emoji") << emoji.repeated(16384) << true;
}

void TestXlsxWriter::aCellHoldsWhatExcelCounts() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    const ListTable table(QStringLiteral("Tunit"), texts({"Nama_Unit"}), {{text.toStdString()}});
    const QString path = folder_.filePath(QStringLiteral("sel.xlsx"));
    // The data rows share this path. A file left by an accepted row would otherwise make the last
    // check fail for a refused one.
    QFile::remove(path);
    try {
        SpreadsheetExport::writeXlsx(path, {&table});
        QVERIFY(!refused);
    } catch (const ExportError& error) {
        QVERIFY2(refused, qPrintable(error.text()));
        // The message names the column and the record, counted from 1 without the header row.
        QVERIFY2(error.text().contains(QStringLiteral("Nama_Unit pada data ke-1 lebih dari 32.767 karakter")),
                 qPrintable(error.text()));
    }
    QCOMPARE(QFile::exists(path), !refused);
}

void TestXlsxWriter::aZipHoldsWhatWasWritten() {
    const QString path = folder_.filePath(QStringLiteral("isi.zip"));
    // More than the stream's output buffer, in pieces of every size.
    const QString large = randomText(1 << 20);
    {
        StagedFile staged(path);
        ZipStream zip(staged);
        zip.beginEntry("kosong.txt");
        zip.endEntry();
        zip.beginEntry("folder/besar.txt");
        const QByteArray bytes = large.toLatin1();
        // The pieces grow as 1, 4, 13, 40, 121 and so on; the remainder keeps them at 100,003
        // bytes or less, and the + 1 keeps them from becoming 0, which would loop forever. The
        // last piece is cut to what is left.
        for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 100003 + 1)
            zip.write(std::string_view(bytes.constData() + at, std::size_t(std::min(piece, bytes.size() - at))));
        zip.endEntry();
        zip.beginEntry("kecil.txt");
        zip.write("halo");
        zip.endEntry();
        zip.finish();
        // Commit comes last, after finish has completed the archive. The block then ends the
        // stream and the staged file before the result is read.
        staged.commit();
    }
    QMap<QString, QString> entries;
    const QString problem = zipProblem(path, entries);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // QMap gives its keys sorted, so this is not the order in which the entries were written.
    QCOMPARE(entries.keys(), (QStringList{"folder/besar.txt", "kecil.txt", "kosong.txt"}));
    QCOMPARE(entries[QStringLiteral("kosong.txt")], QString());
    QCOMPARE(entries[QStringLiteral("kecil.txt")], QStringLiteral("halo"));
    QVERIFY(entries[QStringLiteral("folder/besar.txt")] == large);
}

void TestXlsxWriter::whatPassesTheZipLimitIsRefused_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("entrySize");
    // The classic ZIP stops at 4 GiB; a lowered limit stands in for it.
    QTest::newRow("an entry larger than the limit") << 1 << 5000;
    // The contents come to only 2,000 bytes, but every entry also has a local header of 30 bytes
    // and its name. The headers alone make 6,000, so later entries start beyond 4,000.
    QTest::newRow("entries starting past the limit") << 200 << 10;
}

void TestXlsxWriter::whatPassesTheZipLimitIsRefused() {
    QFETCH(int, entries);
    QFETCH(int, entrySize);
    // A folder of its own, not the shared one, because the last check expects to find no files in
    // it at all.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("besar.xlsx"));
    try {
        StagedFile staged(path);
        ZipStream zip(staged, 4000);
        const QByteArray bytes = randomText(entrySize).toLatin1();
        for (int i = 0; i < entries; ++i) {
            zip.beginEntry("bagian" + std::to_string(i));
            zip.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            zip.endEntry();
        }
        zip.finish();
        // Reached only if nothing threw. The test leaves open which call refuses, as long as it
        // happens by the end of finish.
        QFAIL("a ZIP past its limit was written");
    } catch (const ExportError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("besar.xlsx tidak dapat disimpan: isinya lebih dari 4.000 bita")),
                 qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("Tidak ada berkas yang ditulis")), qPrintable(error.text()));
    }
    // By now the exception has destroyed the stream and the staged file, which was never
    // committed. Hidden files are listed too, so a forgotten temporary file would also be noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "tst_xlsxwriter.moc"
