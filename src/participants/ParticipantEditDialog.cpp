#include "ParticipantEditDialog.h"

#include "DataError.h"
#include "DataSession.h"
#include "EnterChain.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "RecordSource.h"
#include "Schema.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {
const QString lookUpFirst = QStringLiteral("Ketikan NIP lalu tekan Enter untuk mencari data peserta yang akan diubah, "
                                           "baru kemudian tekan SIMPAN.");
} // namespace

ParticipantEditDialog::ParticipantEditDialog(WindowContext context, QWidget* parent)
    : DiklatWindow(QStringLiteral("frmeditdnp"), QStringLiteral("EDIT DATA"), 6600, 6200, parent), context_(context),
      form_(ParticipantForm::build(this, {false, QStringLiteral("UNIT")})) {
    form_.cbunit->setEditText(QStringLiteral("Combo1"));
    form_.cbmateri->setEditText(QStringLiteral("Combo2"));
    setUpKeys();
    connect(form_.cmdsimpan, &PictureButton::clicked, this, &ParticipantEditDialog::save);
    connect(form_.cmdtutup, &PictureButton::clicked, this, &ParticipantEditDialog::close);
    closeOnEscape(form_.cmdtutup);
    form_.cmdsimpan->setFocus();
}

ParticipantEditDialog::~ParticipantEditDialog() = default;

void ParticipantEditDialog::setUpKeys() {
    const ParticipantForm& f = form_;
    // From the bottom of the window to the top, buttons first.
    const QList<QWidget*> tabOrder = {f.cmdsimpan, f.cmdtutup,  f.cbmateri, f.cbunit,  f.dt1,    f.txtpend,
                                      f.txttelp,   f.txtalamat, f.txttl,    f.txtnama, f.txtnpp, f.txtnip};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // After the lookup the clerk goes down the boxes as in the new participant dialog; Enter in the
    // last one reaches SIMPAN.
    keys_ = new EnterChain(this);
    keys_->onEnter(f.txtnip, [this] { lookUp(); });
    keys_->moveOn(f.txtnpp, f.txtnama);
    keys_->moveOn(f.txtnama, f.txttl);
    keys_->moveOn(f.txttl, f.dt1);
    keys_->moveOn(f.dt1, f.txtalamat);
    keys_->moveOn(f.txtalamat, f.txttelp);
    keys_->moveOn(f.txttelp, f.txtpend);
    keys_->moveOn(f.txtpend, f.cbunit);
    keys_->moveOn(f.cbunit, f.cbmateri);
    keys_->moveOn(f.cbmateri, f.cmdsimpan);
}

void ParticipantEditDialog::lookUp() {
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        shown_.reset();
        if (participants.recordCount() == 0)
            return;
        participants.moveFirst();
        if (!participants.find(Tdnp::NIP, form_.txtnip->text())) {
            context_.messages.inform(QStringLiteral("Data Tidak Ada"), MessageIcon::Information,
                                     QStringLiteral("PERHATIAN"));
            form_.txtnip->setFocus();
            return;
        }
        showParticipant(participants);
        form_.txtnpp->setFocus();
    } catch (const DataError& error) {
        context_.messages.reportError(error);
    }
}

void ParticipantEditDialog::showParticipant(const RecordSource& participants) {
    const ParticipantForm& f = form_;
    f.txtnip->setText(participants.text(Tdnp::NIP));
    f.txtnpp->setText(participants.text(Tdnp::NPP));
    f.txtnama->setText(participants.text(Tdnp::Nama_Peserta));
    f.txttl->setText(participants.text(Tdnp::Tempat_Lahir));
    // With no date of birth the picker shows the window's own starting date, not the previous
    // participant's; SIMPAN leaves the field as stored unless the clerk picks another date.
    const QDate birth = participants.date(Tdnp::Tanggal_Lahir);
    f.dt1->setDate(birth.isValid() ? birth
                                   : QDate(ParticipantDates::designYear, ParticipantDates::designMonth,
                                           ParticipantDates::designDay));
    f.txtalamat->setText(participants.text(Tdnp::Alamat));
    f.txttelp->setText(participants.text(Tdnp::Telepon));
    f.txtpend->setText(participants.text(Tdnp::Pendidikan));
    f.cbunit->setEditText(participants.text(Tdnp::unit));
    f.cbmateri->setEditText(participants.text(Tdnp::Materi));
    shown_ = Shown{FoundParticipant::of(participants), f.dt1->date()};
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
        context_.messages.reportError(error);
        return;
    }
    shown_.reset();
    form_.emptyBoxes();
    askForNext();
}

bool ParticipantEditDialog::storeChanges(RecordSource& participants, const Shown& shown) {
    const ParticipantForm& f = form_;
    try {
        // A stored NIP or NPP longer than the boxes take is shown whole, so it is written back whole.
        participants.setText(Tdnp::NIP, f.txtnip->text());
        participants.setText(Tdnp::NPP, f.txtnpp->text());
        participants.setText(Tdnp::Nama_Peserta, f.txtnama->text());
        participants.setText(Tdnp::Tempat_Lahir, f.txttl->text());
        // An untouched picker leaves the date of birth as stored: empty stays empty, a time of day stays.
        if (f.dt1->date() != shown.birthDate)
            participants.setDate(Tdnp::Tanggal_Lahir, f.dt1->date());
        participants.setText(Tdnp::Alamat, f.txtalamat->text());
        participants.setText(Tdnp::Telepon, f.txttelp->text());
        participants.setText(Tdnp::Pendidikan, f.txtpend->text());
        participants.setText(Tdnp::unit, f.cbunit->currentText());
        participants.setText(Tdnp::Materi, f.cbmateri->currentText());
        participants.update();
        return true;
    } catch (const DataError& error) {
        // The refused change is dropped so it cannot be stored later by a move; the boxes keep what
        // the clerk typed for a second try. A participant changed or deleted elsewhere is no longer the
        // one the boxes show: SIMPAN then needs a new lookup, so nothing is written over the other change.
        if (participants.isEditing())
            participants.cancelUpdate();
        if (error.kind() == DataError::Kind::Conflict)
            shown_.reset();
        context_.messages.reportError(error);
        return false;
    }
}

void ParticipantEditDialog::askForNext() {
    offerNextEntry(context_.messages, this, form_.txtnip);
}
