#include "TrainingResultEditDialog.h"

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
    chainTabOrder({dt1_, cmdtutup_, cmdok_, cbo1_, txttgl_, txtunit_, txtmateri_, txtnip_, txtnama_});
    dt1_->setFocus();
    showFirstVerdict();
}

void TrainingResultEditDialog::showFirstVerdict() {
    if (!adodc1_.isEmpty())
        showVerdict(adodc1_.boolean(Tspp::Keterangan));
}

void TrainingResultEditDialog::keyInNip(const QKeyEvent& key) {
    if (!isEnter(key))
        return;
    try {
        lookUp();
    } catch (const DataError& error) {
        context_.messages.reportError(error);
    }
}

void TrainingResultEditDialog::lookUp() {
    if (adodc1_.recordCount() == 0)
        return;
    adodc1_.moveFirst();
    if (!adodc1_.find(Tspp::NIP, txtnip_->text())) {
        foundRow_ = -1;
        context_.messages.inform(QStringLiteral("Data Tidak Ada"));
        txtnip_->setFocus();
        return;
    }
    foundRow_ = adodc1_.currentRow();
    showFound();
}

void TrainingResultEditDialog::showFound() {
    const TrainingResult found = ResultFields::fromResult(adodc1_);
    txtnama_->setText(found.nama);
    txtunit_->setText(found.unit);
    txtmateri_->setText(found.materi);
    txttgl_->setText(found.tanggalPelatihan);
    // A result without a completion date (or with one that is not a date) shows the window's own
    // starting date, never the previous result's.
    dt1_->setDate(found.selesaiPelatihan.isValid() ? found.selesaiPelatihan : designDate());
    shownDate_ = dt1_->date();
    showVerdict(found.lulus);
}

void TrainingResultEditDialog::confirm() {
    if (foundRow_ < 0) {
        // Without a found result there is nothing OK may write into.
        context_.messages.inform(
            QStringLiteral("Cari dulu data yang akan diubah dengan mengetik NIP lalu tekan Enter."));
        txtnip_->setFocus();
        return;
    }
    try {
        storeChange();
    } catch (const DataError& error) {
        // A refused change is dropped, so nothing is overwritten and the next move does not try it
        // again; the boxes keep their texts. A result changed or deleted elsewhere is no longer the one
        // the boxes show (a deleted one's row is now the next result's): OK needs a new lookup.
        adodc1_.cancelUpdate();
        if (error.kind() == DataError::Kind::Conflict)
            foundRow_ = -1;
        context_.messages.reportError(error);
        return;
    }
    // The boxes are emptied next: from now on they show no result, so OK needs a new lookup.
    foundRow_ = -1;
    offerAnother();
}

void TrainingResultEditDialog::storeChange() {
    const TrainingResult result = typed();
    // The record source is the dialog's own, so only the dialog moves it; going to the found row first
    // makes sure the change lands in the found result and no other.
    adodc1_.moveTo(foundRow_);
    ResultFields::write(adodc1_, result,
                        dt1_->date() == shownDate_ ? ResultFields::CompletionDate::Keep
                                                   : ResultFields::CompletionDate::Write);
    adodc1_.update();
}
