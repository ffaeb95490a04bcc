/*
 * Runs a small two-box dialog, a code and a name, for adding or editing one record of a shared
 * source. Enter in the code box and a click of OK pass through runStep, which calls the add or
 * edit dialog's own reaction and reports a DataError as a message. Adding looks for a duplicate on
 * Enter and appends on OK. Editing finds the record and fills the boxes on Enter, then writes them
 * into the source's current record on OK. After an edit is written, a new lookup must come before
 * the next one.
 */
#include "MasterDataDialog.h"

#include "BoxNamedFailure.h"
#include "DataError.h"
#include "DataSession.h"
#include "EntryControls.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "RecordSource.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace {
// The boxes use these positions, while the search finds its column by name through keyField(), so
// a table must keep its code in field 0 and its name in field 1.
constexpr int codeField = 0;
constexpr int nameField = 1;

// Positions in twips: a label column on the left, the boxes on the right, the buttons below.
constexpr int margin = 120;
constexpr int boxLeft = 1440;
constexpr int codeTop = 240;
constexpr int nameTop = 720;
constexpr int rowHeight = 285;
constexpr int codeWidth = 1335;
// In the narrowest dialog, 3735 twips wide, the name box ends at 1440 + 2175 = 3615, leaving 120
// on the right, the same as the left margin.
constexpr int nameWidth = 2175;
constexpr int buttonWidth = 975;
constexpr int buttonHeight = 615;
constexpr int buttonGap = 120;
// Labels reach almost to their boxes, so a wider system font still fits.
constexpr int labelWidth = boxLeft - margin - 45;

} // namespace

MasterDataDialog::MasterDataDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent)
    : DiklatWindow(kind.windowName, kind.caption, kind.widthTwips, kind.heightTwips, parent), context_(context),
      kind_(kind) {
    // The lambdas connected here call pure virtual methods, but only on a later signal, once the
    // derived object is complete.
    buildControls();
}

void MasterDataDialog::buildControls() {
    auto* codeLabel = new QLabel(kind_.codeLabel, this);
    codeLabel->setObjectName(QStringLiteral("lblkode"));
    codeLabel->setGeometry(Twips::rect(margin, codeTop, labelWidth, rowHeight));
    codeBox_ = textBox(kind_.codeBox, this);
    codeBox_->setGeometry(Twips::rect(boxLeft, codeTop, codeWidth, rowHeight));
    codeLabel->setBuddy(codeBox_);

    auto* nameLabel = new QLabel(kind_.nameLabel, this);
    nameLabel->setObjectName(QStringLiteral("lblnama"));
    nameLabel->setGeometry(Twips::rect(margin, nameTop, labelWidth, rowHeight));
    nameBox_ = textBox(kind_.nameBox, this);
    nameBox_->setGeometry(Twips::rect(boxLeft, nameTop, nameWidth, rowHeight));
    nameLabel->setBuddy(nameBox_);

    okButton_ = new PictureButton(QStringLiteral("cmdok"), QStringLiteral("OK"), Pictures::ok(), this);
    closeButton_ = new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), this);
    // The pair is centred in the space left below the two rows.
    const int rowsBottom = nameTop + rowHeight;
    // For a height of 2220 the rows end at 720 + 285 = 1005, so the top is 1005 + (2220 - 1005 -
    // 615) / 2 = 1305. In a dialog too low for the buttons, max keeps them from sliding up over
    // the name row.
    const int buttonTop = rowsBottom + std::max(0, (kind_.heightTwips - rowsBottom - buttonHeight) / 2);
    const int buttonLeft = (kind_.widthTwips - 2 * buttonWidth - buttonGap) / 2;
    okButton_->setGeometry(Twips::rect(buttonLeft, buttonTop, buttonWidth, buttonHeight));
    closeButton_->setGeometry(Twips::rect(buttonLeft + buttonWidth + buttonGap, buttonTop, buttonWidth, buttonHeight));

    // An entry begins with the code: it has the focus at opening and leads the Tab order.
    setTabOrder(codeBox_, nameBox_);
    setTabOrder(nameBox_, okButton_);
    setTabOrder(okButton_, closeButton_);
    codeBox_->setFocus();

    connect(codeBox_, &QLineEdit::returnPressed, this, [this] { runStep([this] { enterInCode(); }); });
    connect(okButton_, &PictureButton::clicked, this, [this] { runStep([this] { confirm(); }); });
    connect(closeButton_, &PictureButton::clicked, this, &QWidget::close);
    closeOnEscape(closeButton_);
}

RecordSource& MasterDataDialog::records() {
    return context_.data.shared(kind_.records);
}

// Throws instead of returning a negative index, so callers can hand the result straight to find().
int MasterDataDialog::keyField(const RecordSource& source) const {
    const int field = source.table().fieldIndex(kind_.keyField);
    if (field < 0) {
        throw DataError(DataError::Kind::BadSchema, QStringLiteral("Field %1 tidak ada dalam tabel %2.")
                                                        .arg(kind_.keyField, QLatin1String(source.table().name)));
    }
    return field;
}

// Fields other than the two boxed ones keep what `base` holds: those of a new record when adding,
// the current record's values when editing.
RecordValues MasterDataDialog::boxes(RecordValues base) const {
    base.setText(codeField, codeBox_->text());
    base.setText(nameField, nameBox_->text());
    return base;
}

void MasterDataDialog::askForMore() {
    codeBox_->clear();
    nameBox_->clear();
    offerNextEntry(context_.messages, this, codeBox_);
}

// Catches only DataError, so a step should signal its failures with that type; whatever followed
// the throw in the step is skipped.
void MasterDataDialog::runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const DataError& error) {
        context_.messages.reportError(toldByBox(error, this));
    }
}

MasterDataAddDialog::MasterDataAddDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent)
    : MasterDataDialog(kind, context, parent) {}

void MasterDataAddDialog::enterInCode() {
    checkDuplicate();
}

void MasterDataAddDialog::confirm() {
    append();
}

// Moves the shared source's own position, not a private copy. The answer only steers the focus: a
// known code returns to the code box, a new one goes on to the name. confirm() appends without
// asking here.
void MasterDataAddDialog::checkDuplicate() {
    RecordSource& source = records();
    if (source.recordCount() > 0)
        source.moveFirst();
    if (source.find(keyField(source), codeBox()->text())) {
        context_.messages.inform(QStringLiteral("Data Sudah ada"), MessageIcon::Information);
        codeBox()->setFocus();
    } else {
        nameBox()->setFocus();
    }
}

void MasterDataAddDialog::append() {
    // One whole record: stored, or refused with nothing left behind and the boxes as typed.
    RecordSource& source = records();
    // A save whose answer was lost is told later, when the server tells.
    connect(
        &source, &RecordSource::saveSettled, this,
        [this](const QString& text) { context_.messages.inform(text, MessageIcon::Information); },
        Qt::UniqueConnection);
    // A throw here leaves for runStep before askForMore() can empty the boxes.
    source.append(boxes(RecordValues(source.table())));
    askForMore();
}

// When the source is not open, findShared gives null and sourceSeen_ stays false until a table is
// first remembered.
MasterDataEditDialog::MasterDataEditDialog(const MasterDataDialogKind& kind, WindowContext context, QWidget* parent)
    : MasterDataDialog(kind, context, parent) {
    // The record current in an open browse window is the one OK writes when no lookup comes first.
    if (RecordSource* open = context.data.findShared(kind.records))
        remember(*open);
}

// Shown by writeBack() in two cases: the source has no current record, or OK has already written
// since the last lookup.
QString MasterDataEditDialog::noCurrentRecordText() {
    return QStringLiteral("Tidak ada data yang dipilih, jadi tidak ada yang diubah. "
                          "Ketik kodenya lalu tekan Enter untuk mencari datanya.");
}

QString MasterDataEditDialog::browseWindowReloadedText() {
    return QStringLiteral("Daftar data sudah ditutup sejak data ini dipilih, jadi tidak ada yang diubah. "
                          "Tekan Enter pada kode untuk mencari datanya lagi.");
}

void MasterDataEditDialog::enterInCode() {
    lookUp();
}

void MasterDataEditDialog::confirm() {
    writeBack();
}

void MasterDataEditDialog::remember(const RecordSource& source) {
    chosenIn_ = source.sharedRecords();
    sourceSeen_ = true;
}

bool MasterDataEditDialog::choiceHolds(const RecordSource& source) {
    if (!sourceSeen_)
        remember(source);
    // Compares identity, not content: a table read again with the same rows is a different object,
    // and an expired pointer locks to null, which matches no live table.
    return chosenIn_.lock() == source.sharedRecords();
}

void MasterDataEditDialog::lookUp() {
    RecordSource& source = records();
    remember(source);
    writtenSinceLookup_ = false;
    // The former hold goes before the search, so a lookup that finds nothing leaves no record
    // held.
    found_.reset();
    // An empty table ends the lookup without a message, before moveFirst() and the key field are
    // needed.
    if (source.recordCount() <= 0)
        return;
    source.moveFirst();
    if (!source.find(keyField(source), codeBox()->text())) {
        context_.messages.inform(QStringLiteral("Data Tidak Ada"), MessageIcon::Information,
                                 QStringLiteral("PERHATIAN"));
        codeBox()->setFocus();
        return;
    }
    // The code box takes the stored text in place of what was typed.
    codeBox()->setText(source.text(codeField));
    nameBox()->setText(source.text(nameField));
    found_ = source.records().hold(source.currentId());
    nameBox()->setFocus();
}

void MasterDataEditDialog::writeBack() {
    RecordSource& source = records();
    // Tested first because currentId() and currentValues() below need a current record. After one
    // successful OK, a second ends here until lookUp() clears the flag.
    if (!source.hasCurrent() || writtenSinceLookup_) {
        context_.messages.inform(noCurrentRecordText(), MessageIcon::Information, QStringLiteral("PERHATIAN"));
        return;
    }
    if (!choiceHolds(source)) {
        context_.messages.inform(browseWindowReloadedText(), MessageIcon::Information, QStringLiteral("PERHATIAN"));
        return;
    }
    try {
        // The target is the record current at this moment, not an id kept from the lookup.
        source.change(source.currentId(), boxes(source.currentValues()));
    } catch (const DataError& error) {
        // A record changed elsewhere has been read again; anything else is tried again as typed.
        if (error.kind() == DataError::Kind::Conflict)
            found_.reset();
        // Passed on for runStep to report. writtenSinceLookup_ is still false and the boxes keep
        // their text, so OK can be pressed again.
        throw;
    }
    found_.reset();
    writtenSinceLookup_ = true;
    askForMore();
}
