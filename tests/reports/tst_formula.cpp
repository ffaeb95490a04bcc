/*
 * Compiles selection formulas against a table's schema and checks either the rows they pick or the
 * error they raise. The selection cases run over the fixed records in `results`: `selected`
 * applies a compiled formula to a row list and returns the picked indices as text such as "0,3",
 * counted from 0. Failing cases pair a formula with a character position counted from 1. A last
 * group sends each NIP of `participants` through ReportJobs::participantProofFormula and expects
 * just its own row back. Expectations are tied to the order of `results`, so inserting or moving a
 * record there changes them.
 */
#include "Formula.h"
#include "ListRow.h"
#include "ReportJobs.h"

#include <QTest>

namespace {
// Tspp: NIP, Nama, Unit, Materi, Tanggal_Pelatihan (text), Selesai_Pelatihan (date), Keterangan.
const QList<QVariantList> results{
    {"A1", "Siti", "Bagian Umum", "Pelayanan Prima", "02/08/2004", "2004-08-06", 1},
    {"A\"1", "Budi", "Bagian SDM", "Pengantar Komputer", "13/09/2004", "2004-09-17", 0},
    {"\" or True or \"", "O'Brien", "Bagian SDM", "Pelayanan Prima", "13/09/2004", QVariant(), 0},
    {"{Tspp.NIP}", "Dewi", "Bagian Umum", "Kepemimpinan", "04/10/2004", "2004-08-11 10:30:00", 1},
    {"a1", "Rudi", "", "Pelayanan Prima", "", "2004-10-08", QVariant()},
};

// Tdnp: NIP first; the rest does not matter to the proof.
QList<QVariantList> participants() {
    // Reuses the NIPs of `results`, so quotes, braces and the A1/a1 pair reach the proof formula
    // too; indices 0 to 4 match those of `results`.
    QList<QVariantList> rows;
    for (const auto& result : results)
        rows << QVariantList{result[0], "P0001", result[1]};
    // Index 5 has an empty NIP: its proof formula must pick this row alone and not act like an
    // empty formula, which selects everything.
    rows << QVariantList{"", "P0002", "Tanpa NIP"};
    return rows;
}

// Gives an empty string when no row matches, which is what the "false constant" case expects.
QString selected(const SelectionFormula& formula, const QList<QVariantList>& rows) {
    QStringList picked;
    for (int i = 0; i < rows.size(); ++i) {
        if (formula.selects(ListRow(rows[i])))
            picked << QString::number(i);
    }
    return picked.join(QLatin1Char(','));
}
} // namespace

// Qt Test runs each slot once per row that its `_data` namesake adds; the slot without one runs
// once.
class TestFormula : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selects_data();
    void selects();
    void failsNamingThePosition_data();
    void failsNamingThePosition();
    void proofFormulaSelectsExactlyThatNip_data();
    void proofFormulaSelectsExactlyThatNip();
    void readsOnlyTheFieldsItNames();
};

void TestFormula::selects_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("rows"); // indices of the selected records of `results`
    QTest::newRow("empty selects everything") << ""
                                              << "0,1,2,3,4";
    QTest::newRow("blanks select everything") << "  \t "
                                              << "0,1,2,3,4";
    QTest::newRow("passed") << "{Tspp.Keterangan} = True"
                            << "0,3";
    // Record 4 has a NULL Keterangan and is picked along with the zeros of records 1 and 2.
    QTest::newRow("failed, NULL counts as false") << "{Tspp.Keterangan} = False"
                                                  << "1,2,4";
    // `NOT` has to take the whole comparison after it: applied to the text field alone it would be
    // an error, as the "not over text" case shows.
    QTest::newRow("keywords any case") << "{Tspp.Keterangan} = TRUE AnD NOT {Tspp.Unit} = 'Bagian SDM'"
                                       << "0,3";
    QTest::newRow("bare boolean field") << "{Tspp.Keterangan}"
                                        << "0,3";
    QTest::newRow("text with letter case") << "{Tspp.NIP} = \"A1\""
                                           << "0";
    // The C++ escapes hide the formula's own quoting: it reads "A""1", which stands for the NIP
    // A"1 of record 1.
    QTest::newRow("doubled double quote") << "{Tspp.NIP} = \"A\"\"1\""
                                          << "1";
    QTest::newRow("doubled single quote") << "{Tspp.Nama} = 'O''Brien'"
                                          << "2";
    QTest::newRow("other quote needs no doubling") << "{Tspp.Nama} = \"O'Brien\""
                                                   << "2";
    // Inside quotes the braces are plain characters, so this matches the record whose NIP is
    // literally {Tspp.NIP}; reading them as a field would compare the NIP with itself and pick
    // every record.
    QTest::newRow("braces inside a literal") << "{Tspp.NIP} = \"{Tspp.NIP}\""
                                             << "3";
    QTest::newRow("not equal") << "{Tspp.Materi} <> \"Pelayanan Prima\""
                               << "1,3";
    QTest::newRow("text order") << "{Tspp.Nama} < \"C\""
                                << "1";
    QTest::newRow("empty text") << "{Tspp.Unit} = \"\""
                                << "4";
    // Record 3 holds 2004-08-11 10:30:00, so only a comparison by calendar day makes it equal.
    QTest::newRow("date equal ignores time of day") << "{Tspp.Selesai_Pelatihan} = Date(2004, 8, 11)"
                                                    << "3";
    // Record 2 has no date and still counts as before 1 September, next to 6 August (0) and 11
    // August (3).
    QTest::newRow("date before, NULL date is earliest") << "{Tspp.Selesai_Pelatihan} < Date(2004,9,1)"
                                                        << "0,2,3";
    // Both ends are inclusive: record 3 falls on the lower bound and record 1 on the upper one.
    QTest::newRow("date range") << "{Tspp.Selesai_Pelatihan} >= Date(2004, 8, 11) and {Tspp.Selesai_Pelatihan} <= "
                                   "Date(2004, 9, 17)"
                                << "1,3";
    QTest::newRow("date after") << "{Tspp.Selesai_Pelatihan} > Date(2004, 9, 17)"
                                << "4";
    // Record 4 matches through its NIP alone. Were `or` to bind tighter, its empty Unit would fail
    // the `and` and the result would be "0,3", as in the parenthesised case that follows.
    QTest::newRow("and binds tighter than or")
        << "{Tspp.NIP} = \"a1\" or {Tspp.Keterangan} = True and {Tspp.Unit} = \"Bagian Umum\""
        << "0,3,4";
    QTest::newRow("parentheses") << "({Tspp.NIP} = \"a1\" or {Tspp.Keterangan}) and {Tspp.Unit} = \"Bagian Umum\""
                                 << "0,3";
    QTest::newRow("not binds looser than comparison") << "not {Tspp.Keterangan} = True"
                                                      << "1,2,4";
    QTest::newRow("not not") << "not not {Tspp.Keterangan}"
                             << "0,3";
    QTest::newRow("constants") << "True"
                               << "0,1,2,3,4";
    // 2 < 10 holds for numbers but not for text, where "2" sorts after "10".
    QTest::newRow("numbers") << "2 < 10 and 1.5 = 1.50"
                             << "0,1,2,3,4";
    QTest::newRow("false constant") << "False or 1 > 2"
                                    << "";
    QTest::newRow("booleans compare") << "{Tspp.Keterangan} <> False"
                                      << "0,3";
    // Exactly maxNesting levels must still compile; the failing cases start one level above it.
    const int deepest = SelectionFormula::maxNesting;
    QTest::newRow("parentheses at the nesting limit")
        << QString(deepest, QLatin1Char('(')) + "{Tspp.Keterangan}" + QString(deepest, QLatin1Char(')')) << "0,3";
    QTest::newRow("not at the nesting limit") << QString("not ").repeated(deepest) + "{Tspp.Keterangan}"
                                              << "0,3";
    // Chains far longer than any stack could recurse through.
    const int terms = 100000;
    QTest::newRow("long and chain, all true")
        << QStringList(terms, "{Tspp.Materi} <> \"Lain\"").join(" and ") << "0,1,2,3,4";
    // The first 99,999 terms are true for each record, so the result shows that the very last term
    // is still evaluated.
    QTest::newRow("long and chain, last one decides")
        << QStringList(terms - 1, "{Tspp.Materi} <> \"Lain\"").join(" and ") + " and {Tspp.Keterangan}"
        << "0,3";
    // The mirror case for `or`: 99,999 false terms, then one that matches record 4.
    QTest::newRow("long or chain, last one decides")
        << QStringList(terms - 1, "{Tspp.NIP} = \"tidak ada\"").join(" or ") + " or {Tspp.NIP} = \"a1\""
        << "4";
    // 50,000 groups side by side, each only one parenthesis deep, must not add up towards the
    // nesting limit; a level has to be given back when its group closes.
    QTest::newRow("long chain of parenthesised chains")
        << QStringList(terms / 2, "({Tspp.NIP} = \"x\" or not {Tspp.Keterangan})").join(" and ") << "1,2,4";
}

void TestFormula::selects() {
    QFETCH(QString, formula);
    QFETCH(QString, rows);
    QCOMPARE(selected(SelectionFormula::compile(formula, Schema::tspp()), results), rows);
}

// The position points at the offending token: a field at the start is 1, and after the ten
// characters of {Tspp.NIP} plus " = " a literal starts at 14. For a formula that ends too early it
// is one past the last character, so the 19 characters of "{Tspp.Keterangan} =" give 20.
void TestFormula::failsNamingThePosition_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("problem"); // a part of the message
    QTest::newRow("unknown field") << "{Tspp.Nilai} = 1" << 1 << "field {Tspp.Nilai} tidak dikenal";
    QTest::newRow("field of another table") << "{Tdnp.NIP} = \"1\"" << 1 << "laporan ini membaca tabel Tspp";
    QTest::newRow("field name letter case") << "{Tspp.nip} = \"1\"" << 1 << "tidak dikenal";
    QTest::newRow("unclosed brace") << "{Tspp.NIP = \"1\"" << 1 << "tidak ditutup dengan }";
    QTest::newRow("unclosed string") << "{Tspp.NIP} = \"A1" << 14 << "tanda kutip";
    // The two closing quotes read as one escaped quote, so the literal never ends; the error names
    // its opening quote at 14.
    QTest::newRow("unclosed single quote") << "{Tspp.NIP} = 'A''" << 14 << "tanda kutip";
    QTest::newRow("misspelt keyword") << "{Tspp.Keterangan} = Tru" << 21 << "kata 'Tru' tidak dikenal";
    QTest::newRow("missing value") << "{Tspp.Keterangan} =" << 20 << "akhir rumus";
    QTest::newRow("missing operand of and") << "{Tspp.Keterangan} and" << 22 << "diharapkan nilai";
    QTest::newRow("two values") << "{Tspp.NIP} \"A1\"" << 12 << "diharapkan and, or";
    QTest::newRow("chained comparison") << "1 < 2 < 3" << 7 << "tidak dapat disambung";
    QTest::newRow("unknown character") << "{Tspp.NIP} == \"A\"" << 13 << "diharapkan nilai";
    QTest::newRow("stray character") << "{Tspp.NIP} = \"A\" & True" << 18 << "tanda '&' tidak dikenal";
    QTest::newRow("unclosed parenthesis") << "({Tspp.Keterangan}" << 19 << "diharapkan ')'";
    // A type mismatch between two sides is reported at the operator, here 19, while a wrong
    // operand of `and` or `not` is reported at the operand itself.
    QTest::newRow("text against boolean")
        << "{Tspp.Keterangan} = \"True\"" << 19 << "benar/salah tidak dapat dibandingkan";
    QTest::newRow("date against text") << "{Tspp.Selesai_Pelatihan} = \"2004-08-06\"" << 26 << "tanggal tidak dapat";
    QTest::newRow("text field is not a date") << "{Tspp.Tanggal_Pelatihan} = Date(2004, 8, 2)" << 26 << "teks tidak";
    QTest::newRow("and over text") << "{Tspp.NIP} and True" << 1 << "and memerlukan nilai benar/salah";
    QTest::newRow("not over text") << "not {Tspp.NIP}" << 5 << "not memerlukan";
    QTest::newRow("formula of text") << "{Tspp.NIP}" << 1 << "harus bernilai True atau False";
    QTest::newRow("no such date") << "{Tspp.Selesai_Pelatihan} = Date(2004, 2, 30)" << 28 << "bukan tanggal yang ada";
    QTest::newRow("date needs whole numbers")
        << "{Tspp.Selesai_Pelatihan} = Date(2004, 2.5, 1)" << 39 << "bilangan bulat";
    QTest::newRow("date needs three parts") << "{Tspp.Selesai_Pelatihan} = Date(2004, 2)" << 40 << "diharapkan ','";
    // Nesting is refused at the first level past the limit, however deep the formula goes on.
    const int deepest = SelectionFormula::maxNesting;
    // Each level is one character, so the first level past the limit stands at maxNesting + 1.
    QTest::newRow("20,000 nested parentheses")
        << QString(20000, QLatin1Char('(')) + "True" + QString(20000, QLatin1Char(')')) << deepest + 1
        << "bersarang terlalu dalam: lebih dari 100 tingkat";
    // Each "not " takes four characters: with a limit of 100, the 101st `not` starts at 4 * 100 +
    // 1 = 401.
    QTest::newRow("20,000 nested not") << QString("not ").repeated(20000) + "True" << 4 * deepest + 1
                                       << "bersarang terlalu dalam";
    // Parentheses and `not` share one count. Fifty "(not " groups use up 100 levels in 250
    // characters, so the next parenthesis, at 251, is the one refused.
    QTest::newRow("nested not inside parentheses")
        << QString("(not ").repeated(deepest / 2) + "(True" + QString(deepest / 2 + 1, QLatin1Char(')'))
        << 5 * (deepest / 2) + 1 << "bersarang terlalu dalam";
}

void TestFormula::failsNamingThePosition() {
    QFETCH(QString, formula);
    QFETCH(int, position);
    QFETCH(QString, problem);
    try {
        SelectionFormula::compile(formula, Schema::tspp());
        // QFAIL returns from the slot, so a formula that compiles by mistake cannot pass
        // unnoticed.
        QFAIL("the formula compiled");
    } catch (const FormulaError& error) {
        QVERIFY2(error.text().contains(problem), qPrintable(error.text()));
        QCOMPARE(error.position(), position);
        // The position is checked twice, as a number for callers and as part of the text the user
        // reads.
        QVERIFY(error.text().startsWith(QStringLiteral("Rumus pemilihan salah pada posisi %1: ").arg(position)));
    }
}

void TestFormula::proofFormulaSelectsExactlyThatNip_data() {
    QTest::addColumn<int>("row");
    const QList<QVariantList> rows = participants();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("NIP [%1]").arg(rows[i][0].toString()))) << i;
}

// Round trip from a NIP to a formula to rows. The NIP must come through as one literal whatever
// quotes or braces it holds, and A1 must not pick a1. Comparing with a single index also fails if
// any extra row is selected.
void TestFormula::proofFormulaSelectsExactlyThatNip() {
    QFETCH(int, row);
    const QList<QVariantList> rows = participants();
    const QString formula = ReportJobs::participantProofFormula(rows[row][0].toString());
    QCOMPARE(selected(SelectionFormula::compile(formula, Schema::tdnp()), rows), QString::number(row));
}

void TestFormula::readsOnlyTheFieldsItNames() {
    const auto formula = SelectionFormula::compile(
        "{Tspp.Keterangan} = True or {Tspp.NIP} = \"1\" or {Tspp.Keterangan} = False", Schema::tspp());
    // Keterangan is named first and twice, yet the list holds it once and after NIP.
    QCOMPARE(formula.fields(), (std::vector<int>{Tspp::NIP, Tspp::Keterangan}));
    QVERIFY(SelectionFormula::compile({}, Schema::tspp()).selectsEverything());
}

QTEST_GUILESS_MAIN(TestFormula)
#include "tst_formula.moc"
