#pragma once

#include "DiklatWindow.h"
#include "RecordSource.h"
#include "ResultFields.h"
#include "WindowContext.h"

#include <initializer_list>

class PictureButton;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLineEdit;

// What the new and the edit training result dialogs share: the seven inputs in one column with their
// labels, OK and TUTUP below them, and a hidden record source of the dialog's own over Tspp, read
// when the dialog opens. The subclasses give the reactions, the tab order and the opening focus.
class TrainingResultDialog : public DiklatWindow {
    Q_OBJECT
protected:
    TrainingResultDialog(WindowContext context, const QString& name, const QString& caption, QWidget* parent);

    // A key pressed in txtnip, before the box takes it; the box takes it whatever happens here.
    virtual void keyInNip(const QKeyEvent& key) = 0;
    virtual void confirm() = 0;

    // The boxes as they stand, the verdict taken from the text of cbo1.
    TrainingResult typed() const;
    // Empties the five text boxes and the text of cbo1; dt1 keeps its date and cbo1 its list.
    void emptyBoxes();
    // After a record has been written: empties the boxes and asks whether another follows; Yes leaves
    // the dialog open with the focus in txtnip, No closes it.
    void offerAnother();
    void showVerdict(bool lulus);
    void chainTabOrder(std::initializer_list<QWidget*> order);

    static bool isEnter(const QKeyEvent& key);
    // The date dt1 opens with: 11 August 2004.
    static QDate designDate();

    bool eventFilter(QObject* watched, QEvent* event) override;

    WindowContext context_;
    RecordSource results_;
    QLineEdit* nipBox_;
    QLineEdit* nameBox_;
    QLineEdit* unitBox_;
    QLineEdit* materialBox_;
    QLineEdit* trainingDateBox_;
    QDateEdit* completionPicker_;
    QComboBox* verdictBox_;
    PictureButton* okButton_;
    PictureButton* closeButton_;

private:
    void buildControls();
};
