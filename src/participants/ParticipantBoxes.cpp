/*
 * Builds a dialog's column of labelled controls from the field table and carries values between
 * them and a record. build() fills the column once; the other methods walk it and tell the kinds
 * of control apart by qobject_cast. An edit runs show(), then shownDates(), then written() with
 * those dates, while a new entry needs only written() before emptyBoxes(). The boxes hold bare
 * pointers to widgets of the window, so they must not be used once it is gone.
 */
#include "ParticipantBoxes.h"

#include "EntryControls.h"
#include "PictureButton.h"
#include "ScrollingPart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The nullptr is reached only by a value outside the three kinds. A new kind needs a case here and
// its own branch in show() and written(), whose casts pass over a widget they do not know.
QWidget* makeControl(QWidget* window, const ParticipantFields::Field& field) {
    const QString name = QString::fromLatin1(field.dialogControl);
    switch (field.control) {
    case ParticipantFields::Control::TextBox:
        return textBox(name, window, field.characterLimit);
    case ParticipantFields::Control::DatePicker:
        return new DatePicker(name, ParticipantDates::designDate(), window);
    case ParticipantFields::Control::ComboBox:
        return new EditableCombo(name, window);
    }
    return nullptr;
}
} // namespace

ParticipantBoxes ParticipantBoxes::build(QWidget* window, Dialog dialog) {
    ParticipantBoxes boxes;
    boxes.dialog_ = dialog;
    auto* outer = new QVBoxLayout(window);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    for (const ParticipantFields::Field& field : ParticipantFields::all()) {
        if (dialog == Dialog::Edit && !field.inEditDialog)
            continue;
        QWidget* control = makeControl(window, field);
        auto* label = new QLabel(dialog == Dialog::Edit ? field.editCaption : field.caption, window);
        label->setObjectName(QString::fromLatin1(field.dialogLabel));
        label->setBuddy(control);
        const int line = static_cast<int>(boxes.column_.size());
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line, 1);
        // The row keeps the address of the table's entry, so the table must outlive the boxes.
        boxes.column_.push_back({&field, control});
    }
    boxes.save_ = new PictureButton(QStringLiteral("cmdsimpan"), QStringLiteral("SIMPAN"), Pictures::save(), window);
    boxes.close_ = new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), window);
    // The column scrolls where the screen is too small for it; the buttons stay in sight below it.
    outer->addWidget(new ScrollingPart(grid, window), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(boxes.save_);
    buttons->addWidget(boxes.close_);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    for (PictureButton* button : {boxes.save_, boxes.close_})
        button->setMinimumSize(80, 60);
    return boxes;
}

QWidget* ParticipantBoxes::control(int field) const {
    for (const Row& row : column_) {
        if (row.field->field == field)
            return row.control;
    }
    return nullptr;
}

QList<QWidget*> ParticipantBoxes::tabOrder() const {
    const bool edit = dialog_ == Dialog::Edit;
    std::vector<std::pair<int, QWidget*>> places;
    for (const Row& row : column_)
        places.emplace_back(edit ? row.field->editTab : row.field->newTab, row.control);
    const int save = edit ? ParticipantFields::saveTabInEdit : ParticipantFields::saveTabInNew;
    places.emplace_back(save, save_);
    places.emplace_back(save + 1, close_);
    // Equal tab numbers keep the order of the column because the sort is stable. Controls A, B and
    // C numbered 2, 0 and 1 come out as B, C, A.
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> order;
    for (const auto& place : places)
        order << place.second;
    return order;
}

QList<QWidget*> ParticipantBoxes::controlsBelow(int field) const {
    QList<QWidget*> below;
    bool passed = false;
    for (const Row& row : column_) {
        if (passed)
            below << row.control;
        // Set after the test, so the control of `field` itself is left out. For the last row, or a
        // field with no row, the list is empty and EnterChain::chain() then links nothing.
        passed = passed || row.field->field == field;
    }
    return below;
}

// Null both when the dialog lacks the field and when its control is of another kind, so a caller
// that dereferences the result must name a field with a text box.
QLineEdit* ParticipantBoxes::textBox(int field) const {
    return qobject_cast<QLineEdit*>(control(field));
}

QDateEdit* ParticipantBoxes::datePicker(int field) const {
    return qobject_cast<QDateEdit*>(control(field));
}

QComboBox* ParticipantBoxes::comboBox(int field) const {
    return qobject_cast<QComboBox*>(control(field));
}

void ParticipantBoxes::emptyBoxes() const {
    for (const Row& row : column_) {
        if (auto* box = qobject_cast<QLineEdit*>(row.control)) {
            box->clear();
        } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
            combo->setCurrentIndex(-1);
            combo->clearEditText();
        }
    }
}

void ParticipantBoxes::show(const RecordValues& values, const QDate& noDate) const {
    for (const Row& row : column_) {
        const int field = row.field->field;
        if (auto* box = qobject_cast<QLineEdit*>(row.control)) {
            box->setText(values.text(field));
        } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
            combo->setEditText(values.text(field));
        } else if (auto* picker = qobject_cast<QDateEdit*>(row.control)) {
            const QDate date = values.date(field);
            picker->setDate(date.isValid() ? date : noDate);
        }
    }
}

QHash<int, QDate> ParticipantBoxes::shownDates() const {
    QHash<int, QDate> dates;
    for (const Row& row : column_) {
        if (auto* picker = qobject_cast<QDateEdit*>(row.control))
            dates.insert(row.field->field, picker->date());
    }
    return dates;
}

// Fields without a control come through as `base` holds them. Suppose a stored date is empty and
// show() put 1 August 2004 in the picker: shownDates() notes that day, and while the picker shows
// it the field is not set. Picking 2 August sets it. Without `untouched`, as for a new record, the
// date of each picker is written.
RecordValues ParticipantBoxes::written(RecordValues base, const QHash<int, QDate>& untouched) const {
    for (const Row& row : column_) {
        const int field = row.field->field;
        if (auto* box = qobject_cast<QLineEdit*>(row.control)) {
            base.setText(field, box->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
            base.setText(field, combo->currentText());
        } else if (auto* picker = qobject_cast<QDateEdit*>(row.control)) {
            // An untouched picker leaves the date as stored: empty stays empty, a time of day stays.
            if (!untouched.contains(field) || untouched.value(field) != picker->date())
                base.setDate(field, picker->date());
        }
    }
    return base;
}
