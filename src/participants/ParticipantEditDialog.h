#pragma once

#include "DiklatWindow.h"
#include "FoundRecord.h"
#include "ParticipantBoxes.h"
#include "WindowContext.h"

#include <QDate>
#include <QHash>
#include <optional>

class EnterChain;
class RecordSource;

// frmeditdnp, "EDIT DATA": finds a participant by NIP in the participants' shared table (so that
// frmdnp shows it), shows it and writes the boxes back into that participant, by its identity.
class ParticipantEditDialog : public DiklatWindow {
    Q_OBJECT
public:
    explicit ParticipantEditDialog(WindowContext context, QWidget* parent = nullptr);
    ~ParticipantEditDialog() override;

    const ParticipantBoxes& boxes() const { return boxes_; }

    // Enter in txtnip: finds the participant with the typed NIP and shows it.
    void lookUp();
    // SIMPAN: writes the boxes into the participant the lookup found, if it is still the one current.
    void save();

private:
    // What the lookup showed, so that SIMPAN writes only that participant.
    struct Shown {
        FoundRecord participant;
        QHash<int, QDate> dates; // what the pickers were set to
    };

    void setUpKeys();
    bool storeChanges(RecordSource& participants, const Shown& shown);
    void askForNext();

    WindowContext context_;
    ParticipantBoxes boxes_;
    EnterChain* keys_ = nullptr;
    std::optional<Shown> shown_;
};
