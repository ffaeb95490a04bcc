/*
 * Checks how a table model shows the records of a RecordSource and how it follows that source when
 * records are appended, changed and deleted. One test reads the display texts of fixed rows; the
 * other writes through the source and watches the model and its grid through signal spies. A
 * QAbstractItemModelTester is attached in both and fails the test if the model breaks the rules of
 * Qt's item models.
 */
#include "BoundGrid.h"
#include "RecordSource.h"
#include "RecordTableModel.h"
#include "RecordWrites.h"
#include "TestDataFolder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestRecordTableModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsDatesAndVerdictsAsTheClerkReadsThem();
    void followsAppendsChangesAndDeletes();
};

void TestRecordTableModel::showsDatesAndVerdictsAsTheClerkReadsThem() {
    TestDataFolder data;
    // The first two rows differ in the time of day and the verdict; the third holds nulls, which
    // must show as empty text.
    data.insert(QStringLiteral("Tspp"), {{"A1", "Ani", "U", "M", "17/08/2004", "2004-09-01", true},
                                         {"A2", "Budi", "U", "M", "17/08/2004", "2004-09-01 13:30:00", false},
                                         {"A3", QVariant(), "U", "M", QVariant(), QVariant(), QVariant()}});
    RecordSource source(data.source(), Schema::tspp());
    RecordTableModel model(source);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 7);
    QCOMPARE(model.headerData(Tspp::Keterangan, Qt::Horizontal).toString(), QStringLiteral("Keterangan"));
    QCOMPARE(model.cellDisplay(0, Tspp::Tanggal_Pelatihan), QStringLiteral("17/08/2004"));
    QCOMPARE(model.cellDisplay(0, Tspp::Selesai_Pelatihan), QStringLiteral("01/09/2004"));
    // The time appears only where the stored value has one; the row above shows the day alone.
    QCOMPARE(model.cellDisplay(1, Tspp::Selesai_Pelatihan), QStringLiteral("01/09/2004 13:30:00"));
    QCOMPARE(model.cellDisplay(0, Tspp::Keterangan), QStringLiteral("LULUS"));
    QCOMPARE(model.cellDisplay(1, Tspp::Keterangan), QStringLiteral("TIDAK LULUS"));
    // A missing verdict is not a failed one: null stays empty, while false reads TIDAK LULUS.
    QCOMPARE(model.cellDisplay(2, Tspp::Keterangan), QString());
    QCOMPARE(model.cellDisplay(2, Tspp::Nama), QString());
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void TestRecordTableModel::followsAppendsChangesAndDeletes() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}, {"U2", "Dua"}});
    RecordSource source(data.source(), Schema::tunit());
    BoundGrid grid(source);
    auto* model = grid.recordModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy chosen(&grid, &BoundGrid::rowChosen);

    // As a dialog appends through the shared record source: the new record shows and is marked.
    appendRecord(source, {{Tunit::Kode_Unit, QStringLiteral("U3")}, {Tunit::Nama_Unit, QStringLiteral("Tiga")}});
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->cellDisplay(2, Tunit::Nama_Unit), QStringLiteral("Tiga"));
    QCOMPARE(grid.currentIndex().row(), 2);

    // Created after the append, so it counts only what follows. Moving to the first record must
    // not report changed data, which leaves one signal for the edit.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    source.moveFirst();
    changeCurrent(source, {{Tunit::Nama_Unit, QStringLiteral("Pertama")}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model->data(model->index(0, Tunit::Nama_Unit)).toString(), QStringLiteral("Pertama"));

    source.moveNext();
    source.deleteCurrent();
    QCOMPARE(model->rowCount(), 2);
    // U2 was deleted from row 1, so U3 moves up from row 2 to take its place.
    QCOMPARE(model->cellDisplay(1, Tunit::Kode_Unit), QStringLiteral("U3"));
    QVERIFY(!grid.selectionModel()->hasSelection());
    // None of it was the clerk choosing a row.
    QCOMPARE(chosen.size(), 0);
}

QTEST_MAIN(TestRecordTableModel)
#include "tst_recordtablemodel.moc"
