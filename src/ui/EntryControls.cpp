#include "EntryControls.h"

#include "MessageService.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QValidator>
#include <limits>

namespace {
const QDate firstDate(100, 1, 1);
const QDate lastDate(9999, 12, 31);

// Refuses a typed or pasted change that takes a box past its limit of visible characters, and says
// so at the box. A longer text the program shows (a stored value) stays whole and can be corrected:
// deleting and typing over within it stay possible, but nothing takes it further past the limit.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(QLineEdit* box, int limit) : QValidator(box), box_(box), limit_(limit) {
        // The text before each change, which a change past the limit may not outgrow.
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { held_ = visibleCharacters(text); });
        // Looked at once the box has undone the refused change.
        connect(
            box, &QLineEdit::inputRejected, this, [this] { hint(); }, Qt::QueuedConnection);
    }

    State validate(QString& input, int&) const override {
        const int length = visibleCharacters(input);
        // A text the program puts into the box (setText) leaves it unmodified: it is taken whole. It
        // must count as valid, or QLineEdit would stop undoing refused edits of it.
        if (length <= limit_ || length <= held_ || !box_->isModified())
            return Acceptable;
        return Invalid;
    }

private:
    void hint() const {
        QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())),
                           QStringLiteral("Isian ini paling banyak %1 karakter.").arg(limit_), box_);
    }

    QLineEdit* box_;
    int limit_;
    int held_ = 0;
};
} // namespace

DatePicker::DatePicker(const QString& objectName, const QDate& designDate, QWidget* parent)
    : QDateEdit(designDate, parent) {
    setObjectName(objectName);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setDateRange(firstDate, lastDate);
    setDate(designDate);
}

bool DatePicker::focusNextPrevChild(bool next) {
    // Passing over QDateTimeEdit, which would step through the sections, is the point.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

namespace {
bool isDateSeparator(const QKeyEvent& key) {
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    static const QString separators = QStringLiteral("/-. ");
    return key.text().size() == 1 && separators.contains(key.text());
}

bool opensCalendar(const QKeyEvent& key) {
    return (key.key() == Qt::Key_F4 && !(key.modifiers() & ~Qt::KeypadModifier)) ||
           (key.key() == Qt::Key_Down && (key.modifiers() & Qt::AltModifier));
}
} // namespace

void DatePicker::keyPressEvent(QKeyEvent* event) {
    if (opensCalendar(*event)) {
        steppedOnItsOwn_ = false;
        event->accept();
        openCalendar();
        return;
    }
    if (isDateSeparator(*event)) {
        // QDateTimeEdit takes only the separator of its format as one, and hands that to
        // focusNextPrevChild, which here leaves the box: the rest of the date went into the next box.
        if (!steppedOnItsOwn_)
            stepToNextSection();
        steppedOnItsOwn_ = false;
        event->accept();
        return;
    }
    const int section = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    steppedOnItsOwn_ = !event->text().isEmpty() && event->text().front().isDigit() && currentSectionIndex() > section;
}

void DatePicker::stepToNextSection() {
    // The year takes no separator after it: the box stays as it is.
    if (currentSectionIndex() + 1 >= sectionCount())
        return;
    QDateEdit::focusNextPrevChild(true);
}

void DatePicker::openCalendar() {
    if (!calendarPopup() || isReadOnly())
        return;
    // QDateTimeEdit opens its calendar only from a press on its arrow, so the press is made there.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = arrow.isValid() ? QPointF(arrow.center()) : QPointF(width() - 4, height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    QDateEdit::focusOutEvent(event);
    steppedOnItsOwn_ = false;
    // QAbstractSpinBox puts its selection back after it has written the date out in full; left marked,
    // the box looks as if it still had the focus.
    if (event->reason() != Qt::PopupFocusReason)
        lineEdit()->deselect();
}

EditableCombo::EditableCombo(const QString& objectName, QWidget* parent) : QComboBox(parent) {
    setObjectName(objectName);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setDuplicatesEnabled(true);
    takeAnyLength(lineEdit());
}

int visibleCharacters(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++count;
    return count;
}

void takeAnyLength(QLineEdit* box) {
    box->setMaxLength(std::numeric_limits<int>::max());
}

QLineEdit* textBox(const QString& objectName, QWidget* parent, int characterLimit) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    takeAnyLength(box);
    if (characterLimit > 0)
        box->setValidator(new CharacterLimit(box, characterLimit));
    return box;
}

void offerNextEntry(MessageService& messages, QWidget* dialog, QWidget* keyBox) {
    if (messages.ask(QStringLiteral("Masih ada data baru?"), QStringLiteral("Perhatian")))
        keyBox->setFocus();
    else
        dialog->close();
}
