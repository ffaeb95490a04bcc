/*
 * Runs the export command of the admin tool on a temporary data folder and checks both the files
 * it writes and the input it turns down. The success test exports one table twice: the CSV must
 * equal, byte for byte, what SpreadsheetExport::writeCsv() makes of the same records, and the XLSX
 * is read back by cell. The refusal test takes argument lists from a data table, each paired with
 * a fragment of the message it must produce.
 */
#include "AdminRun.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "SpreadsheetExport.h"
#include "TestDataFolder.h"
#include "XlsxCells.h"

#include <QFile>
#include <QTest>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestAdminExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheFileTheGridMenuWrites();
    void refusesBadInput_data();
    void refusesBadInput();
};

void TestAdminExport::writesTheFileTheGridMenuWrites() {
    TestDataFolder data;
    // The values cover what the formats treat specially: a semicolon and quotes inside a name, a
    // null unit, and both states of the boolean column.
    data.insert(QStringLiteral("Tspp"),
                {{"10234", "Siti; \"Nur\"", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
                 {"10007", "Budi", QVariant(), "Pengantar Komputer", "13/09/2004", "2004-09-17", false}});
    const QString csv = data.filePath(QStringLiteral("admin.csv"));
    AdminRun run = runAdminCommand(data.settings(), {"export", "Tspp", "--csv", csv});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QStringLiteral("Tabel Tspp: 2 data, ditulis ke %1\n").arg(csv));
    RecordSource source(data.source(), Schema::tspp());
    const QString window = data.filePath(QStringLiteral("jendela.csv"));
    SpreadsheetExport::writeCsv(window, RecordSourceTable(source));
    QCOMPARE(contents(csv), contents(window));

    const QString xlsx = data.filePath(QStringLiteral("admin.xlsx"));
    run = runAdminCommand(data.settings(), {"export", "Tspp", "--xlsx", xlsx});
    QCOMPARE(run.code, 0);
    const QJsonArray rows = readXlsx(xlsx)[0][QStringLiteral("rows")].toArray();
    // One heading row and two records, so rows[1] is Siti and rows[2] is Budi, whose false in the
    // seventh column must come out as TIDAK LULUS.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].toArray()[1][QStringLiteral("value")].toString(), QStringLiteral("Siti; \"Nur\""));
    QCOMPARE(rows[2].toArray()[6][QStringLiteral("value")].toString(), QStringLiteral("TIDAK LULUS"));
}

void TestAdminExport::refusesBadInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown table") << QStringList{"export", "Tgaji", "--csv", "x.csv"}
                                   << "tabel 'Tgaji' tidak ada (Tdnp, Tspp, Tmateri, Tunit)";
    QTest::newRow("no file") << QStringList{"export", "Tdnp"} << "pemakaian";
    QTest::newRow("both files") << QStringList{"export", "Tdnp", "--csv", "x.csv", "--xlsx", "x.xlsx"} << "pemakaian";
    QTest::newRow("no file name") << QStringList{"export", "Tdnp", "--xlsx"} << "--xlsx memerlukan nama berkas";
    QTest::newRow("unknown option") << QStringList{"export", "Tdnp", "--pdf", "x.pdf"}
                                    << "pilihan tidak dikenal: --pdf";
    // These arguments are fine in themselves. refusesBadInput() recognises this row by its name
    // and builds the folder without a database, so both places must be renamed together.
    QTest::newRow("no database") << QStringList{"export", "Tdnp", "--csv", "x.csv"} << "tidak ditemukan";
    QTest::newRow("missing folder") << QStringList{"export", "Tunit", "--csv", "/tidak-ada/x.csv"}
                                    << "folder /tidak-ada tidak ada";
}

void TestAdminExport::refusesBadInput() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestDataFolder data(QTest::currentDataTag() != QLatin1String("no database"));
    const AdminRun run = runAdminCommand(data.settings(), args);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The relative names resolve against the working directory, so a command that created its file
    // before refusing would leave it there.
    QVERIFY(!QFile::exists(QStringLiteral("x.csv")) && !QFile::exists(QStringLiteral("x.xlsx")));
}

QTEST_GUILESS_MAIN(TestAdminExport)
#include "tst_adminexport.moc"
