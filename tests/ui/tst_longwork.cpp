/*
 * Checks the wait cursor and the progress dialog that LongWork gives a lengthy task. The delay
 * passed to its constructor steers the tests: an hour keeps the dialog away, zero brings it up at
 * the first progress() call. The data-driven test feeds one count per row and compares the label,
 * bar and buttons that result. The last test presses the dialog's button and expects progress() to
 * tell the caller to stop.
 */
#include "LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {
// overrideCursor() is null while no override is set, so that is tested before the shape is read.
bool waiting() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}
} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWaitCursorLastsAsLongAsTheWork();
    void shortWorkShowsNoDialog();
    void longWorkShowsItsProgress_data();
    void longWorkShowsItsProgress();
    void batalStopsTheWork();
};

void TestLongWork::theWaitCursorLastsAsLongAsTheWork() {
    QVERIFY(!waiting());
    {
        const WaitCursor outer;
        QVERIFY(waiting());
        {
            // Nested on purpose: when the inner work ends, the cursor must stay, because the outer
            // one is still in force.
            LongWork inner(nullptr, QStringLiteral("Menyimpan..."));
            QVERIFY(waiting());
        }
        QVERIFY(waiting());
    }
    // Stricter than !waiting(): no override cursor of whatever shape may be left behind.
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::shortWorkShowsNoDialog() {
    LongWork work(nullptr, QStringLiteral("Menyimpan..."), true, std::chrono::hours(1));
    for (int page = 1; page <= 100; ++page)
        QVERIFY(work.progress(page, 100));
    QVERIFY(!work.dialog());
}

void TestLongWork::longWorkShowsItsProgress_data() {
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("pages known, cancellable")
        << true << "halaman" << qint64(3) << qint64(40) << "Menyimpan...\n3 dari 40 halaman" << 40 << 3;
    QTest::newRow("pages known, not cancellable")
        << false << "halaman" << qint64(3) << qint64(40) << "Menyimpan...\n3 dari 40 halaman" << 40 << 3;
    // Records, counted as records and grouped the Indonesian way, not in thousandths.
    QTest::newRow("a million records") << true << "data" << qint64(481000) << qint64(1000000)
                                       << "Menyimpan...\n481.000 dari 1.000.000 data" << 1000000 << 481000;
    // These counts do not fit the bar's int range, so it runs to 1000 instead: 3,000,000,000 of
    // 6,000,000,000 gives 500. The label keeps the real numbers.
    QTest::newRow("more than the bar counts") << true << "data" << qint64(3000000000) << qint64(6000000000)
                                              << "Menyimpan...\n3.000.000.000 dari 6.000.000.000 data" << 1000 << 500;
    // A total of 0 means the size is unknown: the label gives only the count, and a maximum of 0
    // turns Qt's bar into a busy indicator.
    QTest::newRow("size unknown, records read")
        << false << "data" << qint64(25000) << qint64(0) << "Menyimpan...\n25.000 data" << 0 << 0;
    QTest::newRow("size unknown") << false << "" << qint64(3) << qint64(0) << "Menyimpan..." << 0 << 0;
}

void TestLongWork::longWorkShowsItsProgress() {
    QFETCH(bool, cancellable);
    QFETCH(QString, unit);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QWidget window;
    window.show();
    LongWork work(&window, QStringLiteral("Menyimpan..."), cancellable, std::chrono::milliseconds(0));
    work.countIn(unit);
    QVERIFY(work.progress(done, total));
    QProgressDialog* dialog = work.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->labelText(), label);
    QCOMPARE(dialog->maximum(), maximum);
    QCOMPARE(dialog->value(), value);
    QStringList buttons;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // isVisibleTo() leaves out a button that exists but is hidden within the dialog.
        if (button->isVisibleTo(dialog))
            buttons << button->text();
    }
    QCOMPARE(buttons, cancellable ? QStringList{QStringLiteral("Batal")} : QStringList{});
}

void TestLongWork::batalStopsTheWork() {
    LongWork work(nullptr, QStringLiteral("Menyimpan..."), true, std::chrono::milliseconds(0));
    QVERIFY(work.progress(1, 10));
    QPushButton* batal = work.dialog()->findChild<QPushButton*>();
    QVERIFY(batal);
    batal->click();
    QVERIFY(work.cancelled());
    // Once cancelled, progress() returns false, which is how the working loop learns that it must
    // end.
    QVERIFY(!work.progress(2, 10));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
