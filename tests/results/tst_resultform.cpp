/*
 * Runs the same checks against frmaddspp and frmeditspp: a data table gives the form's name, and a
 * ResultDialogFixture made afresh for that row opens it. One test goes through the layout from the
 * labelled inputs down to the two buttons and ends by closing the dialog with TUTUP. The others
 * send key presses to follow the Tab cycle and to reach the length limit of the NIP box. Controls
 * are found by object name, so a control renamed in a form has to be renamed here too.
 */
#include "ResultDialogFixture.h"

#include <QLabel>
#include <QToolButton>

// What the two training result dialogs share on screen: their controls, tab orders and opening focus.
class TestResultForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the slot ending in _data first, then runs the test once per row. Column names
    // and types there must match the QFETCH lines.
    void showsTheInputsAndButtons_data();
    void showsTheInputsAndButtons();
    void tabOrderAndOpeningFocus_data();
    void tabOrderAndOpeningFocus();
    void nipTakesAtMostFiveCharacters_data();
    void nipTakesAtMostFiveCharacters();
};

void TestResultForm::showsTheInputsAndButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new") << "frmaddspp"
                         << "TAMBAH SPP";
    QTest::newRow("edit") << "frmeditspp"
                          << "EDIT SPP";
}

void TestResultForm::showsTheInputsAndButtons() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    ResultDialogFixture f;
    QWidget* dialog = f.open<QWidget>(name);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), caption);

    // Texts are compared exactly, so the leading space in " UNIT" and " MATERI" counts.
    const QList<QPair<QString, QString>> labels = {
        {"txtnip", "NIP"},
        {"txtnama", "NAMA"},
        {"txtunit", " UNIT"},
        {"txtmateri", " MATERI"},
        {"txttgl", "TANGGAL PELATIHAN"},
        {"dt1", "SELESAI PELATIHAN"},
        {"cbo1", "KETERANGAN"},
    };
    // Starts below zero so that a first input at y = 0 passes the strict comparison.
    int previousTop = -1;
    for (const auto& [control, text] : labels) {
        auto* input = dialog->findChild<QWidget*>(control);
        QVERIFY2(input, qPrintable(control));
        QVERIFY(input->isVisible());
        QVERIFY(input->isEnabled());
        // One column, in this order, each with its label to the left.
        QVERIFY2(input->y() > previousTop, qPrintable(control));
        previousTop = input->y();
        // A label belongs to its input by buddy, not by name or position. Should two labels share
        // a buddy, the last one listed is the one checked.
        QLabel* label = nullptr;
        for (auto* candidate : dialog->findChildren<QLabel*>()) {
            if (candidate->buddy() == input)
                label = candidate;
        }
        QVERIFY2(label, qPrintable(control));
        QCOMPARE(label->text(), text);
        // right() is the last pixel column inside the label: one at x 10 and 50 wide ends at 59,
        // so an input at 60 passes and one at 59 does not.
        QVERIFY(label->geometry().right() < input->x());
    }
    for (const char* name : {"txtnip", "txtnama", "txtunit", "txtmateri", "txttgl"}) {
        QVERIFY(!ResultDialogFixture::box(dialog, name)->isReadOnly());
        QCOMPARE(ResultDialogFixture::box(dialog, name)->text(), QString());
    }

    QDateEdit* dt1 = ResultDialogFixture::dateBox(dialog);
    // The same date appears in the edit dialog when a found result has no usable completion date.
    QCOMPARE(dt1->date(), QDate(2004, 8, 11));
    QVERIFY(dt1->calendarPopup());
    QCOMPARE(dt1->displayFormat(), QStringLiteral("dd/MM/yyyy"));

    QComboBox* cbo1 = ResultDialogFixture::verdictBox(dialog);
    // An editable box can hold text that is neither verdict; NoInsert keeps such text out of the
    // list when Enter is pressed.
    QVERIFY(cbo1->isEditable());
    QCOMPARE(cbo1->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(cbo1->count(), 2);
    QCOMPARE(cbo1->itemText(0), QStringLiteral("LULUS"));
    QCOMPARE(cbo1->itemText(1), QStringLiteral("TIDAK LULUS"));
    // With an empty Tspp the edit dialog too opens with no verdict.
    QCOMPARE(cbo1->currentText(), QString());

    auto* ok = dialog->findChild<QToolButton*>(QStringLiteral("cmdok"));
    auto* tutup = dialog->findChild<QToolButton*>(QStringLiteral("cmdtutup"));
    QVERIFY(ok && tutup);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(tutup->text(), QStringLiteral("TUTUP"));
    QCOMPARE(ok->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(!ok->icon().isNull() && !tutup->icon().isNull());
    // Side by side under the inputs.
    QCOMPARE(ok->y(), tutup->y());
    QVERIFY(ok->x() < tutup->x());
    QVERIFY(ok->y() > cbo1->geometry().bottom());

    // Pictures are taken only when the variable names a folder. Each is called after its form,
    // such as frmaddspp.png.
    const QString shots = qEnvironmentVariable("DIKLAT_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        dialog->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));

    // TUTUP closes at once, without the question that follows a saved result.
    ResultDialogFixture::click(dialog, "cmdtutup");
    QVERIFY(!f.isOpen(name));
    QVERIFY(f.messages.messages.isEmpty());
}

void TestResultForm::tabOrderAndOpeningFocus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("order");
    // TAMBAH SPP opens in NIP, where the clerk starts; the Tab order goes on from there.
    QTest::newRow("new") << "frmaddspp" << QStringList{"txtnip", "txtmateri", "txtunit", "txttgl",  "cbo1",
                                                       "cmdok",  "cmdtutup",  "dt1",     "txtnama", "txtnip"};
    // Starting from dt1, this is the cycle of the new dialog run backwards.
    QTest::newRow("edit") << "frmeditspp" << QStringList{"dt1",     "cmdtutup",  "cmdok",  "cbo1",    "txttgl",
                                                         "txtunit", "txtmateri", "txtnip", "txtnama", "dt1"};
}

void TestResultForm::tabOrderAndOpeningFocus() {
    QFETCH(QString, name);
    QFETCH(QStringList, order);
    ResultDialogFixture f;
    QVERIFY(f.open<QWidget>(name));
    // The opening focus is the first entry, so ten expected names need nine Tab presses. The last
    // press must land on the first control again, which proves that the cycle closes and holds no
    // further stop.
    QStringList seen{ResultDialogFixture::focused()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << ResultDialogFixture::focused();
    }
    QCOMPARE(seen, order);
}

void TestResultForm::nipTakesAtMostFiveCharacters_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("new") << "frmaddspp";
    QTest::newRow("edit") << "frmeditspp";
}

void TestResultForm::nipTakesAtMostFiveCharacters() {
    QFETCH(QString, name);
    ResultDialogFixture f;
    QWidget* dialog = f.open<QWidget>(name);
    QLineEdit* txtnip = ResultDialogFixture::box(dialog, "txtnip");
    // Keys past the limit are dropped one by one: 1 to 5 stay, 6 and 7 are lost.
    QTest::keyClicks(txtnip, QStringLiteral("1234567"));
    QCOMPARE(txtnip->text(), QStringLiteral("12345"));
    // Longer texts stay free in the other boxes.
    QTest::keyClicks(ResultDialogFixture::box(dialog, "txtnama"), QStringLiteral("Nama yang panjang sekali"));
    QCOMPARE(ResultDialogFixture::box(dialog, "txtnama")->text(), QStringLiteral("Nama yang panjang sekali"));
}

QTEST_MAIN(TestResultForm)
#include "tst_resultform.moc"
