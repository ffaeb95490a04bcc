#pragma once

#include "DataSession.h"
#include "DiklatWindow.h"
#include "WindowContext.h"

#include "RecordValues.h"

#include <QString>
#include <functional>
#include <memory>

class QLineEdit;
class PictureButton;
class RecordHold;
class RecordSource;
class RecordTable;

// What sets one kind of the material and unit dialog family apart from the others.
struct MasterDataDialogKind {
    enum class Kind { Add, Edit };

    QString windowName;
    Kind kind;
    QString caption;
    // The shared record source the dialog reads and writes, that of its browse window.
    SharedSource records;
    // Field 0 of the table, searched by the code box; the name box holds field 1.
    QString keyField;
    QString codeBox;
    QString nameBox;
    QString codeLabel;
    QString nameLabel;
    int widthTwips;
    int heightTwips;
};

// The controls and steps the add and edit dialogs share: a code row, a name row, OK and TUTUP.
// The dialog holds nothing but the texts of its boxes; every step asks for the shared record source
// anew, so a browse window closed meanwhile is loaded again, hidden.
class MasterDataDialog : public DiklatWindow {
    Q_OBJECT
public:
    const MasterDataDialogKind& kind() const { return kind_; }
    QLineEdit* codeBox() const { return codeBox_; }
    QLineEdit* nameBox() const { return nameBox_; }

protected:
    MasterDataDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent);

    // Enter in the code box.
    virtual void enterInCode() = 0;
    // A click of OK.
    virtual void confirm() = 0;

    RecordSource& records();
    int keyField(const RecordSource& source) const;
    // `base` with field 0 from the code box and field 1 from the name box, each as typed.
    RecordValues boxes(RecordValues base) const;
    // After a record is written: empty boxes, then the dialog stays for the next record or closes.
    void askForMore();
    // Runs one reaction; a failure of the database is reported and the dialog stays as it is.
    void runStep(const std::function<void()>& step);

    WindowContext context_;

private:
    void buildControls();

    MasterDataDialogKind kind_;
    QLineEdit* codeBox_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    PictureButton* okButton_ = nullptr;
    PictureButton* closeButton_ = nullptr;
};

// frmadd, frmaddunit: Enter checks that the code is new; OK appends the record.
class MasterDataAddDialog : public MasterDataDialog {
    Q_OBJECT
public:
    MasterDataAddDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent = nullptr);

protected:
    void enterInCode() override;
    void confirm() override;

private:
    void checkDuplicate();
    void append();
};

// frmedit, frmeditunit: Enter looks the code up; OK writes both boxes into the current record.
class MasterDataEditDialog : public MasterDataDialog {
    Q_OBJECT
public:
    MasterDataEditDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent = nullptr);

    static QString noCurrentRecordText();
    static QString browseWindowReloadedText();

protected:
    void enterInCode() override;
    void confirm() override;

private:
    void lookUp();
    void writeBack();
    // Whether the record current in `source` can be the one the clerk chose: the table is the one the
    // dialog saw when it opened or looked up last. After the browse window was closed, the table is
    // read afresh and stands on its first record, which nobody chose: writing there would overwrite
    // an unrelated record, so a new lookup is needed first.
    bool choiceHolds(const RecordSource& source);
    void remember(const RecordSource& source);

    // Only compared, never used to reach the table: it expires when that table goes.
    std::weak_ptr<RecordTable> chosenIn_;
    bool sourceSeen_ = false;
    // Set once OK has written the boxes and emptied them: the record current then is the one just
    // written, and a second OK would overwrite it with the empty boxes. A lookup chooses again.
    bool writtenSinceLookup_ = false;
    // The record the lookup found, held while the boxes show it: a change made elsewhere meanwhile
    // makes the write a conflict instead of being written over.
    std::shared_ptr<RecordHold> found_;
};
