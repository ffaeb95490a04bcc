#pragma once

#include "DiklatWindow.h"
#include "ParticipantForm.h"
#include "RecordSource.h"
#include "ReportComponent.h"
#include "WindowContext.h"

#include <memory>

class EnterChain;

// frmbarudnp, "INPUT BARU": registers a new participant through the participant record source of
// frmdnp, prints the participant proof for it and asks whether another one follows.
class NewParticipantDialog : public DiklatWindow {
    Q_OBJECT
public:
    // Opens the unit and material lists' record sources (throws DataError when they cannot open).
    NewParticipantDialog(WindowContext context, const ReportComponentFactory& reports, QWidget* parent = nullptr);
    ~NewParticipantDialog() override;

    const ParticipantForm& form() const { return form_; }

    // Enter in txtnip: tells whether a participant with the typed NIP exists; stores nothing.
    void checkNip();
    // SIMPAN: appends the participant, prints its proof, empties the boxes and asks for the next.
    void save();

private:
    void fillLists();
    void setUpKeys();
    bool storeParticipant();
    void printProof(const QString& nip);
    void askForNext();

    WindowContext context_;
    ParticipantForm form_;
    RecordSource Adodc1_; // Tunit: the unit names
    RecordSource Adodc2_; // Tmateri: the material names
    std::unique_ptr<ReportComponent> cr1_;
    QString cr1Failure_; // why cr1 could not be made, told at each proof
    EnterChain* keys_ = nullptr;
};
