#include "Connection.h"
#include "CsvReader.h"
#include "DataError.h"
#include "DelayedLink.h"
#include "DemoData.h"
#include "History.h"
#include "ImportError.h"
#include "ImportPlan.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "RecordTable.h"
#include "Settings.h"
#include "SpreadsheetExport.h"
#include "SpreadsheetFile.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "XlsxReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <zip.h>

namespace {
QString dataFile(const char* name) {
    return QStringLiteral(DIKLAT_TESTDATA "/xlsx/") + QLatin1String(name);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A ZIP file with these entries, deflated, as any workbook writer makes it.
void writeZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (const auto& [name, content] : entries) {
        QCOMPARE(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1), ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

const QByteArray workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                            "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray relations = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                             "</Relationships>";

QByteArray sheetOf(const QByteArray& rows) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// A workbook of one sheet with this markup in its sheetData, and shared strings when given.
void writeWorkbook(const QString& path, const QByteArray& rows, const QByteArray& shared = {}) {
    std::vector<std::pair<const char*, QByteArray>> entries{{"xl/workbook.xml", workbook},
                                                            {"xl/_rels/workbook.xml.rels", relations},
                                                            {"xl/worksheets/sheet1.xml", sheetOf(rows)}};
    if (!shared.isEmpty())
        entries.emplace_back("xl/sharedStrings.xml", shared);
    writeZip(path, entries);
}

// The directory's declared size of an entry changed afterwards, as a hostile file would claim it.
void claimSize(const QString& path, const QByteArray& entry, quint32 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The central directory's record of the entry: its uncompressed size at offset 24.
    for (qsizetype at = bytes.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
         at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
        const int nameLength = quint8(bytes[at + 28]) | (quint8(bytes[at + 29]) << 8);
        if (bytes.mid(at + 46, nameLength) != entry)
            continue;
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + i] = char((size >> (8 * i)) & 0xFF);
        file.seek(0);
        file.write(bytes);
        return;
    }
    QFAIL("entry not found");
}

struct ReadRows {
    QStringList sheets;
    QList<QStringList> rows; // each cell as kind:text
};

ReadRows readAll(const SpreadsheetFile& file, int sheet = 0) {
    ReadRows read;
    read.sheets = file.sheetNames();
    file.readRows(sheet, [&read](const SheetRow& row) {
        QStringList cells{QString::number(row.number)};
        for (const SheetCell& cell : row.cells) {
            static const char* kinds[] = {"", "T", "N", "D", "B", "E"};
            cells << QLatin1String(kinds[int(cell.kind)]) + QLatin1Char(':') +
                         (cell.kind == SheetCell::Kind::Number || cell.kind == SheetCell::Kind::Date ||
                                  cell.kind == SheetCell::Kind::Boolean
                              ? QString::number(cell.number, 'g', 15)
                              : QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size())));
        }
        read.rows << cells;
        return true;
    });
    return read;
}

// An import of `path` into the folder's table as diklat-admin impor runs it.
Import::Checked checkFile(TestDataFolder& folder, const TableSchema& table, const QString& path,
                          const Import::Options& options = {}) {
    const auto file = SpreadsheetFile::open(path);
    const Import::Header header = Import::readHeader(*file, 0);
    const auto connection = Connection::open(folder.source());
    return Import::check(table, *file, 0, header, Import::Mapping::byHeader(table, header.names),
                         Import::References::read(*connection, table), options);
}

// The history's entries of a table, oldest first: (kind, the record's first field as it was added).
QList<QPair<HistoryKind, QString>> historyOf(TestDataFolder& folder, const TableSchema& table) {
    QList<QPair<HistoryKind, QString>> entries;
    const auto connection = Connection::open(folder.source());
    connection->readHistory({.table = &table, .newestFirst = false}, [&entries](const HistoryEntry& entry) {
        entries.append({entry.kind, entry.after ? QString::fromUtf8(entry.after->at(0).bytes) : QString()});
    });
    return entries;
}

qint64 storeChecked(TestDataFolder& folder, const Import::Checked& checked, Import::Mode mode) {
    RecordTable target(folder.source(), checked.table());
    return Import::store(checked, target, mode);
}
} // namespace

class SpreadsheetImportTest : public QObject {
    Q_OBJECT
private slots:
    void workbooksOfOtherProgramsReadAsTheyShow_data();
    void workbooksOfOtherProgramsReadAsTheyShow();
    void csvEncodingsAndSeparators_data();
    void csvEncodingsAndSeparators();
    void roundTripOfEveryTable_data();
    void roundTripOfEveryTable();
    void badRowsAreToldAndNothingStored();
    void soundRowsOnlyWritesTheRejectedBesideTheSource();
    void resultsCopyTheParticipantAsTheDialogDoes();
    void missingUnitsAreOfferedToBeAdded();
    void hostileWorkbooksAreRefusedWithinBounds_data();
    void hostileWorkbooksAreRefusedWithinBounds();
    void aFailedStoreLeavesNothing();
    void intoTheServerInOneTransactionAndFewRoundTrips();
};

void SpreadsheetImportTest::workbooksOfOtherProgramsReadAsTheyShow_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("openpyxl") << dataFile("openpyxl-peserta.xlsx");
    QTest::newRow("LibreOffice") << dataFile("libreoffice-peserta.xlsx");
}

void SpreadsheetImportTest::workbooksOfOtherProgramsReadAsTheyShow() {
    QFETCH(QString, path);
    const auto file = SpreadsheetFile::open(path);
    QCOMPARE(file->sheetNames(), (QStringList{"Catatan", "Peserta"}));
    // Into a database that knows the units and materials: every row is sound, stored as shown.
    TestDataFolder folder;
    folder.insert("Tunit", {{"U01", "Bagian Keuangan"}, {"U03", "Bagian Umum"}});
    folder.insert("Tmateri", {{"M01", "Pengantar Komputer"}, {"M02", "Pelayanan Prima"}});
    const Import::Header header = Import::readHeader(*file, 1);
    const auto connection = Connection::open(folder.source());
    const Import::Checked checked =
        Import::check(Schema::tdnp(), *file, 1, header, Import::Mapping::byHeader(Schema::tdnp(), header.names),
                      Import::References::read(*connection, Schema::tdnp()), {});
    QVERIFY2(checked.problems().empty(), qPrintable(Import::describeProblems(checked)));
    QCOMPARE(storeChecked(folder, checked, Import::Mode::AllOrNothing), 3);
    const QList<QStringList> rows = folder.rows("Tdnp");
    QCOMPARE(rows[0],
             (QStringList{"20101", "P0101", "Ayu Lestari", "Garut", "1990-05-17", "2027-01-11", "Jl. Cipanas 4, Garut",
                          "0262-231234", "S1 Ekonomi", "Bagian Umum", "Pelayanan Prima"}));
    QCOMPARE(rows[1].mid(0, 7), (QStringList{"02102", "P0102", "Bambang Irawan", "Cirebon", "1985-12-31", "2027-01-11",
                                             "Jl. Siliwangi 10 & 12, Cirebon"}));
    QCOMPARE(rows[2].mid(2, 3), (QStringList{"Citra Dewi ☕", "Sumedang", "1979-03-02"}));
}

void SpreadsheetImportTest::csvEncodingsAndSeparators_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    const QByteArray body =
        "Kode_Unit;Nama_Unit\r\nU01;\"Bagian \"\"Keuangan\"\"; Pusat\"\r\nU02;Jl. K\xC3\xA9nari\r\n";
    QTest::newRow("UTF-8 with BOM, ;") << QByteArray("\xEF\xBB\xBF") + body << int(CsvReader::Encoding::Utf8);
    QTest::newRow("UTF-8 without BOM, ;, LF")
        << QByteArray(body).replace("\r\n", "\n") << int(CsvReader::Encoding::Utf8);
    QTest::newRow("Windows-1252, ,") << QByteArray("Kode_Unit,Nama_Unit\r\nU01,\"Bagian \"\"Keuangan\"\"; Pusat\"\r\n"
                                                   "U02,Jl. K\xE9nari\r\n")
                                     << int(CsvReader::Encoding::Windows1252);
}

void SpreadsheetImportTest::csvEncodingsAndSeparators() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    TestDataFolder folder;
    const QString path = folder.filePath("unit.csv");
    writeFile(path, bytes);
    const CsvReader reader(path);
    QCOMPARE(int(reader.encoding()), encoding);
    const Import::Checked checked = checkFile(folder, Schema::tunit(), path);
    QVERIFY2(checked.problems().empty(), qPrintable(Import::describeProblems(checked)));
    storeChecked(folder, checked, Import::Mode::AllOrNothing);
    QCOMPARE(folder.rows("Tunit"), (QList<QStringList>{{"U01", "Bagian \"Keuangan\"; Pusat"}, {"U02", "Jl. Kénari"}}));
}

void SpreadsheetImportTest::roundTripOfEveryTable_data() {
    QTest::addColumn<bool>("excel");
    QTest::newRow("XLSX") << true;
    QTest::newRow("CSV") << false;
}

void SpreadsheetImportTest::roundTripOfEveryTable() {
    QFETCH(bool, excel);
    TestDataFolder demo;
    {
        const auto connection = Connection::open(demo.source());
        DemoData::insert(*connection);
    }
    // Values the demo lacks and the format must carry: a time of day, markup, a formula-like text,
    // a line break, a carriage return, an escape-like text.
    demo.insert("Tdnp", {{"30001", "=1+1", "Tab\tdan <tag> & \"kutip\"", "Baris\nkedua\rCR", "1999-02-28 13:45:10",
                          "2004-08-02", "_x0041_ bukan A", "+62 22 123", "-", "Bagian Umum", "Pelayanan Prima"}});
    const TestDataFolder target;
    TestDataFolder& into = const_cast<TestDataFolder&>(target);
    // Lists first: a participant's unit and material must be in theirs, a result's participant registered.
    for (const TableSchema* table : {&Schema::tunit(), &Schema::tmateri(), &Schema::tdnp(), &Schema::tspp()}) {
        const QString path = demo.filePath(QLatin1String(table->name) + (excel ? ".xlsx" : ".csv"));
        {
            const RecordSource source(demo.source(), *table);
            const RecordSourceTable rows(source);
            if (excel)
                SpreadsheetExport::writeXlsx(path, {&rows});
            else
                SpreadsheetExport::writeCsv(path, rows);
        }
        const Import::Checked checked = checkFile(into, *table, path);
        QVERIFY2(checked.problems().empty(), qPrintable(Import::describeProblems(checked)));
        storeChecked(into, checked, Import::Mode::AllOrNothing);
        QCOMPARE(into.rows(QLatin1String(table->name)), demo.rows(QLatin1String(table->name)));
    }
}

void SpreadsheetImportTest::badRowsAreToldAndNothingStored() {
    TestDataFolder folder;
    folder.insert("Tunit", {{"U01", "Bagian Umum"}});
    folder.insert("Tmateri", {{"M01", "Pelayanan Prima"}});
    folder.insert("Tdnp", {{"10001", "P1", "Lama", "", "1970-01-01", "2004-08-02", "", "", "", "Bagian Umum",
                            "Pelayanan Prima"}});
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"20001;P1;Benar;;17/08/1945;2-1-2027;;;;Bagian Umum;Pelayanan Prima", nullptr},
        {";P2;NIP kosong;;;;;;;Bagian Umum;Pelayanan Prima", "NIP kosong"},
        {"10001;P3;Sudah terdaftar;;;;;;;Bagian Umum;Pelayanan Prima", "sudah ada dalam tabel Tdnp"},
        {"20001;P4;Ganda dalam berkas;;;;;;;Bagian Umum;Pelayanan Prima", "sudah ada pada baris 2 berkas ini"},
        {"200001;P5;NIP enam karakter;;;;;;;Bagian Umum;Pelayanan Prima", "lebih dari 5 karakter"},
        {"20006;P00006;NPP enam karakter;;;;;;;Bagian Umum;Pelayanan Prima", "NPP \"P00006\" lebih dari 5"},
        {"20007;P7;Tanggal salah;;31/02/1980;;;;;Bagian Umum;Pelayanan Prima", "bukan tanggal yang terbaca"},
        {"20008;P8;Tahun dua angka;;17/08/45;;;;;Bagian Umum;Pelayanan Prima", "bukan tanggal yang terbaca"},
        {"20009;P9;Unit asing;;;;;;;Bagian Luar;Pelayanan Prima", "unit \"Bagian Luar\" belum ada"},
        {"20010;P10;Materi asing;;;;;;;Bagian Umum;Menyelam", "materi \"Menyelam\" belum ada"},
    };
    QByteArray csv = "NIP;NPP;Nama_Peserta;Tempat_Lahir;Tanggal_Lahir;Tanggal_Pelatihan;Alamat;Telepon;Pendidikan;"
                     "unit;Materi\r\n";
    for (const auto& c : cases)
        csv += QByteArray(c.line) + "\r\n";
    const QString path = folder.filePath("peserta.csv");
    writeFile(path, csv);
    const Import::Checked checked = checkFile(folder, Schema::tdnp(), path);
    QCOMPARE(checked.rowsRead(), qint64(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint64 row = i + 2;
        const auto told = std::find_if(checked.problems().begin(), checked.problems().end(),
                                       [row](const Import::Problem& p) { return p.row == row; });
        if (!cases[i].reason) {
            QVERIFY2(told == checked.problems().end(), told == checked.problems().end() ? "" : qPrintable(told->text));
            continue;
        }
        QVERIFY2(told != checked.problems().end(), cases[i].line);
        QVERIFY2(told->text.contains(QLatin1String(cases[i].reason)), qPrintable(told->text));
    }
    QVERIFY_THROWS_EXCEPTION(ImportError, storeChecked(folder, checked, Import::Mode::AllOrNothing));
    QCOMPARE(folder.count("Tdnp"), 1);
}

void SpreadsheetImportTest::soundRowsOnlyWritesTheRejectedBesideTheSource() {
    TestDataFolder folder;
    const QString path = folder.filePath("unit.csv");
    writeFile(path, "Kode_Unit;Nama_Unit\r\nU01;Satu\r\n;Tanpa kode\r\nU01;Ganda\r\n\r\nU04;Empat\r\n");
    const Import::Checked checked = checkFile(folder, Schema::tunit(), path);
    QCOMPARE(storeChecked(folder, checked, Import::Mode::SoundRowsOnly), 2);
    QCOMPARE(folder.rows("Tunit"), (QList<QStringList>{{"U01", "Satu"}, {"U04", "Empat"}}));
    const QString rejected = Import::writeRejected(checked, path);
    QCOMPARE(rejected, folder.filePath("unit-ditolak.csv"));
    QFile file(rejected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains("Baris;Alasan;Kode_Unit;Nama_Unit\r\n3;Kode_Unit kosong;;Tanpa kode\r\n"), qPrintable(text));
    QVERIFY2(text.contains("4;\"Kode_Unit \"\"U01\"\" sudah ada pada baris 2 berkas ini\";U01;Ganda"),
             qPrintable(text));
    // A second import does not write over the first list of rejected rows.
    QCOMPARE(Import::writeRejected(checked, path), folder.filePath("unit-ditolak-2.csv"));
}

void SpreadsheetImportTest::resultsCopyTheParticipantAsTheDialogDoes() {
    TestDataFolder folder;
    folder.insert(
        "Tdnp",
        {{"10001", "P1", "Siti", "", "1970-01-01", "2004-08-02 08:30:00", "", "", "", "Bagian Umum", "Pelayanan Prima"},
         {"10002", "P2", "Budi", "", "1970-01-01", "2004-09-13", "", "", "", "Bagian SDM", "Pengantar Komputer"},
         {"10003", "P3", "Dewi", "", "1970-01-01", "2004-09-13", "", "", "", "U", "M"}});
    folder.insert("Tspp", {{"10003", "Dewi", "U", "M", "13/09/2004", "2004-09-17", 1}});
    const QString path = folder.filePath("hasil.csv");
    writeFile(path, "NIP;Nama;Selesai_Pelatihan;Keterangan\r\n"
                    "10001;Siti;06/08/2004;LULUS\r\n"
                    "10002;Budiman;17-9-2004;Tidak\r\n"
                    "10003;Dewi;17/09/2004;1\r\n"
                    "19999;Tak Ada;17/09/2004;0\r\n"
                    "10002;Budi;17/09/2004;lulus\r\n");
    const Import::Checked checked = checkFile(folder, Schema::tspp(), path);
    QCOMPARE(Import::describeProblems(checked),
             QStringLiteral("Baris 3: (peringatan) Nama dalam berkas \"Budiman\" berbeda dengan data peserta \"Budi\"; "
                            "yang disimpan adalah data peserta\n"
                            "Baris 4: NIP \"10003\" sudah mempunyai hasil pelatihan dalam tabel Tspp\n"
                            "Baris 5: NIP \"19999\" tidak terdaftar sebagai peserta (tabel Tdnp)\n"
                            "Baris 6: Keterangan \"lulus\" bukan LULUS, TIDAK LULUS, Ya, Tidak, 1 atau 0; "
                            "hasil untuk NIP \"10002\" sudah ada pada baris 3 berkas ini")
                 .replace("; hasil", "\nBaris 6: hasil"));
    QCOMPARE(storeChecked(folder, checked, Import::Mode::SoundRowsOnly), 2);
    const QList<QStringList> rows = folder.rows("Tspp");
    QCOMPARE(rows[1], (QStringList{"10001", "Siti", "Bagian Umum", "Pelayanan Prima", "02/08/2004 08:30:00",
                                   "2004-08-06", "1"}));
    QCOMPARE(rows[2],
             (QStringList{"10002", "Budi", "Bagian SDM", "Pengantar Komputer", "13/09/2004", "2004-09-17", "0"}));
}

void SpreadsheetImportTest::missingUnitsAreOfferedToBeAdded() {
    TestDataFolder folder;
    folder.insert("Tunit", {{"U01", "Bagian Umum"}, {"U02", "Bagian SDM"}});
    folder.insert("Tmateri", {{"Komp", "Pengantar Komputer"}});
    const QString path = folder.filePath("peserta.csv");
    writeFile(path, "NIP;Nama_Peserta;unit;Materi\r\n20001;A;Bagian Hukum;Pengantar Komputer\r\n"
                    "20002;B;Bagian Hukum;Menyelam\r\n20003;C;Bagian Umum;Pengantar Komputer\r\n");
    const Import::Checked refused = checkFile(folder, Schema::tdnp(), path);
    QCOMPARE(refused.rejectedRows(), 2);
    QCOMPARE(refused.missing().size(), std::size_t(2));
    const Import::Checked adding = checkFile(folder, Schema::tdnp(), path, {.addMissingToLists = true});
    QCOMPARE(adding.rejectedRows(), 0);
    // The unit list as a window holds it, open while the import adds to it through another table.
    RecordTable units(folder.source(), Schema::tunit());
    units.waitUntilLoaded();
    QCOMPARE(storeChecked(folder, adding, Import::Mode::AllOrNothing), 3);
    // The codes follow the list's own form: U03 after U01, U02; a list without one gets M01.
    QCOMPARE(folder.rows("Tunit").last(), (QStringList{"U03", "Bagian Hukum"}));
    QCOMPARE(folder.rows("Tmateri").last(), (QStringList{"M01", "Menyelam"}));
    // The open list takes in what was entered after its last record, once, and tells its views.
    QSignalSpy appended(&units, &RecordTable::recordsAppended);
    QCOMPARE(units.readAppended(), 1);
    QCOMPARE(units.readAppended(), 0);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.first().first().toInt(), 2);
    QCOMPARE(units.loadedCount(), 3);
    QCOMPARE((QStringList{units.text(2, 0), units.text(2, 1)}), (QStringList{"U03", "Bagian Hukum"}));
}

void SpreadsheetImportTest::hostileWorkbooksAreRefusedWithinBounds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("ZIP bomb: a sheet of 4 GB once inflated") << 0 << "lebih dari batas";
    QTest::newRow("an entry that inflates past what it declares") << 1 << "rusak";
    QTest::newRow("XML entity expansion") << 2 << "DOCTYPE";
    QTest::newRow("a sheet claiming a billion rows") << 3 << "baris ke-1.000.000.000";
    QTest::newRow("a 2 GB shared-string table") << 4 << "tabel teks bersama";
    QTest::newRow("a ZIP cut short") << 5 << "rusak";
    QTest::newRow("not a ZIP at all") << 6 << "rusak";
    QTest::newRow("a shared string that is not there") << 7 << "tidak ada";
}

void SpreadsheetImportTest::hostileWorkbooksAreRefusedWithinBounds() {
    QFETCH(int, kind);
    QFETCH(QString, told);
    TestDataFolder folder;
    const QString path = folder.filePath("hostile.xlsx");
    const QByteArray rows = "<row r=\"1\"><c t=\"inlineStr\"><is><t>Kode_Unit</t></is></c></row>"
                            "<row r=\"2\"><c t=\"inlineStr\"><is><t>U01</t></is></c></row>";
    switch (kind) {
    case 0:
        writeWorkbook(path, rows);
        claimSize(path, "xl/worksheets/sheet1.xml", 0xF0000000u);
        break;
    case 1: {
        // 64 MB of blanks inside the sheet, declared as 100 bytes: read no further than declared.
        writeWorkbook(path, rows + QByteArray(64 << 20, ' '));
        claimSize(path, "xl/worksheets/sheet1.xml", 100);
        break;
    }
    case 2:
        writeWorkbook(path, "<row><c t=\"s\"><v>0</v></c></row>",
                      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><sst><si><t>&lol2;</t></si></sst>");
        break;
    case 3:
        writeWorkbook(path, rows + "<row r=\"1000000000\"><c><v>1</v></c></row>");
        break;
    case 4:
        writeWorkbook(path, rows, "<sst><si><t>x</t></si></sst>");
        claimSize(path, "xl/sharedStrings.xml", 0x80000000u);
        break;
    case 5: {
        writeWorkbook(path, rows);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.resize(file.size() / 2);
        break;
    }
    case 6:
        writeFile(path, "PK\x03\x04 not really a zip file, only its first four bytes");
        break;
    case 7:
        writeWorkbook(path, "<row><c t=\"s\"><v>7</v></c></row>", "<sst><si><t>x</t></si></sst>");
        break;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        const auto file = SpreadsheetFile::open(path);
        readAll(*file);
        QFAIL("read without a word");
    } catch (const ImportError& error) {
        QVERIFY2(error.text().contains(told), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QLatin1String("hostile.xlsx")), qPrintable(error.text()));
    }
    // Generous for a loaded machine: an unbounded read of these would take minutes or fail outright.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void SpreadsheetImportTest::aFailedStoreLeavesNothing() {
    TestDataFolder folder;
    const QString path = folder.filePath("unit.csv");
    writeFile(path, "Kode_Unit;Nama_Unit\r\nU01;Satu\r\nU02;Dua\r\nU03;Tiga\r\n");
    const Import::Checked checked = checkFile(folder, Schema::tunit(), path);
    // The database refuses the last record: the two before it must not stay.
    folder.exec(R"(CREATE TRIGGER refuse BEFORE INSERT ON "Tunit" WHEN NEW."Kode_Unit" = 'U03' )"
                R"(BEGIN SELECT RAISE(ABORT, 'ditolak'); END)");
    RecordTable target(folder.source(), Schema::tunit());
    QSignalSpy appended(&target, &RecordTable::recordsAppended);
    QVERIFY_THROWS_EXCEPTION(DataError, Import::store(checked, target, Import::Mode::AllOrNothing));
    QCOMPARE(folder.count("Tunit"), 0);
    // The table as the program holds it took none of them in either, and told no view of any.
    QCOMPARE(target.loadedCount(), 0);
    QCOMPARE(appended.count(), 0);
    // Cancelled midway: nothing either.
    folder.exec(R"(DROP TRIGGER refuse)");
    QVERIFY_THROWS_EXCEPTION(ImportCancelled, Import::store(checked, target, Import::Mode::AllOrNothing,
                                                            [](qint64 done, qint64) { return done == 0; }));
    QCOMPARE(folder.count("Tunit"), 0);
    QCOMPARE(target.loadedCount(), 0);
    QCOMPARE(appended.count(), 0);
    // Neither wrote a history entry.
    QVERIFY(historyOf(folder, Schema::tunit()).isEmpty());
    // And then the same table takes all of them, in one go, as the database holds them.
    QCOMPARE(Import::store(checked, target, Import::Mode::AllOrNothing), 3);
    // The history has one entry for each new record, as for records added one at a time.
    QCOMPARE(historyOf(folder, Schema::tunit()),
             (QList<QPair<HistoryKind, QString>>{
                 {HistoryKind::Added, "U01"}, {HistoryKind::Added, "U02"}, {HistoryKind::Added, "U03"}}));
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.first().first().toInt(), 0);
    QCOMPARE(target.loadedCount(), 3);
    QCOMPARE(target.text(2, 0), QStringLiteral("U03"));
    QCOMPARE(target.text(2, 1), QStringLiteral("Tiga"));
}

void SpreadsheetImportTest::intoTheServerInOneTransactionAndFewRoundTrips() {
    DIKLAT_NEED_SERVER_FOR(true);
    TestDataFolder folder(true, DataSource::Engine::Postgresql);
    folder.insert("Tunit", {{"U01", "Bagian Umum"}});
    folder.insert("Tmateri", {{"M01", "Pengantar Komputer"}});
    // 1,500 participants of a unit the list does not have yet, which the import adds.
    QByteArray csv = "NIP;Nama_Peserta;unit;Materi\r\n";
    constexpr int participants = 1500;
    for (int i = 0; i < participants; ++i)
        csv += QByteArray::number(10000 + i) + ";Peserta " + QByteArray::number(i) +
               ";Bagian Hukum;Pengantar Komputer\r\n";
    const QString path = folder.filePath("peserta.csv");
    writeFile(path, csv);
    const Import::Checked checked = checkFile(folder, Schema::tdnp(), path, {.addMissingToLists = true});
    QCOMPARE(checked.soundRows(), qint64(participants));

    // A branch office: every round trip to the server costs 40 ms.
    DistantServer distant(std::chrono::milliseconds(20));
    folder.settings().setValue(Settings::Key::DataServer,
                               distant.link().address(folder.settings().text(Settings::Key::DataServer)));
    RecordTable target(folder.source(), Schema::tdnp());
    target.waitUntilLoaded();

    // The server refuses one participant near the end: nothing stays, not even the new unit.
    folder.exec(R"(CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN
                   IF NEW."NIP" = '11400' THEN RAISE EXCEPTION 'ditolak'; END IF; RETURN NEW; END $$)");
    folder.exec(R"(CREATE TRIGGER refuse BEFORE INSERT ON "Tdnp" FOR EACH ROW EXECUTE FUNCTION refuse())");
    distant.link().takeRoundTrips();
    QVERIFY_THROWS_EXCEPTION(DataError, Import::store(checked, target, Import::Mode::AllOrNothing));
    QCOMPARE(folder.count("Tdnp"), 0);
    QCOMPARE(folder.count("Tunit"), 1);
    QCOMPARE(target.loadedCount(), 0);

    // Without the refusal the same table, on the same connection, takes all of them.
    folder.exec(R"(DROP TRIGGER refuse ON "Tdnp")");
    distant.link().takeRoundTrips();
    QCOMPARE(Import::store(checked, target, Import::Mode::AllOrNothing), qint64(participants));
    // The store's own connection (the refused one's last answers may still be on their way).
    std::vector<DelayedLink::RoundTrip> trips = distant.link().takeRoundTrips();
    QVERIFY(!trips.empty());
    std::erase_if(trips, [last = trips.back().connection](const auto& trip) { return trip.connection != last; });
    // One INSERT each, sent in the pipeline: a handful of round trips instead of 1,502, the
    // connection made again after the refusal included. The client waits for the server once every
    // 500 records (6 flights here); the link also counts a new flight wherever the client goes on
    // sending after an answer came in, which a client slowed down by the sanitizers does every few
    // statements (51 there), so the bound only tells a pipeline from a wait per record.
    QVERIFY2(trips.size() <= participants / 10, qPrintable(QString::number(trips.size())));
    // BEGIN goes with the first of them and COMMIT with the last: nothing waits on its own.
    QCOMPARE(trips.front().sent.front(), std::string("BEGIN"));
    QVERIFY2(trips.back().answer.ends_with("COMMIT"), trips.back().answer.c_str());
    // The server's history holds an entry for each of them, and none of the refused attempt.
    QCOMPARE(historyOf(folder, Schema::tdnp()).size(), participants);
    // One transaction: every new record, the new unit's too, carries the same transaction id.
    QCOMPARE(folder.rows("Tunit").last(), (QStringList{"U02", "Bagian Hukum"}));
    QCOMPARE(folder.serverQuery(R"(SELECT count(DISTINCT xmin::text) FROM (SELECT xmin FROM "Tdnp" UNION ALL )"
                                R"(SELECT xmin FROM "Tunit" WHERE "Kode_Unit" = 'U02') AS written)"),
             (QList<QStringList>{{"1"}}));
    const QList<QStringList> rows = folder.rows("Tdnp");
    QCOMPARE(rows.size(), participants);
    QCOMPARE((QStringList{rows.last()[0], rows.last()[2], rows.last()[9]}),
             (QStringList{"11499", "Peserta 1499", "Bagian Hukum"}));
    // What the program holds is what the server holds, in the same order.
    QCOMPARE(target.loadedCount(), participants);
    for (const int row : {0, 700, participants - 1}) {
        for (int field = 0; field < Schema::tdnp().fieldCount(); ++field)
            QCOMPARE(target.isNull(row, field) ? QStringLiteral("<NULL>") : target.text(row, field), rows[row][field]);
    }
}

QTEST_GUILESS_MAIN(SpreadsheetImportTest)
#include "tst_spreadsheetimport.moc"
