#pragma once

#include "DiklatWindow.h"
#include "FoundParticipant.h"
#include "ParticipantForm.h"
#include "WindowContext.h"

#include <QDate>
#include <optional>

class EnterChain;
class RecordSource;

// frmeditdnp, "EDIT DATA": finds a participant by NIP in the participant record source of frmdnp,
// shows it and writes the boxes back into it.
class ParticipantEditDialog : public DiklatWindow {
    Q_OBJECT
public:
    explicit ParticipantEditDialog(WindowContext context, QWidget* parent = nullptr);
    ~ParticipantEditDialog() override;

    const ParticipantForm& form() const { return form_; }

    // Enter in txtnip: finds the participant with the typed NIP and shows it.
    void lookUp();
    // SIMPAN: writes the boxes into the participant the lookup found, if it is still the one current.
    void save();

private:
    // What the lookup showed, so that SIMPAN writes only that participant.
    struct Shown {
        FoundParticipant participant;
        QDate birthDate; // what dt1 was set to
    };

    void setUpKeys();
    void showParticipant(const RecordSource& participants);
    bool storeChanges(RecordSource& participants, const Shown& shown);
    void askForNext();

    WindowContext context_;
    ParticipantForm form_;
    EnterChain* keys_ = nullptr;
    std::optional<Shown> shown_;
};
