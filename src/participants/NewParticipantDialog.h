#pragma once

#include "DiklatWindow.h"
#include "ParticipantBoxes.h"
#include "RecordSource.h"
#include "ReportComponent.h"
#include "WindowContext.h"

#include <memory>

class EnterChain;

// frmbarudnp, "INPUT BARU": registers a new participant in the participants' shared table, so that
// it is frmdnp's current record, prints the participant proof for it and asks whether another one
// follows.
class NewParticipantDialog : public DiklatWindow {
    Q_OBJECT
public:
    // Opens the unit and material lists' record sources (throws DataError when they cannot open).
    NewParticipantDialog(WindowContext context, const ReportComponentFactory& reports, QWidget* parent = nullptr);
    ~NewParticipantDialog() override;

    const ParticipantBoxes& boxes() const { return boxes_; }

    // Enter in txtnip: tells whether a participant with the typed NIP exists; stores nothing.
    void checkNip();
    // SIMPAN: appends the participant, prints its proof, empties the boxes and asks for the next.
    void save();

private:
    void fillLists();
    void setUpKeys();
    bool storeParticipant();
    void printProof(const QString& nip);
    void tellSettled(const QString& text);
    void askForNext();

    WindowContext context_;
    ParticipantBoxes boxes_;
    RecordSource units_;     // Tunit, for the unit list
    RecordSource materials_; // Tmateri, for the material list
    std::unique_ptr<ReportComponent> proof_;
    QString proofFailure_; // why the proof's report component could not be made, told at each proof
    EnterChain* keys_ = nullptr;
};
