#pragma once

#include <QString>

class PictureButton;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// The boxes both participant dialogs show, one column with a label to the left of each, and the
// SIMPAN and TUTUP buttons side by side below them.
struct ParticipantForm {
    struct Captions {
        bool trainingDate; // whether the training-date picker dt2 stands under the date of birth
        QString unit;      // the unit label, which the two dialogs spell differently
    };

    // Builds the controls into `window` and lays them out.
    static ParticipantForm build(QWidget* window, const Captions& captions);

    // The seven text boxes and the texts of the two combo boxes become empty; dates and lists stay.
    void emptyBoxes() const;

    QLineEdit* txtnip = nullptr;
    QLineEdit* txtnpp = nullptr;
    QLineEdit* txtnama = nullptr;
    QLineEdit* txttl = nullptr;
    QDateEdit* dt1 = nullptr;
    QDateEdit* dt2 = nullptr; // only in the new participant dialog
    QLineEdit* txtalamat = nullptr;
    QLineEdit* txttelp = nullptr;
    QLineEdit* txtpend = nullptr;
    QComboBox* cbunit = nullptr;
    QComboBox* cbmateri = nullptr;
    PictureButton* cmdsimpan = nullptr;
    PictureButton* cmdtutup = nullptr;
};

// The date the pickers show until someone picks another: 1 August 2004.
namespace ParticipantDates {
inline constexpr int designYear = 2004;
inline constexpr int designMonth = 8;
inline constexpr int designDay = 1;
} // namespace ParticipantDates
