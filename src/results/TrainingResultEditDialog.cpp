#include "TrainingResultEditDialog.h"

#include "BoxNamedFailure.h"
#include "DataError.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Schema.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

TrainingResultEditDialog::TrainingResultEditDialog(WindowContext context, QWidget* parent)
    : TrainingResultDialog(context, QStringLiteral("frmeditspp"), QStringLiteral("EDIT SPP"), parent) {
    chainTabOrder({completionPicker_, closeButton_, okButton_, verdictBox_, trainingDateBox_, unitBox_, materialBox_,
                   nipBox_, nameBox_});
    completionPicker_->setFocus();
    showFirstVerdict();
}

void TrainingResultEditDialog::showFirstVerdict() {
    if (!results_.isEmpty())
        showVerdict(results_.boolean(Tspp::Keterangan));
}

void TrainingResultEditDialog::keyInNip(const QKeyEvent& key) {
    if (!isEnter(key))
        return;
    try {
        lookUp();
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
    }
}

void TrainingResultEditDialog::lookUp() {
    if (results_.recordCount() == 0)
        return;
    results_.moveFirst();
    if (!results_.find(Tspp::NIP, nipBox_->text())) {
        found_.reset();
        context_.messages.inform(QStringLiteral("Data Tidak Ada"));
        nipBox_->setFocus();
        return;
    }
    found_ = results_.currentId();
    showFound();
}

void TrainingResultEditDialog::showFound() {
    const TrainingResult found = ResultFields::fromResult(results_);
    nameBox_->setText(found.nama);
    unitBox_->setText(found.unit);
    materialBox_->setText(found.materi);
    trainingDateBox_->setText(found.tanggalPelatihan);
    // A result without a completion date (or with one that is not a date) shows the window's own
    // starting date, never the previous result's.
    completionPicker_->setDate(found.selesaiPelatihan.isValid() ? found.selesaiPelatihan : designDate());
    shownDate_ = completionPicker_->date();
    showVerdict(found.lulus);
}

void TrainingResultEditDialog::confirm() {
    if (foundRow() < 0) {
        // Without a found result there is nothing OK may write into.
        context_.messages.inform(
            QStringLiteral("Cari dulu data yang akan diubah dengan mengetik NIP lalu tekan Enter."));
        nipBox_->setFocus();
        return;
    }
    try {
        storeChange();
    } catch (const DataError& error) {
        // Nothing was written and nothing is left pending; the boxes keep their texts. A result
        // changed or deleted elsewhere is no longer the one the boxes show: OK needs a new lookup.
        if (error.kind() == DataError::Kind::Conflict)
            found_.reset();
        context_.messages.reportError(toldByBox(error, this));
        return;
    }
    // The boxes are emptied next: from now on they show no result, so OK needs a new lookup.
    found_.reset();
    offerAnother();
}

void TrainingResultEditDialog::storeChange() {
    // The change goes to the found result by its identity, and to no other; the dialog's own cursor
    // shows it.
    const RecordId found = *found_;
    results_.moveToRecord(found);
    const auto date = completionPicker_->date() == shownDate_ ? ResultFields::CompletionDate::Keep
                                                              : ResultFields::CompletionDate::Write;
    results_.change(found, ResultFields::written(typed(), results_.currentValues(), date));
}
