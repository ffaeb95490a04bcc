#pragma once

#include "ParticipantFields.h"
#include "RecordValues.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <vector>

class PictureButton;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// The boxes a participant dialog shows, built from the table of ParticipantFields: one column with
// a label to the left of each, and the SIMPAN and TUTUP buttons side by side below them. What the
// boxes hold goes into a record and comes from one the same way, field by field of that table.
class ParticipantBoxes {
public:
    enum class Dialog { New, Edit };
    struct Row {
        const ParticipantFields::Field* field;
        QWidget* control;
    };

    // Builds the controls into `window` and lays them out.
    static ParticipantBoxes build(QWidget* window, Dialog dialog);

    // The controls top to bottom, as they stand.
    const std::vector<Row>& column() const { return column_; }
    // The controls and the two buttons in the order Tab visits them in this dialog.
    QList<QWidget*> tabOrder() const;
    // The controls below that of `field`, top to bottom.
    QList<QWidget*> controlsBelow(int field) const;
    // The dialog's control of a field of Tdnp, or nullptr when it has none.
    QWidget* control(int field) const;
    QLineEdit* textBox(int field) const;
    QDateEdit* datePicker(int field) const;
    QComboBox* comboBox(int field) const;
    PictureButton* saveButton() const { return save_; }
    PictureButton* closeButton() const { return close_; }

    // Every text box and the text of every combo box become empty; dates and lists stay.
    void emptyBoxes() const;
    // Every control shows its field of `values`, a text as stored; a date picker the date, or
    // `noDate` when the field holds none.
    void show(const RecordValues& values, const QDate& noDate) const;
    // The dates the pickers show now, to tell later which ones the clerk changed.
    QHash<int, QDate> shownDates() const;
    // `base` with every field that has a control set from it, each text exactly as it stands. A
    // picker that still shows its date in `untouched` leaves its field as `base` holds it.
    RecordValues written(RecordValues base, const QHash<int, QDate>& untouched = {}) const;

private:
    Dialog dialog_ = Dialog::New;
    std::vector<Row> column_;
    PictureButton* save_ = nullptr;
    PictureButton* close_ = nullptr;
};

// The date the pickers show until someone picks another: 1 August 2004.
namespace ParticipantDates {
inline constexpr int designYear = 2004;
inline constexpr int designMonth = 8;
inline constexpr int designDay = 1;
inline QDate designDate() {
    return {designYear, designMonth, designDay};
}
} // namespace ParticipantDates
