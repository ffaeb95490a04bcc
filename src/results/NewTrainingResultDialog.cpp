#include "NewTrainingResultDialog.h"

#include "BoxNamedFailure.h"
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
    chainTabOrder({nameBox_, nipBox_, materialBox_, unitBox_, trainingDateBox_, verdictBox_, okButton_, closeButton_,
                   completionPicker_});
    // The clerk starts with the NIP, whose Enter fills NAMA and the rest: a name typed into NAMA first
    // would be overwritten.
    nipBox_->setFocus();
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
        context_.messages.reportError(toldByBox(error, this));
    }
}

void NewTrainingResultDialog::moveBothToFirst() {
    // On every key: known without waiting for the rest of either table.
    if (!results_.isEmpty())
        results_.moveFirst();
    RecordSource& source = participants();
    if (!source.isEmpty())
        source.moveFirst();
}

bool NewTrainingResultDialog::isRegistered(const QString& nip) {
    return participants().find(Tdnp::NIP, nip);
}

bool NewTrainingResultDialog::hasResult(const QString& nip) {
    return results_.find(Tspp::NIP, nip);
}

void NewTrainingResultDialog::checkAndCopy() {
    // Both checks only inform: OK stores whatever the boxes hold.
    const QString nip = nipBox_->text();
    if (!isRegistered(nip)) {
        context_.messages.inform(QStringLiteral("Anda tidak terdaftar sebagai peserta"));
        nipBox_->setFocus();
        return;
    }
    if (hasResult(nip)) {
        context_.messages.inform(QStringLiteral("Data sudah ada"));
        nipBox_->setFocus();
        return;
    }
    copyParticipant();
    completionPicker_->setFocus();
}

void NewTrainingResultDialog::copyParticipant() {
    const TrainingResult copied = ResultFields::fromParticipant(participants());
    nameBox_->setText(copied.nama);
    unitBox_->setText(copied.unit);
    materialBox_->setText(copied.materi);
    trainingDateBox_->setText(copied.tanggalPelatihan);
}

void NewTrainingResultDialog::confirm() {
    try {
        appendResult();
    } catch (const DataError& error) {
        // Nothing was stored and nothing is left pending; the boxes keep their texts for a second attempt.
        context_.messages.reportError(toldByBox(error, this));
        return;
    }
    offerAnother();
}

void NewTrainingResultDialog::appendResult() {
    // A save whose answer was lost is told later, when the server tells.
    connect(
        &results_, &RecordSource::saveSettled, this, [this](const QString& text) { context_.messages.inform(text); },
        Qt::UniqueConnection);
    results_.append(ResultFields::written(typed(), RecordValues(Schema::tspp())));
}
