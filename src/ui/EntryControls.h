#pragma once

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QString>

class QLineEdit;

// The date picker of the entry dialogs: a calendar popup, dates shown as dd/MM/yyyy, typed as
// people write them. "17/08/1945", "17-08-1945", "17.08.1945", "17 08 1945" and "17081945" all give
// 17 August 1945: a separator ("/", "-", "." or a blank) steps from the day to the month and from the
// month to the year, unless the section before it was already full and the box stepped on by itself;
// it never takes the focus out of the box. Tab leaves at once, as it leaves any other box, rather
// than walking through day, month and year first (the arrow keys still move between them). F4 and
// Alt+Down open the calendar. Outside the box no part of the date stays marked. It takes every date
// from 1 January 100 to 31 December 9999, as an Access date field does; QDateEdit alone snaps any
// date before 14 September 1752 to that day without a word.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    DatePicker(const QString& objectName, const QDate& designDate, QWidget* parent = nullptr);

    // Opens the calendar under the box, as a click on its arrow does.
    void openCalendar();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stepToNextSection();

    // The box stepped on to the next section by itself after the last key filled a section.
    bool steppedOnItsOwn_ = false;
};

// The number of characters of `text` as the clerk sees them: grapheme clusters, so an emoji, a
// letter with its accent or a flag counts one, however many UTF-16 units or code points it takes.
// (Qt 6.4 counts a flag that follows an emoji as two: a limit may then refuse a little early, and
// still never cuts.)
int visibleCharacters(const QString& text);

// A single-line text box of the entry dialogs. With a `characterLimit`, it holds at most that many
// characters as the clerk sees them (visibleCharacters) and never cuts one in two: a typed or pasted
// text that would go over is refused whole, and a hint at the box says why. A longer text that the
// program shows (a stored value) is shown whole and can be corrected. Without a limit the box takes
// a text of any length.
QLineEdit* textBox(const QString& objectName, QWidget* parent, int characterLimit = 0);

// Lets a box made elsewhere (that of a combo box or an input box) take a text of any length:
// QLineEdit alone cuts every text at 32,767 UTF-16 units, typed, pasted or shown, without a word.
void takeAnyLength(QLineEdit* box);

class MessageService;

// The question every entry dialog asks after it has written its record: "Masih ada data baru?"
// (Yes/No, no icon, titled "Perhatian"). Yes puts the focus into the dialog's key box and keeps it
// open; No closes the dialog.
void offerNextEntry(MessageService& messages, QWidget* dialog, QWidget* keyBox);

// An editable combo box that stores what it shows: typed text is neither added to the list nor
// completed from it ("L" left in the box stays "L", "Keu" stays "Keu"), and has no length limit.
class EditableCombo : public QComboBox {
    Q_OBJECT
public:
    explicit EditableCombo(const QString& objectName, QWidget* parent = nullptr);
};
