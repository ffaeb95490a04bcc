#pragma once

#include "TrainingResultDialog.h"

// frmeditspp, "EDIT SPP": corrects a training result. Enter in txtnip finds the result of that NIP in
// the dialog's own record source and shows it; OK writes the boxes back into that result.
class TrainingResultEditDialog : public TrainingResultDialog {
    Q_OBJECT
public:
    explicit TrainingResultEditDialog(WindowContext context, QWidget* parent = nullptr);

    // The row, in the dialog's record source, of the result the last successful lookup found; -1
    // when none was found (at opening, or after a lookup that found nothing).
    int foundRow() const { return foundRow_; }

protected:
    void keyInNip(const QKeyEvent& key) override;
    void confirm() override;

private:
    void showFirstVerdict();
    void lookUp();
    void showFound();
    void storeChange();

    int foundRow_ = -1;
};
