#pragma once

#include "TrainingResultDialog.h"

#include <QDate>
#include <optional>

// frmeditspp, "EDIT SPP": corrects a training result. Enter in txtnip finds the result of that NIP in
// the dialog's own record source and shows it; OK writes the boxes back into that result.
class TrainingResultEditDialog : public TrainingResultDialog {
    Q_OBJECT
public:
    explicit TrainingResultEditDialog(WindowContext context, QWidget* parent = nullptr);

    // The row, in the dialog's record source, of the result the last successful lookup found; -1
    // when none was found (at opening, or after a lookup that found nothing), and once OK has written
    // it and emptied the boxes: a second OK would otherwise write the empty boxes over it.
    int foundRow() const { return found_ ? results_.records().rowOf(*found_) : -1; }

protected:
    void keyInNip(const QKeyEvent& key) override;
    void confirm() override;

private:
    void showFirstVerdict();
    void lookUp();
    void showFound();
    void storeChange();

    // The identity of the found result in the dialog's own table.
    std::optional<RecordId> found_;
    // The date dt1 was set to by the lookup: while it still shows that, OK leaves the stored
    // completion date as it is (an empty one stays empty, a time of day stays).
    QDate shownDate_;
};
