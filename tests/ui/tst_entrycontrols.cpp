/*
 * Drives the entry boxes and date pickers of the dialogs with keys, pastes, input method commits
 * and set values, then checks what they hold. A slot whose name ends in _data fills a table of
 * rows, and the slot of the same name without it runs once for each row, fetching the columns by
 * name. Focus, clipboard, tooltip and popup belong to the whole application, so tests put these
 * into a known state or wait for them before they compare.
 */
#include "EntryControls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString grinning = QStringLiteral("\U0001F600");                               // two UTF-16 units
const QString flag = QStringLiteral("\U0001F1EE\U0001F1E9");                         // two code points
// Three emoji of two UTF-16 units and two joiners of one make eight units, which still count as
// one character against a limit.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // five code points
const QString accented = QStringLiteral("e\u0301");                                  // a letter and its accent

// How a text reaches the box.
enum class Way { Keys, Paste, InputMethod, Shown };
} // namespace
// Lets a Way travel through the test table as a QVariant. It has to stand outside the namespace
// and before the first addColumn<Way>.
Q_DECLARE_METATYPE(Way)

// The boxes and date pickers of the entry dialogs: limits count what the clerk sees and never cut.
class TestEntryControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the slots by name, so renaming one without its _data partner leaves the test
    // without rows.
    void limitsCountWhatTheClerkSees_data();
    void limitsCountWhatTheClerkSees();
    void aLongerShownValueCanBeCorrected();
    void boxesWithoutALimitTakeAnyLength_data();
    void boxesWithoutALimitTakeAnyLength();
    void datePickersTakeEveryAccessDate_data();
    void datePickersTakeEveryAccessDate();
    void datesTypedAsPeopleWriteThem_data();
    void datesTypedAsPeopleWriteThem();
    void theCalendarOpensFromTheKeyboard_data();
    void theCalendarOpensFromTheKeyboard();
};

void TestEntryControls::limitsCountWhatTheClerkSees_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<QStringList>("pieces"); // each one key, paste, commit or text shown, in turn
    QTest::addColumn<QString>("held");
    // Whether the tooltip that names the limit must be visible after the last piece.
    QTest::addColumn<bool>("hinted");
    // Splitting at an empty separator gives each digit on its own, plus an empty text at both ends
    // that SkipEmptyParts drops. Of the seven keys, 6 and 7 are refused.
    QTest::newRow("digits stop at five") << Way::Keys << QString("1234567").split(QString(), Qt::SkipEmptyParts)
                                         << "12345" << true;
    QTest::newRow("five emoji, each one character")
        << Way::Keys << QStringList(5, grinning) << grinning.repeated(5) << false;
    QTest::newRow("a sixth emoji is refused whole")
        << Way::Keys << QStringList(6, grinning) << grinning.repeated(5) << true;
    // The first five pieces are 8 + 1 + 4 + 4 + 8 = 25 units but five characters, so only the last
    // emoji is refused.
    QTest::newRow("flags and families are one character each")
        << Way::Keys << QStringList{family, "1", flag, flag, family, grinning} << family + "1" + flag + flag + family
        << true;
    // The accent comes when the box already holds five characters. It must be let in, because it
    // joins the e and the count stays five.
    QTest::newRow("an accent joins its letter")
        << Way::Keys << QStringList{"1", "2", "3", "4", "e", "\u0301"} << "1234" + accented << false;
    // The second commit would make 3 + 3 = 6 characters, so none of it is taken, though two emoji
    // would still fit.
    QTest::newRow("emoji from an input method")
        << Way::InputMethod << QStringList{grinning.repeated(3), grinning.repeated(3)} << grinning.repeated(3) << true;
    QTest::newRow("a paste that fits") << Way::Paste << QStringList{"AB" + grinning + "CD"} << "AB" + grinning + "CD"
                                       << false;
    // 4 + 2 = 6 characters: the 5 alone would fit, but a paste goes in whole or not at all.
    QTest::newRow("a paste too long is refused whole, not cut")
        << Way::Paste << QStringList{"1234", "5" + grinning} << "1234" << true;
    QTest::newRow("a stored value is shown whole") << Way::Shown << QStringList{"P000123"} << "P000123" << false;
}

void TestEntryControls::limitsCountWhatTheClerkSees() {
    QFETCH(Way, way);
    QFETCH(QStringList, pieces);
    QFETCH(QString, held);
    QFETCH(bool, hinted);
    QWidget window;
    // The limit of 5 is also written into the rows and the tooltip's text, so they change
    // together.
    QLineEdit* box = textBox(QStringLiteral("txtnip"), &window, 5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    // The tooltip is shared by all rows, and one left from the row before would pass for a hint of
    // this one. It may take a moment to go, hence the wait.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    for (const QString& piece : pieces) {
        switch (way) {
        case Way::Keys:
            // The box inserts the event's text, not its key code, so a whole emoji can arrive as
            // one key press.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, piece, Qt::NoModifier);
            break;
        case Way::Paste:
            QGuiApplication::clipboard()->setText(piece);
            box->paste();
            break;
        case Way::InputMethod: {
            QInputMethodEvent commit;
            commit.setCommitString(piece);
            QApplication::sendEvent(box, &commit);
            break;
        }
        case Way::Shown:
            box->setText(piece);
            break;
        }
    }
    QCOMPARE(box->text(), held);
    // Lets queued events run first, so that the single check below sees the tooltip's settled
    // state.
    QCoreApplication::processEvents();
    QCOMPARE(QToolTip::isVisible(), hinted);
    if (hinted)
        QCOMPARE(QToolTip::text(), QStringLiteral("Isian ini paling banyak 5 karakter."));
}

void TestEntryControls::aLongerShownValueCanBeCorrected() {
    QWidget window;
    QLineEdit* box = textBox(QStringLiteral("txtnpp"), &window, 5);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->setText(QStringLiteral("P000123"));
    // It takes nothing more, typed or pasted, and says why.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_9);
    QCOMPARE(box->text(), QStringLiteral("P000123"));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Isian ini paling banyak 5 karakter."));
    QGuiApplication::clipboard()->setText(QStringLiteral("4"));
    box->paste();
    QCOMPARE(box->text(), QStringLiteral("P000123"));
    // A character typed over another, and deleting, stay possible; a shorter text takes no more either.
    box->setSelection(1, 1);
    // The 9 replaces the selected 0, so the text has seven characters before and after: over the
    // limit, but not growing.
    QTest::keyClick(box, Qt::Key_9);
    QCOMPARE(box->text(), QStringLiteral("P900123"));
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("P90012"));
    // Six characters are left, still over five, so the 7 is refused.
    QTest::keyClick(box, Qt::Key_7);
    QCOMPARE(box->text(), QStringLiteral("P90012"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("P90"));
    // Back within the limit, it holds again.
    QTest::keyClicks(box, QStringLiteral("987"));
    // From three characters, 9 and 8 fill the box to five and the 7 is refused.
    QCOMPARE(box->text(), QStringLiteral("P9098"));
    // Another stored value is shown whole again.
    box->setText(QStringLiteral("P0000001"));
    QCOMPARE(box->text(), QStringLiteral("P0000001"));
}

void TestEntryControls::boxesWithoutALimitTakeAnyLength_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("pasted") << Way::Paste;
    QTest::newRow("shown") << Way::Shown;
}

void TestEntryControls::boxesWithoutALimitTakeAnyLength() {
    QFETCH(Way, way);
    // Longer than QLineEdit's own limit of 32,767, and with a character of two units at that very place.
    const QString text = QString(32766, QLatin1Char('a')) + grinning + QString(8000, QLatin1Char('b'));
    QWidget window;
    QLineEdit* plain = textBox(QStringLiteral("txtnama"), &window);
    // Declared after its parent window, so it is destroyed first and leaves the window's children.
    // In the other order the window would delete an object on the stack.
    EditableCombo combo(QStringLiteral("cbunit"), &window);
    window.show();
    for (QLineEdit* box : {plain, combo.lineEdit()}) {
        box->setFocus();
        if (way == Way::Paste) {
            QGuiApplication::clipboard()->setText(text);
            box->paste();
        } else {
            // Every way other than Paste ends here, so a row with Way::Keys would be tested as a
            // shown text.
            box->setText(text);
        }
        // 32766 + 2 + 8000 = 40768 units. A cut at 32,767 would also split the emoji in two.
        QCOMPARE(box->text().size(), text.size());
        QCOMPARE(box->text(), text);
    }
}

void TestEntryControls::datePickersTakeEveryAccessDate_data() {
    QTest::addColumn<QDate>("date");
    // One day before the earliest date that a QDateTimeEdit takes by default.
    QTest::newRow("before 14 September 1752") << QDate(1752, 9, 13);
    QTest::newRow("a date of birth in 1700") << QDate(1700, 1, 1);
    QTest::newRow("the first Access date") << QDate(100, 1, 1);
    QTest::newRow("the last Access date") << QDate(9999, 12, 31);
}

void TestEntryControls::datePickersTakeEveryAccessDate() {
    QFETCH(QDate, date);
    DatePicker picker(QStringLiteral("dt1"), QDate(2004, 8, 1));
    QCOMPARE(picker.date(), QDate(2004, 8, 1));
    picker.setDate(date);
    // A QDateTimeEdit moves a date outside its range to the nearest end, so an equal date proves
    // that the range reaches this far.
    QCOMPARE(picker.date(), date);
    // Typed, section by section, as the clerk does.
    picker.show();
    picker.setFocus();
    picker.setDate(QDate(2004, 8, 1));
    picker.setSelectedSection(QDateTimeEdit::YearSection);
    // The year is padded to four digits, so the year 100 is typed as 0100.
    QTest::keyClicks(&picker, date.toString(QStringLiteral("yyyy")));
    QCOMPARE(picker.date().year(), date.year());
}

void TestEntryControls::datesTypedAsPeopleWriteThem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    const QDate independence(1945, 8, 17);
    for (const char* form : {"17/08/1945", "17-08-1945", "17.08.1945", "17 08 1945", "17081945"})
        QTest::newRow(form) << QString::fromLatin1(form) << independence;
    QTest::newRow("one-digit day and month") << "1/8/1945" << QDate(1945, 8, 1);
    QTest::newRow("one-digit day, two-digit month") << "1-08-1945" << QDate(1945, 8, 1);
    QTest::newRow("a day of two digits, one-digit month") << "17.8.1945" << independence;
    QTest::newRow("blanks after the year change nothing") << "17/08/1945 /" << independence;
    QTest::newRow("letters change nothing") << "17/08/1945x" << independence;
    // What is not typed stays as the picker had it: 5 in a picker at 1 August 2004 gives 5 August
    // 2004. This row and the next depend on that starting date in the test.
    QTest::newRow("a day alone") << "5" << QDate(2004, 8, 5);
    QTest::newRow("a day and a month") << "5/3" << QDate(2004, 3, 5);
}

// A box before and after the picker: whatever is typed into the picker stays in it.
void TestEntryControls::datesTypedAsPeopleWriteThem() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QWidget window;
    QVBoxLayout layout(&window);
    // Tab follows the order in which the window's children are made, not the layout, so the three
    // are made in the order the focus must visit them.
    QLineEdit* before = textBox(QStringLiteral("txttl"), &window);
    DatePicker dt1(QStringLiteral("dt1"), QDate(2004, 8, 1), &window);
    DatePicker* picker = &dt1;
    QLineEdit* after = textBox(QStringLiteral("txtalamat"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{before, picker, after})
        layout.addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picker);
    QTest::keyClicks(picker, typed);
    QCOMPARE(QApplication::focusWidget(), picker);
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    // Compared only after Tab has left the picker, so the rows say nothing about its date while
    // typing is unfinished.
    QCOMPARE(picker->date(), date);
    QCOMPARE(before->text(), QString());
    QCOMPARE(after->text(), QString());
    QVERIFY(!picker->findChild<QLineEdit*>()->hasSelectedText());
}

void TestEntryControls::theCalendarOpensFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers();
    // A row's value must have exactly the column's type, so the single flag is turned into
    // KeyboardModifiers.
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestEntryControls::theCalendarOpensFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QWidget window;
    DatePicker dt1(QStringLiteral("dt1"), QDate(2004, 8, 1), &window);
    DatePicker* picker = &dt1;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    picker->setFocus();
    // A day on and Enter picks it; opened again, Escape closes it with nothing changed.
    for (const bool pick : {true, false}) {
        QTest::keyClick(picker, Qt::Key(key), modifiers);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* calendar = QApplication::activePopupWidget()->findChild<QCalendarWidget*>();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), picker->date());
        if (pick)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // The keys go to whatever has the focus, which is inside the popup while the calendar is
        // open.
        QTest::keyClick(QApplication::focusWidget(), pick ? Qt::Key_Return : Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The same date holds for both passes: the first moves from 1 to 2 August, the second
        // starts at 2 August and leaves it. The order true, false therefore matters.
        QCOMPARE(picker->date(), QDate(2004, 8, 2));
        QTRY_COMPARE(QApplication::focusWidget(), picker);
    }
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestEntryControls)
#include "tst_entrycontrols.moc"
