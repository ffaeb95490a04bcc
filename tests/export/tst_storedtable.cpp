#include "Connection.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "SpreadsheetExport.h"
#include "StoredTable.h"
#include "TestDataFolder.h"
#include "XlsxCells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// More records than two pages hold, with NULLs and texts of every length among them.
QList<QVariantList> manyResults(int count) {
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        rows << QVariantList{QString::number(10000 + i),
                             QStringLiteral("Peserta %1").arg(QString(i % 7, QLatin1Char('x'))),
                             i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("Bagian Umum")),
                             "Pelayanan Prima",
                             "02/08/2004",
                             i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("2004-08-06")),
                             i % 2 == 0};
    }
    return rows;
}
} // namespace

class TestStoredTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWhatTheRecordSourceWrites_data();
    void writesWhatTheRecordSourceWrites();
    void leavesOutRecordsEnteredMeanwhile();
    void aRecordDeletedMeanwhileFailsTheExport();
    void aRecordDeletedBetweenTwoPagesOfTheCsvLeavesNoFile();
    void everyByteThatNeedsMoreIsFoundWhereverItStands();
};

void TestStoredTable::writesWhatTheRecordSourceWrites_data() {
    QTest::addColumn<int>("records");
    QTest::newRow("empty") << 0;
    QTest::newRow("one page exactly") << int(StoredTable::pageRows);
    QTest::newRow("three pages and a bit") << int(StoredTable::pageRows) * 3 + 17;
}

// The same bytes as the grid menu's export of the open record source, in both formats: XLSX reads
// its first rows for the column widths and then goes back to the first row.
void TestStoredTable::writesWhatTheRecordSourceWrites() {
    QFETCH(int, records);
    TestDataFolder data;
    data.insert(QStringLiteral("Tspp"), manyResults(records));
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const RecordSource source(data.source(), Schema::tspp());
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("xlsx")}) {
        const QString paged = data.filePath(QStringLiteral("halaman.") + format);
        const QString whole = data.filePath(QStringLiteral("utuh.") + format);
        const StoredTable table(*connection, Schema::tspp());
        QCOMPARE(table.rowCount(), records);
        if (format == QLatin1String("csv")) {
            SpreadsheetExport::writeCsv(paged, table);
            SpreadsheetExport::writeCsv(whole, RecordSourceTable(source));
            QCOMPARE(contents(paged), contents(whole));
        } else {
            SpreadsheetExport::writeXlsx(paged, {&table});
            const RecordSourceTable sourceTable(source);
            SpreadsheetExport::writeXlsx(whole, {&sourceTable});
            // Read back by an independent reader: the same cells (the files differ in the moment they were written).
            QCOMPARE(readXlsx(paged), readXlsx(whole));
        }
    }
}

void TestStoredTable::leavesOutRecordsEnteredMeanwhile() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tspp"), manyResults(int(StoredTable::pageRows) + 10));
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const StoredTable table(*connection, Schema::tspp());
    QCOMPARE(table.value(0, 0).value(), "10000");
    data.insert(QStringLiteral("Tspp"), {{"99999", "Baru", "x", "y", "z", "2004-08-06", true}});
    const QString csv = data.filePath(QStringLiteral("hasil.csv"));
    SpreadsheetExport::writeCsv(csv, table);
    const QByteArray written = contents(csv);
    QCOMPARE(written.count("\r\n"), int(StoredTable::pageRows) + 11); // the header and every record of then
    QVERIFY(!written.contains("99999"));
}

// A delete shifts every later record; the export says so and leaves no file, instead of writing a
// table with a record missing or one twice.
void TestStoredTable::aRecordDeletedMeanwhileFailsTheExport() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tspp"), manyResults(int(StoredTable::pageRows) + 10));
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const StoredTable table(*connection, Schema::tspp());
    QCOMPARE(table.value(1, 0).value(), "10001");
    // Another program deletes the table's last record.
    const std::unique_ptr<Connection> other = Connection::open(data.source());
    StoredRecord last;
    TableRead all{Schema::tspp(), {0, 1, 2, 3, 4, 5, 6}};
    other->read(all, [&last](RecordId id, const StoredRow& row) {
        last.id = id;
        last.values.clear();
        for (int c = 0; c < 7; ++c)
            last.values.push_back(
                row.isNull(c) ? StoredValue{}
                              : StoredValue::text(QByteArray(row.text(c).data(), qsizetype(row.text(c).size()))));
    });
    other->remove(Schema::tspp(), last.id, last.values);
    try {
        for (qint64 row = 0; row < table.rowCount(); ++row)
            table.value(row, 0);
        QFAIL("no failure");
    } catch (const ExportTableChanged& changed) {
        QVERIFY2(changed.text().contains(QStringLiteral("Tspp")) &&
                     changed.text().contains(QStringLiteral("Ekspor lagi")),
                 qPrintable(changed.text()));
    }
}

// The CSV takes each page's records as the engine reads them; a delete between two pages still fails
// the export, without a file. (In WAL mode another program may delete while a page is read.)
void TestStoredTable::aRecordDeletedBetweenTwoPagesOfTheCsvLeavesNoFile() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tspp"), manyResults(int(StoredTable::pageRows) + 10));
    data.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const StoredTable table(*connection, Schema::tspp());
    const QString csv = data.filePath(QStringLiteral("hasil.csv"));
    bool deleted = false;
    try {
        SpreadsheetExport::writeCsv(csv, table, [&](qint64 done, qint64) {
            if (done == 0 && !deleted) {
                data.exec(QStringLiteral("DELETE FROM Tspp WHERE rowid = (SELECT max(rowid) FROM Tspp)"));
                deleted = true;
            }
            return true;
        });
        QFAIL("no failure");
    } catch (const ExportTableChanged& changed) {
        QVERIFY2(changed.text().contains(QStringLiteral("Ekspor lagi")), qPrintable(changed.text()));
    }
    QVERIFY(deleted);
    QVERIFY(!QFile::exists(csv));
    QCOMPARE(QDir(QFileInfo(csv).absolutePath())
                 .entryList({QStringLiteral("*.csv*"), QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
             QStringList());
}

namespace {
// How the CSV must write a stored text, worked out here on its own: broken UTF-8 as the windows
// show it, a formula kept as text, and RFC 4180 quoting.
QByteArray expectedField(const QByteArray& stored) {
    QByteArray text = QString::fromUtf8(stored).toUtf8();
    if (text.size() >= 2 && QByteArray("=+-@\t\r").contains(text.front()))
        text.prepend('\'');
    const bool quoted = text.contains(';') || text.contains('"') || text.contains('\r') || text.contains('\n');
    if (!quoted)
        return text;
    return '"' + text.replace("\"", "\"\"") + '"';
}
} // namespace

// A byte that needs more than a plain copy (not ASCII, one to quote) is found at every place of a
// text of every length around the sixteen bytes the writer looks at together, and the rest of
// the record is written as it stands.
void TestStoredTable::everyByteThatNeedsMoreIsFoundWhereverItStands() {
    TestDataFolder data;
    std::vector<QByteArray> texts;
    const std::vector<QByteArray> marks{";", "\"", "\n", "\r", "\xC3\xA9", "\xFF", QByteArray("\0", 1), "="};
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            for (const QByteArray& mark : marks) {
                QByteArray text(length, 'a');
                text.replace(at, 1, mark);
                texts.push_back(text);
            }
        }
    }
    // Stored byte for byte, broken UTF-8 and NUL included.
    QString sql = QStringLiteral("INSERT INTO Tdnp (NIP, Nama_Peserta, Alamat, Materi) VALUES ");
    for (size_t i = 0; i < texts.size(); ++i) {
        sql += QStringLiteral("%1('%2', 'Nama %2', CAST(x'%3' AS TEXT), 'Materi')")
                   .arg(i == 0 ? QString() : QStringLiteral(","))
                   .arg(i)
                   .arg(QString::fromLatin1(texts[i].toHex()));
    }
    data.exec(sql);
    const std::unique_ptr<Connection> connection = Connection::open(data.source());
    const StoredTable table(*connection, Schema::tdnp());
    const QString csv = data.filePath(QStringLiteral("peserta.csv"));
    SpreadsheetExport::writeCsv(csv, table);
    QByteArray expected = "\xEF\xBB\xBFNIP;NPP;Nama_Peserta;Tempat_Lahir;Tanggal_Lahir;Tanggal_Pelatihan;Alamat;"
                          "Telepon;Pendidikan;unit;Materi\r\n";
    for (size_t i = 0; i < texts.size(); ++i)
        expected += QByteArray::number(qulonglong(i)) + ";;Nama " + QByteArray::number(qulonglong(i)) + ";;;;" +
                    expectedField(texts[i]) + ";;;;Materi\r\n";
    QCOMPARE(contents(csv), expected);
}

QTEST_GUILESS_MAIN(TestStoredTable)
#include "tst_storedtable.moc"
