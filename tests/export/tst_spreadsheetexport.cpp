/*
 * Tests the CSV and XLSX export by writing records to a temporary data folder and reading the
 * files back, byte for byte for CSV and cell by cell through readXlsx for XLSX. Records go from
 * the data folder into a RecordSource, which a RecordSourceTable hands to the writers. The failure
 * tests compare the folder's file list before and after an export that must throw, so a leftover
 * file shows up as a difference. Two scoped helpers, a mounted file system and a file size limit,
 * provoke real write errors and undo themselves when they go out of scope.
 */
#include "ExportError.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "RecordWrites.h"
#include "SpreadsheetExport.h"
#include "TestDataFolder.h"
#include "XlsxCells.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Values a clerk or another program may have stored: quotes, separators, line breaks, text a
// spreadsheet would run as a formula, non-ASCII text, NULLs, dates with and without a time, and
// dates that are not dates.
const QList<QVariantList> participants{
    {"10234", "P0012", "Siti Nurhaliza", "Bandung", "1975-04-12", "2004-08-02 09:30:00", "Jl. Merdeka 17",
     "022-4231567", "S1 Akuntansi", "Bagian Keuangan", "Manajemen Keuangan Daerah"},
    {"00123", "A;1", "Budi \"Bud\" Santoso", "Surabaya\nJawa Timur", "bukan tanggal", QVariant(),
     "Jl. Pemuda 45;\r\nBlok C", "+62 31 5467788", "", "=HYPERLINK(\"http://contoh\")", "Pengantar Komputer"},
    {"ÄÖ-3", "-", "Ñoño Dewi Süß 日本語 😀", "@SUM(A1)", "1899-12-31", "2004-08-01 00:00:00", "  spasi  ", "-5",
     QVariant(), "Teknologi Informasi", "\tTab"},
};
// The fifth column is stored as text and must be exported exactly as it stands, even where it
// looks like a date; the sixth is a date field. The last one is a truth value: true and the text
// "True" both come out as LULUS, false as TIDAK LULUS, and NULL as an empty cell.
const QList<QVariantList> results{
    {"10234", "Siti Nurhaliza", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
    {"10007", "Budi", "Bagian SDM", "Pengantar Komputer", "13/09/2004 08:00:00", "2004-02-30", false},
    {"10008", "Rudi", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    {"10009", "Ani", "x", "y", "-", "2004-08-06T10:00:00", "True"},
};

// A file that cannot be opened gives an empty array, so a missing export fails the comparison with
// its expected bytes instead of stopping the test here.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are listed too, so a temporary file with a leading dot left behind by a failed
// export is also found.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// One expected XLSX cell: a text, a date (ISO, as openpyxl gives it back) with its number format, or none.
struct Expected {
    // None is the default, so a default-constructed Expected stands for an empty cell.
    enum Kind { None, Text, Date } kind = None;
    QString value;
    QString format;
};
Expected text(const QString& value) {
    return {Expected::Text, value, QStringLiteral("General")};
}
// The ISO value carries a time even for a plain date, as in "2004-08-01T00:00:00"; the default
// format suits midnight, and any other time of day needs the longer format passed in.
Expected date(const QString& iso, const QString& format = QStringLiteral("dd/mm/yyyy")) {
    return {Expected::Date, iso, format};
}
const Expected none;

// The QtTest macros return from this helper only: after a mismatch the remaining cells of the row
// are skipped, but the calling test carries on with its next row and is still reported as failed.
// The line argument serves the message alone.
void compareCells(const QJsonArray& row, const QList<Expected>& expected, int line) {
    QCOMPARE(row.size(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        const QJsonValue cell = row[c];
        const Expected& want = expected[c];
        // The cell is wrapped in an array because a QJsonDocument takes only an array or an object
        // at its top level, and a cell may be null.
        const QString where =
            QStringLiteral("row %1, column %2: %3")
                .arg(line)
                .arg(c + 1)
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{cell}).toJson(QJsonDocument::Compact)));
        if (want.kind == Expected::None) {
            QVERIFY2(cell.isNull(), qPrintable(where));
            continue;
        }
        QVERIFY2(cell.isObject(), qPrintable(where));
        const QJsonObject object = cell.toObject();
        QVERIFY2(object[QStringLiteral("value")].toString() == want.value, qPrintable(where));
        QVERIFY2(object[QStringLiteral("format")].toString() == want.format, qPrintable(where));
        // A real date is a number with a date format; a text is a text cell, never a formula.
        QVERIFY2(object[QStringLiteral("date")].toBool() == (want.kind == Expected::Date), qPrintable(where));
        QVERIFY2(object[QStringLiteral("type")].toString() == (want.kind == Expected::Date ? "d" : "s"),
                 qPrintable(where));
    }
}

#ifdef Q_OS_LINUX
// A small file system of its own, for a disk that fills up or one that may not be written. Needs root.
class SmallFileSystem {
public:
    // The folder must exist before something can be mounted on it. Without root the mount is not
    // even tried, and a failed mount does not throw, so the caller has to ask mounted() before
    // relying on the limit.
    SmallFileSystem(const QString& folder, const char* options) : folder_(folder) {
        QDir().mkpath(folder);
        mounted_ = geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallFileSystem() {
        // MNT_DETACH takes the mount out of the folder tree at once, even if a file in it is still
        // open; a plain unmount would then fail as busy.
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Every file this process writes may grow to `bytes` at most: writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Once it is ignored, the write returns an error that
        // the export can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without root.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};
#endif
} // namespace

class TestSpreadsheetExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void csvIsWrittenByteForByte();
    void xlsxHoldsEveryValueInItsCell();
    void theRecordSourcesOwnChangesAreExported();
    void aFailedWriteLeavesNoFile_data();
    void aFailedWriteLeavesNoFile();
    void aCancelLeavesNoFile_data();
    void aCancelLeavesNoFile();
    void whatAnExcelCellCannotHoldIsRefused();

private:
    std::unique_ptr<TestDataFolder> data_;
};

// QtTest calls this before each test function and each of its data rows, so every case starts with
// a new folder holding only these two filled tables, and no change carries over.
void TestSpreadsheetExport::init() {
    data_ = std::make_unique<TestDataFolder>();
    data_->insert(QStringLiteral("Tdnp"), participants);
    data_->insert(QStringLiteral("Tspp"), results);
}

void TestSpreadsheetExport::csvIsWrittenByteForByte() {
    RecordSource participantSource(data_->source(), Schema::tdnp());
    const QString csv = data_->filePath(QStringLiteral("Tdnp.csv"));
    SpreadsheetExport::writeCsv(csv, RecordSourceTable(participantSource));
    // A field is quoted when it holds a semicolon, a quote or a line break, and inner quotes are
    // doubled. A text that begins like a formula gets an apostrophe in front, so "-5" becomes
    // "'-5", while a lone "-" stays as it is. A midnight time is dropped: "2004-08-01 00:00:00"
    // gives 01/08/2004.
    QCOMPARE(contents(csv),
             QByteArray("\xEF\xBB\xBF"
                        "NIP;NPP;Nama_Peserta;Tempat_Lahir;Tanggal_Lahir;Tanggal_Pelatihan;Alamat;Telepon;"
                        "Pendidikan;unit;Materi\r\n"
                        "10234;P0012;Siti Nurhaliza;Bandung;12/04/1975;02/08/2004 09:30:00;Jl. Merdeka 17;"
                        "022-4231567;S1 Akuntansi;Bagian Keuangan;Manajemen Keuangan Daerah\r\n"
                        "00123;\"A;1\";\"Budi \"\"Bud\"\" Santoso\";\"Surabaya\nJawa Timur\";bukan tanggal;;"
                        "\"Jl. Pemuda 45;\r\nBlok C\";'+62 31 5467788;;\"'=HYPERLINK(\"\"http://contoh\"\")\";"
                        "Pengantar Komputer\r\n") +
                 QStringLiteral("ÄÖ-3;-;Ñoño Dewi Süß 日本語 😀;'@SUM(A1);31/12/1899;01/08/2004;  spasi  ;'-5;;"
                                "Teknologi Informasi;'\tTab\r\n")
                     .toUtf8());

    RecordSource resultSource(data_->source(), Schema::tspp());
    // From here on the name means the path of the CSV file and hides the list of records above.
    const QString results = data_->filePath(QStringLiteral("Tspp.csv"));
    SpreadsheetExport::writeCsv(results, RecordSourceTable(resultSource));
    // 2004-02-30 does not exist, so it is passed on as stored, whereas "2004-08-06T10:00:00" is
    // read as a date with a time and rewritten as 06/08/2004 10:00:00.
    QCOMPARE(contents(results),
             QByteArray("\xEF\xBB\xBF"
                        "NIP;Nama;Unit;Materi;Tanggal_Pelatihan;Selesai_Pelatihan;Keterangan\r\n"
                        "10234;Siti Nurhaliza;Bagian Umum;Pelayanan Prima;02/08/2004;06/08/2004;LULUS\r\n"
                        "10007;Budi;Bagian SDM;Pengantar Komputer;13/09/2004 08:00:00;2004-02-30;"
                        "TIDAK LULUS\r\n"
                        "10008;Rudi;;;;;\r\n"
                        "10009;Ani;x;y;-;06/08/2004 10:00:00;LULUS\r\n"));
}

void TestSpreadsheetExport::xlsxHoldsEveryValueInItsCell() {
    RecordSource participantSource(data_->source(), Schema::tdnp());
    RecordSource resultSource(data_->source(), Schema::tspp());
    const RecordSourceTable participantTable(participantSource);
    const RecordSourceTable resultTable(resultSource);
    const QString xlsx = data_->filePath(QStringLiteral("ekspor.xlsx"));
    // The tables are passed by address and must outlive the call; their order is the order of the
    // sheets.
    SpreadsheetExport::writeXlsx(xlsx, {&participantTable, &resultTable});
    const QJsonArray sheets = readXlsx(xlsx);
    QCOMPARE(sheets.size(), 2);

    const QJsonObject tdnp = sheets[0].toObject();
    QCOMPARE(tdnp[QStringLiteral("name")].toString(), QStringLiteral("Tdnp"));
    QCOMPARE(tdnp[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    // Eleven fields reach from A to K, and the header with three records makes four rows.
    QCOMPARE(tdnp[QStringLiteral("filter")].toString(), QStringLiteral("A1:K4"));
    const QJsonArray rows = tdnp[QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), 4);
    QList<Expected> header;
    for (const QString& name : Schema::tdnp().fieldNames())
        header << text(name);
    compareCells(rows[0].toArray(), header, 1);
    for (const QJsonValue cell : rows[0].toArray())
        QVERIFY(cell[QStringLiteral("bold")].toBool());
    compareCells(rows[1].toArray(),
                 {text("10234"), text("P0012"), text("Siti Nurhaliza"), text("Bandung"), date("1975-04-12T00:00:00"),
                  date("2004-08-02T09:30:00", "dd/mm/yyyy hh:mm:ss"), text("Jl. Merdeka 17"), text("022-4231567"),
                  text("S1 Akuntansi"), text("Bagian Keuangan"), text("Manajemen Keuangan Daerah")},
                 2);
    // No apostrophe is expected here, unlike in the CSV: the cell's type already marks the value
    // as text.
    compareCells(rows[2].toArray(),
                 {text("00123"), text("A;1"), text("Budi \"Bud\" Santoso"), text("Surabaya\nJawa Timur"),
                  text("bukan tanggal"), none, text("Jl. Pemuda 45;\r\nBlok C"), text("+62 31 5467788"), none,
                  text("=HYPERLINK(\"http://contoh\")"), text("Pengantar Komputer")},
                 3);
    // 1899-12-31 comes before 1900-01-01, where Excel's dates begin, so it is expected as the text
    // 31/12/1899 rather than as a date cell.
    compareCells(rows[3].toArray(),
                 {text("ÄÖ-3"), text("-"), text("Ñoño Dewi Süß 日本語 😀"), text("@SUM(A1)"), text("31/12/1899"),
                  date("2004-08-01T00:00:00"), text("  spasi  "), text("-5"), none, text("Teknologi Informasi"),
                  text("\tTab")},
                 4);

    const QJsonArray spp = sheets[1].toObject()[QStringLiteral("rows")].toArray();
    QCOMPARE(sheets[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Tspp"));
    QCOMPARE(spp.size(), 5);
    // Index 0 is the header, so the record at index 1 is on spreadsheet row 2.
    compareCells(spp[1].toArray(),
                 {text("10234"), text("Siti Nurhaliza"), text("Bagian Umum"), text("Pelayanan Prima"),
                  text("02/08/2004"), date("2004-08-06T00:00:00"), text("LULUS")},
                 2);
    compareCells(spp[2].toArray(),
                 {text("10007"), text("Budi"), text("Bagian SDM"), text("Pengantar Komputer"),
                  text("13/09/2004 08:00:00"), text("2004-02-30"), text("TIDAK LULUS")},
                 3);
    compareCells(spp[3].toArray(), {text("10008"), text("Rudi"), none, none, none, none, none}, 4);
    compareCells(spp[4].toArray(),
                 {text("10009"), text("Ani"), text("x"), text("y"), text("-"),
                  date("2004-08-06T10:00:00", "dd/mm/yyyy hh:mm:ss"), text("LULUS")},
                 5);
}

void TestSpreadsheetExport::theRecordSourcesOwnChangesAreExported() {
    RecordSource source(data_->source(), Schema::tunit());
    appendRecord(source, {{Tunit::Kode_Unit, QStringLiteral("U1")}, {Tunit::Nama_Unit, QStringLiteral("Umum")}});
    appendRecord(source, {{Tunit::Kode_Unit, QStringLiteral("U2")}});
    // U1 becomes the current record and is the one deleted, which leaves U2. Its Nama_Unit was
    // never set, hence "U2;" with nothing after the separator.
    source.moveFirst();
    source.deleteCurrent();
    // Another program's later change is not in this window's table, and so not in its export.
    data_->exec(QStringLiteral("INSERT INTO Tunit VALUES ('U3', 'Lain')"));
    const QString csv = data_->filePath(QStringLiteral("Tunit.csv"));
    SpreadsheetExport::writeCsv(csv, RecordSourceTable(source));
    QCOMPARE(contents(csv), QByteArray("\xEF\xBB\xBFKode_Unit;Nama_Unit\r\nU2;\r\n"));
}

void TestSpreadsheetExport::aFailedWriteLeavesNoFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QString>("message");
    // Each fault is run once for each format, which makes ten rows. The message is a fragment that
    // the error's text must contain; both a full disk and the size limit are to be told as "disk
    // penuh".
    for (const bool excel : {false, true}) {
        const char* format = excel ? "xlsx" : "csv";
        QTest::addRow("%s: disk full", format) << "full disk" << excel << "disk penuh";
        QTest::addRow("%s: file size limit", format) << "size limit" << excel << "disk penuh";
        QTest::addRow("%s: read-only folder", format) << "read-only" << excel << "hanya dapat dibaca";
        QTest::addRow("%s: folder without write access", format) << "no access" << excel << "tidak ada izin menulis";
        QTest::addRow("%s: missing folder", format) << "missing" << excel << "tidak ada";
    }
}

void TestSpreadsheetExport::aFailedWriteLeavesNoFile() {
#ifndef Q_OS_LINUX
    QSKIP("the faults are made with Linux file systems and limits");
#else
    QFETCH(QString, fault);
    QFETCH(bool, excel);
    QFETCH(QString, message);
    // Enough records for some hundred kilobytes in either format.
    QList<QVariantList> many;
    // 7919 and 100003 share no factor, so all names differ: i = 1 gives 7919 and i = 13 gives
    // 102947 - 100003 = 2944. The largest product, 11999 * 7919 = 95,020,081, still fits an int.
    for (int i = 0; i < 12000; ++i)
        many << QVariantList{QString::number(20000 + i), QStringLiteral("Peserta %1").arg(i * 7919 % 100003)};
    data_->insert(QStringLiteral("Tunit"), many);
    RecordSource source(data_->source(), Schema::tunit());
    const RecordSourceTable table(source);

    const QString folder = data_->filePath(QStringLiteral("tujuan"));
    QDir().mkpath(folder);
    // Both are destroyed on every way out of the function, a skip or a failed check included, so
    // neither the mount nor the limit reaches the next case.
    std::unique_ptr<SmallFileSystem> fileSystem;
    std::unique_ptr<FileSizeLimit> sizeLimit;
    QString target = folder + (excel ? QStringLiteral("/Tunit.xlsx") : QStringLiteral("/Tunit.csv"));
    if (fault == QLatin1String("full disk") || fault == QLatin1String("read-only")) {
        const bool readOnly = fault == QLatin1String("read-only");
        fileSystem = std::make_unique<SmallFileSystem>(folder, readOnly ? "size=64k" : "size=48k");
        if (!fileSystem->mounted())
            QSKIP("a small file system of its own needs root (and the right to mount)");
        // An older export of the same name stays as it was.
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("lama");
        // The file has to be closed first: a file system cannot be remounted read-only while a
        // file on it is open for writing.
        older.close();
        if (readOnly)
            QVERIFY(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                            "size=64k") == 0);
    } else if (fault == QLatin1String("size limit")) {
        // Set only after the records are stored, because the limit holds for every file the
        // process writes. 64 * 1024 is 65,536 bytes, less than either export needs.
        sizeLimit = std::make_unique<FileSizeLimit>(64 * 1024);
    } else if (fault == QLatin1String("no access")) {
        if (geteuid() == 0)
            QSKIP("root may write into any folder; the read-only file system stands in for it");
        // The folder can still be entered and listed, which filesIn needs, but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        // The subfolder tidak-ada is never created, while the folder that is listed below does
        // exist.
        target = folder + QStringLiteral("/tidak-ada/Tunit.csv");
    }
    // Taken after the fault is set up, so the older export is part of the list where there is one.
    const QStringList before = filesIn(folder);

    try {
        if (excel)
            SpreadsheetExport::writeXlsx(target, {&table});
        else
            SpreadsheetExport::writeCsv(target, table);
        QFAIL("the export did not fail");
    } catch (const ExportError& error) {
        QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("Tidak ada berkas yang ditulis")), qPrintable(error.text()));
    }
    // Lifted before the checks, so that nothing the test itself writes from here on meets the
    // limit.
    sizeLimit.reset();
    QCOMPARE(filesIn(folder), before);
    if (fileSystem)
        QCOMPARE(contents(target), QByteArray("lama"));
    // Gives the owner back the write access that the "no access" case took away.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

void TestSpreadsheetExport::aCancelLeavesNoFile_data() {
    QTest::addColumn<bool>("excel");
    QTest::newRow("csv") << false;
    QTest::newRow("xlsx") << true;
}

void TestSpreadsheetExport::aCancelLeavesNoFile() {
    QFETCH(bool, excel);
    RecordSource source(data_->source(), Schema::tdnp());
    const RecordSourceTable table(source);
    const QString target = data_->filePath(excel ? QStringLiteral("batal.xlsx") : QStringLiteral("batal.csv"));
    const QStringList before = filesIn(data_->folder());
    // Returning false asks the export to stop, and this does so at the very first progress call.
    const auto cancel = [](qint64, qint64) { return false; };
    if (excel)
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, SpreadsheetExport::writeXlsx(target, {&table}, cancel));
    else
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, SpreadsheetExport::writeCsv(target, table, cancel));
    QCOMPARE(filesIn(data_->folder()), before);
}

void TestSpreadsheetExport::whatAnExcelCellCannotHoldIsRefused() {
    // The second text has 40,000 characters, above the 32,767 a cell may hold. The error counts
    // records from 1 without the header, so this one is "data ke-2".
    data_->insert(QStringLiteral("Tunit"), {{"U1", "pendek"}, {"U2", QString(40000, QLatin1Char('x'))}});
    RecordSource source(data_->source(), Schema::tunit());
    const RecordSourceTable table(source);
    try {
        SpreadsheetExport::writeXlsx(data_->filePath(QStringLiteral("panjang.xlsx")), {&table});
        QFAIL("a text longer than a cell holds was written");
    } catch (const ExportError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("Nama_Unit pada data ke-2 lebih dari 32.767 karakter")),
                 qPrintable(error.text()));
    }
    QVERIFY(!QFile::exists(data_->filePath(QStringLiteral("panjang.xlsx"))));
    // CSV has no such limit and keeps the whole text.
    SpreadsheetExport::writeCsv(data_->filePath(QStringLiteral("panjang.csv")), table);
    // An unbroken run of 40,000 bytes shows that the text was neither cut nor split.
    QVERIFY(contents(data_->filePath(QStringLiteral("panjang.csv"))).contains(QByteArray(40000, 'x')));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSpreadsheetExport)
#include "tst_spreadsheetexport.moc"
