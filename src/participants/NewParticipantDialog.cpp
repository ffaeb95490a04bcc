#include "NewParticipantDialog.h"

#include "DataError.h"
#include "DataSession.h"
#include "EnterChain.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "ReportJobs.h"
#include "Schema.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QDateEdit>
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
      form_(ParticipantForm::build(this, {true, QStringLiteral(" UNIT")})),
      Adodc1_(context.data.source(), Schema::tunit(), this), Adodc2_(context.data.source(), Schema::tmateri(), this) {
    Adodc1_.setObjectName(QStringLiteral("Adodc1"));
    Adodc2_.setObjectName(QStringLiteral("Adodc2"));
    try {
        cr1_ = reports(context.settings.dataFile(QLatin1String(ReportJobs::proofFile)));
    } catch (const ReportError& error) {
        // Registering participants does not wait for the printer: the failure is told with each proof.
        cr1Failure_ = error.text();
    }
    if (!cr1_ && cr1Failure_.isEmpty())
        cr1Failure_ = QStringLiteral("Komponen laporan untuk bukti peserta tidak tersedia.");

    setUpKeys();
    connect(form_.cmdsimpan, &PictureButton::clicked, this, &NewParticipantDialog::save);
    connect(form_.cmdtutup, &PictureButton::clicked, this, &NewParticipantDialog::close);
    closeOnEscape(form_.cmdtutup);
    fillLists();
    form_.txtnip->setFocus();
}

NewParticipantDialog::~NewParticipantDialog() = default;

void NewParticipantDialog::setUpKeys() {
    const ParticipantForm& f = form_;
    // The training date comes last on Tab, after TUTUP, though it stands under the date of birth.
    const QList<QWidget*> tabOrder = {f.txtnip,  f.txtnpp, f.txtnama,  f.txttl,     f.dt1,      f.txtalamat, f.txttelp,
                                      f.txtpend, f.cbunit, f.cbmateri, f.cmdsimpan, f.cmdtutup, f.dt2};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Enter walks down the column as the boxes stand, the pickers and the combo boxes included, and
    // ends on SIMPAN, where Enter presses it.
    keys_ = new EnterChain(this);
    keys_->onEnter(f.txtnip, [this] { checkNip(); });
    keys_->moveOn(f.txtnpp, f.txtnama);
    keys_->moveOn(f.txtnama, f.txttl);
    keys_->moveOn(f.txttl, f.dt1);
    keys_->moveOn(f.dt1, f.dt2);
    keys_->moveOn(f.dt2, f.txtalamat);
    keys_->moveOn(f.txtalamat, f.txttelp);
    keys_->moveOn(f.txttelp, f.txtpend);
    keys_->moveOn(f.txtpend, f.cbunit);
    keys_->moveOn(f.cbunit, f.cbmateri);
    keys_->moveOn(f.cbmateri, f.cmdsimpan);
}

void NewParticipantDialog::fillLists() {
    for (QComboBox* combo : {form_.cbunit, form_.cbmateri})
        combo->clear();
    const QStringList units = namesOf(Adodc1_);
    const QStringList materials = namesOf(Adodc2_);
    form_.cbunit->addItems(units);
    form_.cbmateri->addItems(materials);
    // Adding to an empty list would show its first entry; the boxes open empty.
    form_.emptyBoxes();
}

void NewParticipantDialog::checkNip() {
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        if (participants.recordCount() > 0)
            participants.moveFirst();
        if (!participants.find(Tdnp::NIP, form_.txtnip->text())) {
            form_.txtnpp->setFocus();
            return;
        }
        // Only a notice: the participant found stays current, so the browse window shows it.
        context_.messages.inform(QStringLiteral("Data Sudah ada"), MessageIcon::Information);
        form_.txtnip->setFocus();
    } catch (const DataError& error) {
        context_.messages.reportError(error);
    }
}

void NewParticipantDialog::save() {
    if (!storeParticipant())
        return;
    printProof(form_.txtnip->text());
    // The participant is stored even when its proof failed, so the boxes are emptied all the same:
    // leaving them filled would invite a second SIMPAN and a second record.
    form_.emptyBoxes();
    askForNext();
}

bool NewParticipantDialog::storeParticipant() {
    const ParticipantForm& f = form_;
    try {
        RecordSource& participants = context_.data.shared(SharedSource::Participants);
        try {
            participants.addNew();
            participants.setText(Tdnp::NIP, f.txtnip->text());
            participants.setText(Tdnp::NPP, f.txtnpp->text());
            participants.setText(Tdnp::Nama_Peserta, f.txtnama->text());
            participants.setText(Tdnp::Tempat_Lahir, f.txttl->text());
            participants.setDate(Tdnp::Tanggal_Lahir, f.dt1->date());
            participants.setDate(Tdnp::Tanggal_Pelatihan, f.dt2->date());
            participants.setText(Tdnp::Alamat, f.txtalamat->text());
            participants.setText(Tdnp::Telepon, f.txttelp->text());
            participants.setText(Tdnp::Pendidikan, f.txtpend->text());
            participants.setText(Tdnp::unit, f.cbunit->currentText());
            participants.setText(Tdnp::Materi, f.cbmateri->currentText());
            participants.update();
        } catch (const DataError&) {
            // A refused record must not stay pending, or the browse window's next move would try to
            // store it again behind the clerk's back. The boxes keep their texts for a second try.
            if (participants.isAdding())
                participants.cancelUpdate();
            throw;
        }
        return true;
    } catch (const DataError& error) {
        context_.messages.reportError(error);
        return false;
    }
}

void NewParticipantDialog::printProof(const QString& nip) {
    if (!cr1_) {
        context_.messages.reportError(cr1Failure_);
        return;
    }
    try {
        ReportJobs::runParticipantProof(*cr1_, nip);
    } catch (const ReportError& error) {
        context_.messages.reportError(error.text());
    }
}

void NewParticipantDialog::askForNext() {
    offerNextEntry(context_.messages, this, form_.txtnip);
}
