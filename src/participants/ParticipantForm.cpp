/*
 * Creates the controls of a participant dialog as named members and lays them out as one labelled
 * column above two buttons. build() works in three steps: it makes the widgets, lists them as rows
 * in the order they stand, then puts each row on its grid line. The captions decide whether the
 * training date gets a picker and a row.
 */
#include "ParticipantForm.h"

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

namespace {
// NIP and NPP are employee numbers of at most five characters.
constexpr int employeeNumberLength = 5;

// The leading :: reaches the function declared outside this namespace; a plain textBox here would
// find this one, which takes its arguments in another order.
QLineEdit* textBox(QWidget* parent, const char* name, int characterLimit = 0) {
    return ::textBox(QString::fromLatin1(name), parent, characterLimit);
}

QDateEdit* datePicker(QWidget* parent, const char* name) {
    return new DatePicker(
        QString::fromLatin1(name),
        QDate(ParticipantDates::designYear, ParticipantDates::designMonth, ParticipantDates::designDay), parent);
}

QComboBox* comboBox(QWidget* parent, const char* name) {
    return new EditableCombo(QString::fromLatin1(name), parent);
}
} // namespace

ParticipantForm ParticipantForm::build(QWidget* window, const Captions& captions) {
    ParticipantForm form;
    form.txtnip = textBox(window, "txtnip", employeeNumberLength);
    form.txtnpp = textBox(window, "txtnpp", employeeNumberLength);
    form.txtnama = textBox(window, "txtnama");
    form.txttl = textBox(window, "txttl");
    form.dt1 = datePicker(window, "dt1");
    // Without a training date dt2 stays null, which the row list below tests again, so code that
    // uses dt2 must check it first.
    if (captions.trainingDate)
        form.dt2 = datePicker(window, "dt2");
    form.txtalamat = textBox(window, "txtalamat");
    form.txttelp = textBox(window, "txttelp");
    form.txtpend = textBox(window, "txtpend");
    form.cbunit = comboBox(window, "cbunit");
    form.cbmateri = comboBox(window, "cbmateri");
    form.cmdsimpan = new PictureButton(QStringLiteral("cmdsimpan"), QStringLiteral("SIMPAN"), Pictures::save(), window);
    form.cmdtutup = new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), window);

    struct Row {
        const char* labelName;
        QString caption;
        QWidget* control;
    };
    QList<Row> rows = {
        {"lblnip", QStringLiteral("NIP"), form.txtnip},        {"lblnpp", QStringLiteral("NPP"), form.txtnpp},
        {"lblnama", QStringLiteral("NAMA"), form.txtnama},     {"lbltl", QStringLiteral("TEMPAT LAHIR"), form.txttl},
        {"lbldt1", QStringLiteral("TANGGAL LAHIR"), form.dt1},
    };
    if (form.dt2)
        rows.append({"lbldt2", QStringLiteral("TANGGAL PELATIHAN"), form.dt2});
    rows += QList<Row>{
        {"lblalamat", QStringLiteral("ALAMAT"), form.txtalamat}, {"lbltelp", QStringLiteral("TELP"), form.txttelp},
        {"lblpend", QStringLiteral("PENDIDIKAN"), form.txtpend}, {"lblunit", captions.unit, form.cbunit},
        {"lblmateri", QStringLiteral(" MATERI"), form.cbmateri},
    };

    auto* outer = new QVBoxLayout(window);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i].caption, window);
        label->setObjectName(QString::fromLatin1(rows[i].labelName));
        label->setBuddy(rows[i].control);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].control, i, 1);
    }
    // The column scrolls where the screen is too small for it; the buttons stay in sight below it.
    outer->addWidget(new ScrollingPart(grid, window), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(form.cmdsimpan);
    buttons->addWidget(form.cmdtutup);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    for (PictureButton* button : {form.cmdsimpan, form.cmdtutup})
        button->setMinimumSize(80, 60);
    // Returned by value, but the members are plain pointers, so a copy of the form refers to the
    // same widgets.
    return form;
}

// Needs a form from build(), as the pointers of a default one are null. The date pickers are not
// visited, so a missing dt2 does no harm here.
void ParticipantForm::emptyBoxes() const {
    for (QLineEdit* box : {txtnip, txtnpp, txtnama, txttl, txtalamat, txttelp, txtpend})
        box->clear();
    for (QComboBox* combo : {cbunit, cbmateri}) {
        // Index -1 leaves no list entry chosen; clearEditText() then removes text that was typed
        // and matches no entry.
        combo->setCurrentIndex(-1);
        combo->clearEditText();
    }
}
