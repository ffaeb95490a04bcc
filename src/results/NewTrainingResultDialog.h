#pragma once

#include "TrainingResultDialog.h"

// frmaddspp, "TAMBAH SPP": records the training result of a registered participant. Enter in txtnip
// checks the NIP against the participants (the record source of frmdnp) and the results, and copies
// the participant's name, unit, material and training date; OK appends the result.
class NewTrainingResultDialog : public TrainingResultDialog {
    Q_OBJECT
public:
    explicit NewTrainingResultDialog(WindowContext context, QWidget* parent = nullptr);

protected:
    void keyInNip(const QKeyEvent& key) override;
    void confirm() override;

private:
    // frmdnp may have been closed and loaded afresh since the last step, so it is asked for every time.
    RecordSource& participants();
    void moveBothToFirst();
    bool isRegistered(const QString& nip);
    bool hasResult(const QString& nip);
    void copyParticipant();
    void checkAndCopy();
    void appendResult();
};
