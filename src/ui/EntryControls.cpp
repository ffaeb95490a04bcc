#include "EntryControls.h"

#include "MessageService.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QValidator>
#include <limits>

namespace {
const QDate firstDate(100, 1, 1);
const QDate lastDate(9999, 12, 31);

// Refuses a typed or pasted change that takes a box past its limit of visible characters, and says
// so at the box. A longer text the program shows stays whole and can be corrected: QLineEdit keeps
// text it was given, and does not undo edits of it, though it is past the limit.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(QLineEdit* box, int limit) : QValidator(box), limit_(limit) {
        // Looked at once the box has undone the refused change.
        connect(
            box, &QLineEdit::inputRejected, this, [this, box] { hint(box); }, Qt::QueuedConnection);
    }

    State validate(QString& input, int&) const override {
        return visibleCharacters(input) <= limit_ ? Acceptable : Invalid;
    }

private:
    void hint(QLineEdit* box) const {
        // Qt tells of a refusal also when the program shows a longer text, which the box then holds
        // whole: nothing the clerk typed was refused.
        if (visibleCharacters(box->text()) > limit_)
            return;
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())),
                           QStringLiteral("Isian ini paling banyak %1 karakter.").arg(limit_), box);
    }

    int limit_;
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
