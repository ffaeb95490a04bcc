/*
 * Builds the window that the two training result dialogs share and carries values between its
 * boxes and a TrainingResult. The constructor makes the inputs, lays them out and connects OK to
 * the subclass's confirm(), while key presses in txtnip reach keyInNip() through the event filter.
 * typed() gathers the boxes for storing; once a subclass has stored them, offerAnother() clears
 * the window for the next entry or closes it.
 */
#include "TrainingResultDialog.h"

#include "DataSession.h"
#include "EntryControls.h"
#include "FieldText.h"
#include "MessageService.h"
#include "PictureButton.h"
#include "Schema.h"
#include "Settings.h"
#include "Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
// Counted in visible characters, not UTF-16 units, because textBox() checks it with
// visibleCharacters().
constexpr int keyLength = 5;

QLineEdit* lineEdit(const char* name, QWidget* parent, int characterLimit = 0) {
    return textBox(QString::fromLatin1(name), parent, characterLimit);
}
} // namespace

// Only txtnip gets a character limit; the other text boxes pass 0, which textBox() takes as no
// limit.
TrainingResultDialog::TrainingResultDialog(WindowContext context, const QString& name, const QString& caption,
                                           QWidget* parent)
    : DiklatWindow(name, caption, 6255, 5055, parent), context_(context),
      adodc1_(context.data.source(), Schema::tspp(), this), txtnip_(lineEdit("txtnip", this, keyLength)),
      txtnama_(lineEdit("txtnama", this)), txtunit_(lineEdit("txtunit", this)), txtmateri_(lineEdit("txtmateri", this)),
      txttgl_(lineEdit("txttgl", this)), dt1_(new DatePicker(QStringLiteral("dt1"), designDate(), this)),
      cbo1_(new EditableCombo(QStringLiteral("cbo1"), this)),
      cmdok_(new PictureButton(QStringLiteral("cmdok"), QStringLiteral("OK"), Pictures::ok(), this)),
      cmdtutup_(new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), this)) {
    adodc1_.setObjectName(QStringLiteral("Adodc1"));
    connect(&adodc1_, &RecordSource::readFailed, this,
            [this](const QString& text) { context_.messages.reportError(text); });
    buildControls();
    txtnip_->installEventFilter(this);
    // The lambda calls the virtual confirm() at the click, when the subclass is fully built.
    // Calling it from this constructor would reach a pure virtual method.
    connect(cmdok_, &PictureButton::clicked, this, [this] { confirm(); });
    connect(cmdtutup_, &PictureButton::clicked, this, &QWidget::close);
    closeOnEscape(cmdtutup_);
}

void TrainingResultDialog::buildControls() {
    cbo1_->addItem(FieldText::verdictText(true));
    cbo1_->addItem(FieldText::verdictText(false));
    // Qt selects the first item added to an empty combo box. Undoing that keeps the dialog from
    // opening with the text for true already chosen.
    cbo1_->setCurrentIndex(-1);
    cbo1_->clearEditText();

    auto* inputs = new QGridLayout;
    inputs->setHorizontalSpacing(Twips::toPixelsX(240));
    const struct {
        const char* label;
        QWidget* input;
    } rows[] = {
        {"NIP", txtnip_},
        {"NAMA", txtnama_},
        {" UNIT", txtunit_},
        {" MATERI", txtmateri_},
        {"TANGGAL PELATIHAN", txttgl_},
        {"SELESAI PELATIHAN", dt1_},
        {"KETERANGAN", cbo1_},
    };
    int row = 0;
    // Grid rows follow the order of the table: dt1, its sixth entry, lands in row 5.
    for (const auto& entry : rows) {
        auto* label = new QLabel(QString::fromLatin1(entry.label), this);
        // The label is named after its input, so the one beside txtnip becomes lbltxtnip.
        label->setObjectName(QStringLiteral("lbl") + entry.input->objectName());
        label->setBuddy(entry.input);
        inputs->addWidget(label, row, 0);
        inputs->addWidget(entry.input, row, 1);
        ++row;
    }
    // The short boxes keep a short width, as the clerk expects a NIP and a date there.
    txtnip_->setMaximumWidth(Twips::toPixelsX(1200));
    txttgl_->setMaximumWidth(Twips::toPixelsX(2400));
    dt1_->setMaximumWidth(Twips::toPixelsX(1800));
    cbo1_->setMaximumWidth(Twips::toPixelsX(2400));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (PictureButton* button : {cmdok_, cmdtutup_}) {
        button->setFixedSize(Twips::size(1095, 855));
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(Twips::toPixelsX(360), Twips::toPixelsY(360), Twips::toPixelsX(360),
                               Twips::toPixelsY(240));
    layout->addLayout(inputs, 0, 0);
    // The empty row 1 takes the spare height, so a taller window keeps the inputs at the top and
    // the buttons at the bottom.
    layout->setRowStretch(1, 1);
    layout->addLayout(buttons, 2, 0);
}

bool TrainingResultDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtnip_ && event->type() == QEvent::KeyPress)
        keyInNip(static_cast<const QKeyEvent&>(*event));
    return DiklatWindow::eventFilter(watched, event);
}

// Also the date the edit dialog falls back to when a found result has no valid completion date.
QDate TrainingResultDialog::designDate() {
    // Both dialogs open with the completion date they were designed with.
    return {2004, 8, 11};
}

bool TrainingResultDialog::isEnter(const QKeyEvent& key) {
    // Both Enter keys give the key code 13.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

TrainingResult TrainingResultDialog::typed() const {
    TrainingResult result;
    result.nip = txtnip_->text();
    result.nama = txtnama_->text();
    result.unit = txtunit_->text();
    result.materi = txtmateri_->text();
    result.tanggalPelatihan = txttgl_->text();
    result.selesaiPelatihan = dt1_->date();
    // Read from the text and not from the index, since the clerk can type into the box and
    // showVerdict() changes the text alone.
    result.lulus = FieldText::verdictFromText(cbo1_->currentText());
    return result;
}

void TrainingResultDialog::showVerdict(bool lulus) {
    // setEditText() leaves the current index as it was, so currentIndex() may not match what is
    // shown.
    cbo1_->setEditText(FieldText::verdictText(lulus));
}

void TrainingResultDialog::emptyBoxes() {
    for (QLineEdit* box : {txtnip_, txtnama_, txtunit_, txtmateri_, txttgl_})
        box->clear();
    cbo1_->clearEditText();
}

void TrainingResultDialog::offerAnother() {
    emptyBoxes();
    // Comes last because the answer No closes the window; the boxes are already empty while the
    // question is open.
    offerNextEntry(context_.messages, this, txtnip_);
}

// setTabOrder() links two widgets at a time, so the list is walked in overlapping pairs: {a, b, c}
// links a to b, then b to c. A list of one widget changes nothing.
void TrainingResultDialog::chainTabOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
