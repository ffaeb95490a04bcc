#include "NewTrainingResultDialog.h"

#include "DataError.h"
#include "DataSession.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Schema.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

NewTrainingResultDialog::NewTrainingResultDialog(WindowContext context, QWidget* parent)
    : TrainingResultDialog(context, QStringLiteral("frmaddspp"), QStringLiteral("TAMBAH SPP"), parent) {
    chainTabOrder({txtnama_, txtnip_, txtmateri_, txtunit_, txttgl_, cbo1_, cmdok_, cmdtutup_, dt1_});
    // The clerk starts with the NIP, whose Enter fills NAMA and the rest: a name typed into NAMA first
    // would be overwritten.
    txtnip_->setFocus();
}

RecordSource& NewTrainingResultDialog::participants() {
    return context_.data.shared(SharedSource::Participants);
}

void NewTrainingResultDialog::keyInNip(const QKeyEvent& key) {
    try {
        moveBothToFirst();
        if (isEnter(key))
            checkAndCopy();
    } catch (const DataError& error) {
        context_.messages.reportError(error);
    }
}

void NewTrainingResultDialog::moveBothToFirst() {
    // On every key: known without waiting for the rest of either table.
    if (!adodc1_.isEmpty())
        adodc1_.moveFirst();
    RecordSource& source = participants();
    if (!source.isEmpty())
        source.moveFirst();
}

bool NewTrainingResultDialog::isRegistered(const QString& nip) {
    return participants().find(Tdnp::NIP, nip);
}

bool NewTrainingResultDialog::hasResult(const QString& nip) {
    return adodc1_.find(Tspp::NIP, nip);
}

void NewTrainingResultDialog::checkAndCopy() {
    // Both checks only inform: OK stores whatever the boxes hold.
    const QString nip = txtnip_->text();
    if (!isRegistered(nip)) {
        context_.messages.inform(QStringLiteral("Anda tidak terdaftar sebagai peserta"));
        txtnip_->setFocus();
        return;
    }
    if (hasResult(nip)) {
        context_.messages.inform(QStringLiteral("Data sudah ada"));
        txtnip_->setFocus();
        return;
    }
    copyParticipant();
    dt1_->setFocus();
}

void NewTrainingResultDialog::copyParticipant() {
    const TrainingResult copied = ResultFields::fromParticipant(participants());
    txtnama_->setText(copied.nama);
    txtunit_->setText(copied.unit);
    txtmateri_->setText(copied.materi);
    txttgl_->setText(copied.tanggalPelatihan);
}

void NewTrainingResultDialog::confirm() {
    try {
        appendResult();
    } catch (const DataError& error) {
        // The refused record is dropped so that the next move does not try it again; the boxes keep
        // their texts for a second attempt.
        adodc1_.cancelUpdate();
        context_.messages.reportError(error);
        return;
    }
    offerAnother();
}

void NewTrainingResultDialog::appendResult() {
    const TrainingResult result = typed();
    adodc1_.addNew();
    ResultFields::write(adodc1_, result);
    adodc1_.update();
}
