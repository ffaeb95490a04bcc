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

TrainingResultDialog::TrainingResultDialog(WindowContext context, const QString& name, const QString& caption,
                                           QWidget* parent)
    : DiklatWindow(name, caption, 6255, 5055, parent), context_(context),
      results_(context.data.source(), Schema::tspp(), this), nipBox_(lineEdit("txtnip", this, keyLength)),
      nameBox_(lineEdit("txtnama", this)), unitBox_(lineEdit("txtunit", this)),
      materialBox_(lineEdit("txtmateri", this)), trainingDateBox_(lineEdit("txttgl", this)),
      completionPicker_(new DatePicker(QStringLiteral("dt1"), designDate(), this)),
      verdictBox_(new EditableCombo(QStringLiteral("cbo1"), this)),
      okButton_(new PictureButton(QStringLiteral("cmdok"), QStringLiteral("OK"), Pictures::ok(), this)),
      closeButton_(new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), this)) {
    results_.setObjectName(QStringLiteral("Adodc1"));
    connect(&results_, &RecordSource::readFailed, this,
            [this](const QString& text) { context_.messages.reportError(text); });
    buildControls();
    nipBox_->installEventFilter(this);
    connect(okButton_, &PictureButton::clicked, this, [this] { confirm(); });
    connect(closeButton_, &PictureButton::clicked, this, &QWidget::close);
    closeOnEscape(closeButton_);
}

void TrainingResultDialog::buildControls() {
    verdictBox_->addItem(FieldText::verdictText(true));
    verdictBox_->addItem(FieldText::verdictText(false));
    verdictBox_->setCurrentIndex(-1);
    verdictBox_->clearEditText();

    auto* inputs = new QGridLayout;
    inputs->setHorizontalSpacing(Twips::toPixelsX(240));
    const struct {
        const char* label;
        QWidget* input;
    } rows[] = {
        {"NIP", nipBox_},
        {"NAMA", nameBox_},
        {" UNIT", unitBox_},
        {" MATERI", materialBox_},
        {"TANGGAL PELATIHAN", trainingDateBox_},
        {"SELESAI PELATIHAN", completionPicker_},
        {"KETERANGAN", verdictBox_},
    };
    int row = 0;
    for (const auto& entry : rows) {
        auto* label = new QLabel(QString::fromLatin1(entry.label), this);
        label->setObjectName(QStringLiteral("lbl") + entry.input->objectName());
        label->setBuddy(entry.input);
        inputs->addWidget(label, row, 0);
        inputs->addWidget(entry.input, row, 1);
        ++row;
    }
    // The short boxes keep a short width, as the clerk expects a NIP and a date there.
    nipBox_->setMaximumWidth(Twips::toPixelsX(1200));
    trainingDateBox_->setMaximumWidth(Twips::toPixelsX(2400));
    completionPicker_->setMaximumWidth(Twips::toPixelsX(1800));
    verdictBox_->setMaximumWidth(Twips::toPixelsX(2400));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (PictureButton* button : {okButton_, closeButton_}) {
        button->setFixedSize(Twips::size(1095, 855));
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(Twips::toPixelsX(360), Twips::toPixelsY(360), Twips::toPixelsX(360),
                               Twips::toPixelsY(240));
    layout->addLayout(inputs, 0, 0);
    layout->setRowStretch(1, 1);
    layout->addLayout(buttons, 2, 0);
}

bool TrainingResultDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nipBox_ && event->type() == QEvent::KeyPress)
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
    result.nip = nipBox_->text();
    result.nama = nameBox_->text();
    result.unit = unitBox_->text();
    result.materi = materialBox_->text();
    result.tanggalPelatihan = trainingDateBox_->text();
    result.selesaiPelatihan = completionPicker_->date();
    result.lulus = FieldText::verdictFromText(verdictBox_->currentText());
    return result;
}

void TrainingResultDialog::showVerdict(bool lulus) {
    verdictBox_->setEditText(FieldText::verdictText(lulus));
}

void TrainingResultDialog::emptyBoxes() {
    for (QLineEdit* box : {nipBox_, nameBox_, unitBox_, materialBox_, trainingDateBox_})
        box->clear();
    verdictBox_->clearEditText();
}

void TrainingResultDialog::offerAnother() {
    emptyBoxes();
    offerNextEntry(context_.messages, this, nipBox_);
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
