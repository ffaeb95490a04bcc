#include "EntryControls.h"

#include "MessageService.h"

DatePicker::DatePicker(const QString& objectName, const QDate& designDate, QWidget* parent)
    : QDateEdit(designDate, parent) {
    setObjectName(objectName);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
}

bool DatePicker::focusNextPrevChild(bool next) {
    // Passing over QDateTimeEdit, which would step through the sections, is the point.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

EditableCombo::EditableCombo(const QString& objectName, QWidget* parent) : QComboBox(parent) {
    setObjectName(objectName);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setDuplicatesEnabled(true);
}

void offerNextEntry(MessageService& messages, QWidget* dialog, QWidget* keyBox) {
    if (messages.ask(QStringLiteral("Masih ada data baru?"), QStringLiteral("Perhatian")))
        keyBox->setFocus();
    else
        dialog->close();
}
