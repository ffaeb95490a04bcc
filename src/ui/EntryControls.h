#pragma once

#include <QComboBox>
#include <QDate>
#include <QDateEdit>

// The date picker of the entry dialogs: a calendar popup, dates shown as dd/MM/yyyy, and Tab leaves
// it at once, as it leaves any other box, rather than walking through day, month and year first
// (the arrow keys still move between them).
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    DatePicker(const QString& objectName, const QDate& designDate, QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

class MessageService;

// The question every entry dialog asks after it has written its record: "Masih ada data baru?"
// (Yes/No, no icon, titled "Perhatian"). Yes puts the focus into the dialog's key box and keeps it
// open; No closes the dialog.
void offerNextEntry(MessageService& messages, QWidget* dialog, QWidget* keyBox);

// An editable combo box that stores what it shows: typed text is neither added to the list nor
// completed from it ("L" left in the box stays "L", "Keu" stays "Keu").
class EditableCombo : public QComboBox {
    Q_OBJECT
public:
    explicit EditableCombo(const QString& objectName, QWidget* parent = nullptr);
};
