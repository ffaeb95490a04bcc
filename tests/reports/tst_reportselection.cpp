/*
 * Runs each formula along two paths and demands the same records in the same order. evaluated()
 * reads the whole table and tests each record with the compiled formula; reported() builds a
 * report, whose reader may hand part of the formula to the database. The expected split comes from
 * pushDown(), and a hand-written list of tags guards against both paths being wrong alike. Global
 * data repeats the tests for SQLite and PostgreSQL, and init() refills the table and the small
 * layout each time.
 */
#include "Connection.h"
#include "Formula.h"
#include "ListRow.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "TestDataFolder.h"
#include "TestServer.h"

#include <QFile>
#include <QTest>
#include <numeric>

// Which parts of a selection formula the database answers and which the report engine tests itself,
// and that both give the same records, on both engines.
namespace {
// Tspp: NIP, Nama (a tag that names the record), Unit, Materi, Tanggal_Pelatihan, Selesai_Pelatihan, Keterangan.
const QList<QVariantList> results{
    {"A1", "r0", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
    {"a1", "r1", "Bagian SDM", "Pelayanan Prima", "02/08/2004", "2004-09-17", false},
    {"A\"1", "r2", "", "Kepemimpinan", "13/09/2004", "2004-08-11 10:30:00", true},
    {"O'Brien", "r3", QVariant(), "Kepemimpinan", "", QVariant(), QVariant()},
    {QVariant(), "r4", "Bagian Umum", QVariant(), "04/10/2004", "2004-10-08", true},
    {"", "r5", "Bagian SDM", "Pelayanan Prima", "04/10/2004", "2004-10-08", false},
    {"A1 ", "r6", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", true},
    {"\u00C41", "r7", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", false},
    {"A1", "r8", "Bagian SDM", "Kepemimpinan", "02/08/2004", "2004-09-01", false},
    {"x\" or \"1\" = \"1", "r9", "Bagian SDM", "Kepemimpinan", "02/08/2004", "2004-09-01", true},
};

// Verdicts that another tool may have left in a file: the database must read them as the program does.
const QList<QVariantList> oddVerdicts{
    {"B", "s0", "", "", "", QVariant(), "True"},  {"B", "s1", "", "", "", QVariant(), " true "},
    {"B", "s2", "", "", "", QVariant(), "-1"},    {"B", "s3", "", "", "", QVariant(), "yes"},
    {"B", "s4", "", "", "", QVariant(), 2},       {"B", "s5", "", "", "", QVariant(), 1.5},
    {"B", "s6", "", "", "", QVariant(), "FALSE"}, {"B", "s7", "", "", "", QVariant(), ""},
    {"B", "s8", "", "", "", QVariant(), "0x1"},   {"B", "s9", "", "", "", QVariant(), "+1"},
};

// The layout has no selection of its own, so the formula handed to buildReport() alone decides
// which records come.
const char* layout = "report \"Pilihan\"\n"
                     "table Tspp\n"
                     "band detail 6\n"
                     "field 0 0 20 6 Tspp.Nama\n";

// Database means that the condition sent to the database settles the formula completely. Partly
// means that it narrows the records and the engine tests them further. Engine means that it lets
// all records through and the engine does the whole selection.
enum class Where { Database, Partly, Engine };
} // namespace

// Lets Where be stored in a test data column and fetched again. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Where)

class TestReportSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void init();
    void databaseAndEngineSelectTheSameRecords_data();
    void databaseAndEngineSelectTheSameRecords();
    void aStoredVerdictPrintsAsTheGridShowsIt_data();
    void aStoredVerdictPrintsAsTheGridShowsIt();
    void pagesKeepTheRecordsOfTheRun();

private:
    std::unique_ptr<TestDataFolder> data_;
    bool onServer() const { return data_->onServer(); }
    // Every record's tag that the formula selects, the engine's evaluator reading the whole table.
    QStringList evaluated(const QString& formula);
    // The same through the report reader, which lets the database select what it can.
    QStringList reported(const QString& formula);
};

// Global data: Qt Test runs each test function once for each of these rows, and init() picks the
// current one with QFETCH_GLOBAL.
void TestReportSelection::initTestCase_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}

// The folder is made anew for the engine of the current global row, so records added by one run
// are gone in the next. The check for a server comes first, ahead of any work on that engine.
void TestReportSelection::init() {
    QFETCH_GLOBAL(int, engine);
    DIKLAT_NEED_SERVER_FOR(DataSource::Engine(engine) == DataSource::Engine::Postgresql);
    data_ = std::make_unique<TestDataFolder>(true, DataSource::Engine(engine));
    data_->insert(QStringLiteral("Tspp"), results);
    // A server keeps only true, false and NULL in a boolean; a file may hold anything.
    if (!onServer())
        data_->insert(QStringLiteral("Tspp"), oddVerdicts);
    QFile file(data_->filePath(QStringLiteral("pilihan.rpt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(layout);
}

// Gives the reference result. The query carries no condition, so the database has no say in the
// selection.
QStringList TestReportSelection::evaluated(const QString& formula) {
    const SelectionFormula selection = SelectionFormula::compile(formula, Schema::tspp());
    const TableSchema& table = Schema::tspp();
    std::vector<int> fields(size_t(table.fieldCount()));
    // Asks for all columns in table order, so that position i in a row is also column i of the
    // schema and values[Tspp::Nama] finds the tag.
    std::iota(fields.begin(), fields.end(), 0);
    QStringList tags;
    Connection::open(data_->source())->read({table, fields}, [&](RecordId, const StoredRow& row) {
        QVariantList values;
        // A NULL stays an invalid QVariant instead of becoming empty text, so treating the two
        // alike is left to the formula's evaluator. Other values are passed on as text.
        for (int i = 0; i < table.fieldCount(); ++i)
            values << (row.isNull(i) ? QVariant()
                                     : QVariant(QString::fromUtf8(row.text(i).data(), row.text(i).size())));
        if (selection.selects(ListRow(values)))
            tags << values[Tspp::Nama].toString();
    });
    return tags;
}

// Reads the tags from the document's rows, not from printed pages, and keeps their order, since
// the caller compares whole lists.
QStringList TestReportSelection::reported(const QString& formula) {
    const ReportDocument document =
        buildReport(data_->filePath(QStringLiteral("pilihan.rpt")), formula, data_->source());
    QStringList tags;
    for (int row = 0; row < document.recordCount(); ++row)
        tags << document.rows().value(row, Tspp::Nama).toString();
    return tags;
}

void TestReportSelection::databaseAndEngineSelectTheSameRecords_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<Where>("where");
    QTest::addColumn<QString>("selected"); // of the records both engines hold
    const Where database = Where::Database;
    QTest::newRow("everything") << "" << database << "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9";
    QTest::newRow("NIP equal") << "{Tspp.NIP} = \"A1\"" << database << "r0 r8";
    QTest::newRow("NIP equal, value first") << "\"A1\" = {Tspp.NIP}" << database << "r0 r8";
    QTest::newRow("letter case counts") << "{Tspp.NIP} = \"a1\"" << database << "r1";
    QTest::newRow("a trailing blank counts") << "{Tspp.NIP} = \"A1 \"" << database << "r6";
    QTest::newRow("double quote") << "{Tspp.NIP} = \"A\"\"1\"" << database << "r2";
    QTest::newRow("single quote") << "{Tspp.NIP} = \"O'Brien\"" << database << "r3";
    QTest::newRow("beyond ASCII") << "{Tspp.NIP} = \"\u00C41\"" << database << "r7";
    // The proof formula is written for Tdnp and is turned to Tspp here. The value is the NIP of
    // r9; with its quotes left single it would end the text early and continue as an expression.
    QTest::newRow("quotes that would end SQL text")
        << ReportJobs::participantProofFormula(QStringLiteral("x\" or \"1\" = \"1")).replace("Tdnp", "Tspp") << database
        << "r9";
    // Matches nothing as a value. If it ended the text within an SQL statement, the OR 1=1 would
    // select the whole table.
    QTest::newRow("SQL in the value") << "{Tspp.NIP} = \"' OR 1=1 --\"" << database << "";
    QTest::newRow("empty text is NULL too") << "{Tspp.NIP} = \"\"" << database << "r4 r5";
    QTest::newRow("not empty") << "{Tspp.NIP} <> \"\"" << database << "r0 r1 r2 r3 r6 r7 r8 r9";
    // In plain SQL a comparison with NULL is neither true nor false, and r4 would drop out. A
    // formula reads NULL as empty text, which differs from "A1", so r4 stays.
    QTest::newRow("different keeps NULL") << "{Tspp.NIP} <> \"A1\"" << database << "r1 r2 r3 r4 r5 r6 r7 r9";
    QTest::newRow("not equal") << "not ({Tspp.NIP} = \"A1\")" << database << "r1 r2 r3 r4 r5 r6 r7 r9";
    QTest::newRow("NULL unit") << "{Tspp.Unit} = \"\" or {Tspp.Materi} = \"\"" << database << "r2 r3 r4";
    QTest::newRow("LULUS") << ReportJobs::resultFormula(ReportJobs::ResultChoice::Passed) << database
                           << "r0 r2 r4 r6 r9";
    // The missing verdict of r3 counts as not passed, so together with the row above each record
    // falls under exactly one of the two choices.
    QTest::newRow("TIDAK LULUS keeps NULL")
        << ReportJobs::resultFormula(ReportJobs::ResultChoice::Failed) << database << "r1 r3 r5 r7 r8";
    QTest::newRow("verdict alone") << "{Tspp.Keterangan}" << database << "r0 r2 r4 r6 r9";
    QTest::newRow("not verdict") << "not {Tspp.Keterangan}" << database << "r1 r3 r5 r7 r8";
    QTest::newRow("True first") << "True = {Tspp.Keterangan}" << database << "r0 r2 r4 r6 r9";
    // Verdicts are ordered with False below True, so this is another way to say not passed, NULL
    // included.
    QTest::newRow("verdict below True") << "{Tspp.Keterangan} < True" << database << "r1 r3 r5 r7 r8";
    QTest::newRow("verdict at least False")
        << "{Tspp.Keterangan} >= False" << database << "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9";
    QTest::newRow("verdict above True") << "{Tspp.Keterangan} > True" << database << "";
    QTest::newRow("comparison compared") << "({Tspp.NIP} = \"A1\") = False" << database << "r1 r2 r3 r4 r5 r6 r7 r9";
    QTest::newRow("and") << "{Tspp.Keterangan} = True and {Tspp.NIP} = \"A1\"" << database << "r0";
    QTest::newRow("or") << "{Tspp.NIP} = \"a1\" or {Tspp.Keterangan} = False and {Tspp.Unit} = \"Bagian SDM\""
                        << database << "r1 r5 r8";
    QTest::newRow("constants") << "1 = 1 and not (\"a\" = \"A\")" << database << "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9";
    // The database narrows the records to the NIP, r0 and r8; the engine then tests the date. r8
    // ended on 1 September itself, which is not before it, and r0 remains.
    QTest::newRow("NIP and a date") << "{Tspp.NIP} = \"A1\" and {Tspp.Selesai_Pelatihan} < Date(2004, 9, 1)"
                                    << Where::Partly << "r0";
    QTest::newRow("verdict and text order")
        << "{Tspp.Keterangan} and {Tspp.NIP} < \"B\"" << Where::Partly << "r0 r2 r4 r6";
    QTest::newRow("text order") << "{Tspp.NIP} >= \"a\"" << Where::Engine << "r1 r7 r9";
    // One side of an or cannot be used to narrow the records: asking the database for the NIP
    // alone would lose r4 and r5, which match by date.
    QTest::newRow("a date or a NIP") << "{Tspp.Selesai_Pelatihan} = Date(2004, 10, 8) or {Tspp.NIP} = \"a1\""
                                     << Where::Engine << "r1 r4 r5";
    QTest::newRow("field against field, NULL as empty") << "{Tspp.NIP} = {Tspp.Materi}" << Where::Engine << "r4";
    // Longer than a query takes (SQLite refuses an expression 1000 deep): the database answers the
    // first comparisons of an and chain, the engine the rest; an or chain is the engine's alone.
    QTest::newRow("an and chain of 2,000 terms")
        << QStringList(1999, "{Tspp.NIP} <> \"zzz\"").join(" and ") + " and {Tspp.NIP} = \"A1\"" << Where::Partly
        << "r0 r8";
    // Leaving out the end of an or chain would lose records: r1 fails the first 1,999 comparisons
    // and matches the last. In an and chain the first comparisons can safely narrow the records.
    QTest::newRow("an or chain of 2,000 terms")
        << QStringList(1999, "{Tspp.NIP} = \"zzz\"").join(" or ") + " or {Tspp.NIP} = \"a1\"" << Where::Engine << "r1";
}

void TestReportSelection::databaseAndEngineSelectTheSameRecords() {
    QFETCH(QString, formula);
    QFETCH(Where, where);
    QFETCH(QString, selected);
    const SelectionFormula::PushDown pushDown = SelectionFormula::compile(formula, Schema::tspp()).pushDown();
    // Catches a formula that gives the right records but in the wrong place, such as one the
    // database could answer and the engine tests instead.
    QCOMPARE(pushDown.exact, where == Where::Database);
    // Not checked for exact formulas, because the empty one is exact and selects everything as
    // well.
    if (where != Where::Database)
        QCOMPARE(pushDown.condition.selectsEverything(), where == Where::Engine);

    const QStringList engine = evaluated(formula);
    QCOMPARE(reported(formula), engine);
    QStringList common;
    QStringList odd;
    // Tags with r are in both engines' tables, those with s in the SQLite file alone. The split
    // lets one expected list serve both engines; the s records have already been compared between
    // the two paths above.
    for (const QString& tag : engine)
        (tag.startsWith(QLatin1Char('r')) ? common : odd) << tag;
    QCOMPARE(common.join(QLatin1Char(' ')), selected);
    // "True", -1 and 2 are true as the grid reads them; "yes", 1.5 and "0x1" are not.
    if (!onServer() && formula == ReportJobs::resultFormula(ReportJobs::ResultChoice::Passed))
        QCOMPARE(odd.join(QLatin1Char(' ')), QStringLiteral("s0 s1 s2 s4 s9"));
}

void TestReportSelection::aStoredVerdictPrintsAsTheGridShowsIt_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    QTest::newRow("1") << "1"
                       << "LULUS";
    QTest::newRow("0") << "0"
                       << "TIDAK LULUS";
    QTest::newRow("True") << "True"
                          << "LULUS";
    // Surrounding blanks and letter case do not matter for the word true.
    QTest::newRow("true with blanks") << " true "
                                      << "LULUS";
    QTest::newRow("-1") << "-1"
                        << "LULUS";
    QTest::newRow("False") << "False"
                           << "TIDAK LULUS";
    // Text that is neither a number nor true or false counts as not passed, the same reading the
    // selection gives it.
    QTest::newRow("yes") << "yes"
                         << "TIDAK LULUS";
    QTest::newRow("empty") << ""
                           << "TIDAK LULUS";
}

void TestReportSelection::aStoredVerdictPrintsAsTheGridShowsIt() {
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    QCOMPARE(ReportDocument::formatted(LayoutElement::Format::Verdict, stored), printed);
}

// A document must keep showing the records it was built from, even if its rows are read after the
// table has grown.
void TestReportSelection::pagesKeepTheRecordsOfTheRun() {
    // Many records, so that pages are read long after the run, some of them after new records came.
    QList<QVariantList> many;
    for (int i = 0; i < 700; ++i)
        many << QVariantList{"M", QStringLiteral("m%1").arg(i), "", "", "", QVariant(), i % 2 == 0};
    data_->insert(QStringLiteral("Tspp"), many);
    // The first report finds 700 records. The one added after it was built is found by the second,
    // which therefore starts from 701.
    int before = 700;
    // The first formula is answered by the database alone; the second adds a comparison of text
    // order, which the engine tests, so both ways of collecting records are covered.
    for (const QString& formula :
         {QStringLiteral("{Tspp.NIP} = \"M\""), QStringLiteral("{Tspp.NIP} = \"M\" and {Tspp.NIP} < \"N\"")}) {
        const ReportDocument document =
            buildReport(data_->filePath(QStringLiteral("pilihan.rpt")), formula, data_->source());
        // Matches both formulas and is added while the document exists, so a document that asked
        // the database again would count one too many.
        data_->insert(QStringLiteral("Tspp"), {{"M", "later", "", "", "", QVariant(), true}});
        QCOMPARE(document.recordCount(), before++);
        // Backwards from the end, then from the start again: each way reads the same records.
        for (int row : {699, 500, 256, 255, 0, 1, 300, 699})
            QCOMPARE(document.rows().value(row, Tspp::Nama).toString(), QStringLiteral("m%1").arg(row));
    }
}

// Nothing is painted here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestReportSelection)
#include "tst_reportselection.moc"
