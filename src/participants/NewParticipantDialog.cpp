#include "NewParticipantDialog.h"

#include "BoxNamedFailure.h"
#include "DataError.h"
#include "DataSession.h"
#include "EnterChain.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "ReportJobs.h"
#include "Schema.h"
#include "Settings.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// The names that field 1 of every record gives, in the order the record source delivers them.
QStringList namesOf(RecordSource& source) {
    QStringList names;
    if (source.recordCount() > 0)
        source.moveFirst();
    while (!source.eof()) {
        names << source.text(1);
        source.moveNext();
    }
    return names;
}
} // namespace

NewParticipantDialog::NewParticipantDialog(WindowContext context, const ReportComponentFactory& reports,
                                           QWidget* parent)
    : DiklatWindow(QStringLiteral("frmbarudnp"), QStringLiteral("INPUT BARU"), 6600, 6700, parent), context_(context),
      boxes_(ParticipantBoxes::build(this, ParticipantBoxes::Dialog::New)),
      units_(context.data.source(), Schema::tunit(), this), materials_(context.data.source(), Schema::tmateri(), this) {
    units_.setObjectName(QStringLiteral("Adodc1"));
    materials_.setObjectName(QStringLiteral("Adodc2"));
    try {
        proof_ = reports(context.settings.dataFile(QLatin1String(ReportJobs::proofFile)));
    } catch (const ReportError& error) {
        // Registering participants does not wait for the printer: the failure is told with each proof.
        proofFailure_ = error.text();
    }
    if (!proof_ && proofFailure_.isEmpty())
        proofFailure_ = QStringLiteral("Komponen laporan untuk bukti peserta tidak tersedia.");

    setUpKeys();
    connect(boxes_.saveButton(), &PictureButton::clicked, this, &NewParticipantDialog::save);
    connect(boxes_.closeButton(), &PictureButton::clicked, this, &NewParticipantDialog::close);
    closeOnEscape(boxes_.closeButton());
    fillLists();
    boxes_.control(Tdnp::NIP)->setFocus();
}

NewParticipantDialog::~NewParticipantDialog() = default;

void NewParticipantDialog::setUpKeys() {
    const QList<QWidget*> tabOrder = boxes_.tabOrder();
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Enter in the NIP box checks it; in every other box it walks down the column as the boxes stand,
    // the pickers and the combo boxes included, and ends on SIMPAN, where Enter presses it.
    keys_ = new EnterChain(this);
    keys_->onEnter(boxes_.control(Tdnp::NIP), [this] { checkNip(); });
    keys_->chain(boxes_.controlsBelow(Tdnp::NIP), boxes_.saveButton());
}

void NewParticipantDialog::fillLists() {
    for (QComboBox* combo : {boxes_.comboBox(Tdnp::unit), boxes_.comboBox(Tdnp::Materi)})
        combo->clear();
    const QStringList units = namesOf(units_);
    const QStringList materials = namesOf(materials_);
    boxes_.comboBox(Tdnp::unit)->addItems(units);
    boxes_.comboBox(Tdnp::Materi)->addItems(materials);
    // Adding to an empty list would show its first entry; the boxes open empty.
    boxes_.emptyBoxes();
}

void NewParticipantDialog::checkNip() {
    QLineEdit* nip = boxes_.textBox(Tdnp::NIP);
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        // Known without waiting for the rest of the table, which the find asks the engine for.
        if (!participants.isEmpty())
            participants.moveFirst();
        if (!participants.find(Tdnp::NIP, nip->text())) {
            boxes_.control(Tdnp::NPP)->setFocus();
            return;
        }
        // Only a notice: the participant found stays current, so the browse window shows it.
        context_.messages.inform(QStringLiteral("Data Sudah ada"), MessageIcon::Information);
        nip->setFocus();
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
    }
}

void NewParticipantDialog::save() {
    if (!storeParticipant())
        return;
    printProof(boxes_.textBox(Tdnp::NIP)->text());
    // The participant is stored even when its proof failed, so the boxes are emptied all the same:
    // leaving them filled would invite a second SIMPAN and a second record.
    boxes_.emptyBoxes();
    askForNext();
}

bool NewParticipantDialog::storeParticipant() {
    try {
        // One whole record: stored, or refused with nothing left behind; the boxes keep their texts
        // for a second try. A save whose answer was lost is told later, when the server tells.
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        connect(&participants, &RecordSource::saveSettled, this, &NewParticipantDialog::tellSettled,
                Qt::UniqueConnection);
        participants.append(boxes_.written(RecordValues(Schema::tdnp())));
        return true;
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
        return false;
    }
}

void NewParticipantDialog::tellSettled(const QString& text) {
    context_.messages.inform(text, MessageIcon::Information);
}

void NewParticipantDialog::printProof(const QString& nip) {
    if (!proof_) {
        context_.messages.reportError(proofFailure_);
        return;
    }
    try {
        ReportJobs::runParticipantProof(*proof_, nip);
    } catch (const ReportError& error) {
        context_.messages.reportError(error.text());
    }
}

void NewParticipantDialog::askForNext() {
    offerNextEntry(context_.messages, this, boxes_.control(Tdnp::NIP));
}
