#include "ParticipantEditDialog.h"

#include "BoxNamedFailure.h"
#include "DataError.h"
#include "DataSession.h"
#include "EnterChain.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "RecordSource.h"
#include "Schema.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
const QString lookUpFirst = QStringLiteral("Ketikan NIP lalu tekan Enter untuk mencari data peserta yang akan diubah, "
                                           "baru kemudian tekan SIMPAN.");
} // namespace

ParticipantEditDialog::ParticipantEditDialog(WindowContext context, QWidget* parent)
    : DiklatWindow(QStringLiteral("frmeditdnp"), QStringLiteral("EDIT DATA"), 6600, 6200, parent), context_(context),
      boxes_(ParticipantBoxes::build(this, ParticipantBoxes::Dialog::Edit)) {
    boxes_.comboBox(Tdnp::unit)->setEditText(QStringLiteral("Combo1"));
    boxes_.comboBox(Tdnp::Materi)->setEditText(QStringLiteral("Combo2"));
    setUpKeys();
    connect(boxes_.saveButton(), &PictureButton::clicked, this, &ParticipantEditDialog::save);
    connect(boxes_.closeButton(), &PictureButton::clicked, this, &ParticipantEditDialog::close);
    closeOnEscape(boxes_.closeButton());
    boxes_.saveButton()->setFocus();
}

ParticipantEditDialog::~ParticipantEditDialog() = default;

void ParticipantEditDialog::setUpKeys() {
    const QList<QWidget*> tabOrder = boxes_.tabOrder();
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // After the lookup the clerk goes down the boxes as in the new participant dialog; Enter in the
    // last one reaches SIMPAN.
    keys_ = new EnterChain(this);
    keys_->onEnter(boxes_.control(Tdnp::NIP), [this] { lookUp(); });
    keys_->chain(boxes_.controlsBelow(Tdnp::NIP), boxes_.saveButton());
}

void ParticipantEditDialog::lookUp() {
    QLineEdit* nip = boxes_.textBox(Tdnp::NIP);
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        shown_.reset();
        // Known without waiting for the rest of the table, which the find asks the engine for.
        if (participants.isEmpty())
            return;
        participants.moveFirst();
        if (!participants.find(Tdnp::NIP, nip->text())) {
            context_.messages.inform(QStringLiteral("Data Tidak Ada"), MessageIcon::Information,
                                     QStringLiteral("PERHATIAN"));
            nip->setFocus();
            return;
        }
        // With no date of birth the picker shows the window's own starting date, not the previous
        // participant's; SIMPAN leaves the field as stored unless the clerk picks another date.
        const FoundRecord found = FoundRecord::of(participants);
        boxes_.show(found.values(), ParticipantDates::designDate());
        shown_ = Shown{found, boxes_.shownDates()};
        boxes_.control(Tdnp::NPP)->setFocus();
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
    }
}

void ParticipantEditDialog::save() {
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        if (!shown_ || !shown_->participant.isCurrentIn(participants)) {
            // Without this the boxes would be written over whatever participant happens to be current.
            context_.messages.inform(lookUpFirst, MessageIcon::Information, QStringLiteral("PERHATIAN"));
            return;
        }
        if (!storeChanges(participants, *shown_))
            return;
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
        return;
    }
    shown_.reset();
    boxes_.emptyBoxes();
    askForNext();
}

bool ParticipantEditDialog::storeChanges(RecordSource& participants, const Shown& shown) {
    try {
        // A stored NIP or NPP longer than the boxes take is shown whole, so it is written back whole;
        // the training date has no box and stays as stored.
        participants.change(shown.participant.id(), boxes_.written(shown.participant.values(), shown.dates));
        return true;
    } catch (const DataError& error) {
        // Nothing was written and nothing is pending; the boxes keep what the clerk typed for a second
        // try. A participant changed or deleted elsewhere is no longer the one the boxes show: SIMPAN
        // then needs a new lookup, so nothing is written over the other change.
        if (error.kind() == DataError::Kind::Conflict)
            shown_.reset();
        context_.messages.reportError(toldByBox(error, this));
        return false;
    }
}

void ParticipantEditDialog::askForNext() {
    offerNextEntry(context_.messages, this, boxes_.control(Tdnp::NIP));
}
