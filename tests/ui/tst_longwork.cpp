/*
 * Checks the wait cursor and the progress dialog that accompany slow work. The last constructor
 * argument sets how long work may run before the dialog appears, so an hour or zero milliseconds
 * makes the outcome certain without any sleeping. Progress is reported by calls from the work
 * itself, and their return value tells it whether to go on.
 */
#include "LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {
// The override cursor is null when none is set, so that is tested before its shape.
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

// The inner object must take back only its own cursor: the wait cursor stays after it has gone and
// disappears with the outer one.
void TestLongWork::theWaitCursorLastsAsLongAsTheWork() {
    QVERIFY(!waiting());
    {
        const WaitCursor outer;
        QVERIFY(waiting());
        {
            LongWork inner(nullptr, QStringLiteral("Menyimpan..."));
            QVERIFY(waiting());
        }
        QVERIFY(waiting());
    }
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::shortWorkShowsNoDialog() {
    // A hundred reports take far less than the hour allowed, so not even the last page may bring
    // up the dialog.
    LongWork work(nullptr, QStringLiteral("Menyimpan..."), true, std::chrono::hours(1));
    for (int page = 1; page <= 100; ++page)
        QVERIFY(work.progress(page, 100));
    QVERIFY(!work.dialog());
}

// A total of 0 stands for an unknown size: the label then has no "3 dari ..." line, and a maximum
// of 0 makes QProgressDialog show a busy bar.
void TestLongWork::longWorkShowsItsProgress_data() {
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("label");
    QTest::newRow("pages known, cancellable") << true << 40 << "Menyimpan...\n3 dari 40";
    QTest::newRow("pages known, not cancellable") << false << 40 << "Menyimpan...\n3 dari 40";
    QTest::newRow("size unknown") << false << 0 << "Menyimpan...";
}

void TestLongWork::longWorkShowsItsProgress() {
    QFETCH(bool, cancellable);
    QFETCH(int, total);
    QFETCH(QString, label);
    QWidget window;
    window.show();
    LongWork work(&window, QStringLiteral("Menyimpan..."), cancellable, std::chrono::milliseconds(0));
    // With no delay the first report already creates the dialog.
    QVERIFY(work.progress(3, total));
    QProgressDialog* dialog = work.dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->labelText(), label);
    QCOMPARE(dialog->maximum(), total);
    // With an unknown size the 3 pages reported do not appear as a value.
    QCOMPARE(dialog->value(), total > 0 ? 3 : 0);
    QStringList buttons;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(dialog))
            buttons << button->text();
    }
    QCOMPARE(buttons, cancellable ? QStringList{QStringLiteral("Batal")} : QStringList{});
}

void TestLongWork::batalStopsTheWork() {
    LongWork work(nullptr, QStringLiteral("Menyimpan..."), true, std::chrono::milliseconds(0));
    QVERIFY(work.progress(1, 10));
    // A cancellable dialog has Batal as its only visible button, as the case above checks.
    QPushButton* batal = work.dialog()->findChild<QPushButton*>();
    QVERIFY(batal);
    // The click only marks the work as cancelled; the work learns of it from the false that its
    // next report returns.
    batal->click();
    QVERIFY(work.cancelled());
    QVERIFY(!work.progress(2, 10));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
