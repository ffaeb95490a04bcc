/*
 * Keeps line edits and the current record of a record source in step, in both directions. Moves
 * and changes of the current row end in refresh(), which fills the boxes and remembers in `shown`
 * the text it gave each one. The leave guard set on the source calls handOver(), which compares
 * each box with `shown` and sends the differing fields as one change. From the first typed
 * character until the next refresh(), typing_ keeps a hold on the record.
 */
#include "BoundBoxes.h"

#include "FieldText.h"
#include "MessageService.h"
#include "RecordSource.h"

#include <QLineEdit>
#include <QPointer>

BoundBoxes::BoundBoxes(RecordSource& source, MessageService& messages, QObject* parent)
    : QObject(parent), source_(source), messages_(messages) {
    // Should the source outlive the boxes, the QPointer is null and the guard does nothing.
    source_.setLeaveGuard([boxes = QPointer<BoundBoxes>(this)] {
        if (boxes)
            boxes->handOver();
    });
    connect(&source_, &RecordSource::currentChanged, this, &BoundBoxes::showRow);
    connect(&source_, &RecordSource::recordChanged, this, &BoundBoxes::showChange);
}

void BoundBoxes::bind(QLineEdit* box, int field) {
    boxes_.push_back({box, field, box->accessibleName(), {}});
    // textEdited fires for the user's typing but not for setText(), so refresh() takes no hold by
    // filling a box.
    connect(box, &QLineEdit::textEdited, this, [this] {
        if (!typing_ && source_.hasCurrent())
            typing_ = source_.records().hold(source_.currentId());
    });
    refresh();
}

bool BoundBoxes::isDate(const Box& box) const {
    return source_.table().fields[static_cast<size_t>(box.field)].kind == FieldKind::Date;
}

bool BoundBoxes::changed(const Box& box) const {
    return box.edit->text() != box.shown;
}

// An unchanged box passes even when its stored text cannot be read as a date; a blank one passes
// because handOver() stores it as null.
QString BoundBoxes::unreadableDate(const Box& box) const {
    const QString text = box.edit->text();
    if (!isDate(box) || !changed(box) || text.trimmed().isEmpty() || FieldText::parseDisplayDate(text).isValid())
        return {};
    return QStringLiteral("Isi %1 \"%2\" bukan tanggal. Tulislah tanggal seperti 17/08/2004.")
        .arg(box.caption.trimmed(), text);
}

QString BoundBoxes::unreadableDate() const {
    if (!source_.hasCurrent())
        return {};
    for (const Box& box : boxes_) {
        QString notice = unreadableDate(box);
        if (!notice.isEmpty())
            return notice;
    }
    return {};
}

void BoundBoxes::handOver() {
    // With no current record there is nothing the boxes could change.
    if (!source_.hasCurrent())
        return;
    // Starting from the current values keeps the fields of untouched boxes as they are.
    RecordValues values = source_.currentValues();
    bool anyChanged = false;
    for (const Box& box : boxes_) {
        if (!changed(box))
            continue;
        const QString text = box.edit->text();
        if (!isDate(box)) {
            values.setText(box.field, text);
        } else if (text.trimmed().isEmpty()) {
            values.setNull(box.field);
        } else if (const QDateTime date = FieldText::parseDisplayDate(text); date.isValid()) {
            values.setDateTime(box.field, date);
        } else {
            // Only a move made by another window gets here; the window's own moves check first.
            messages_.inform(unreadableDate(box) + QStringLiteral(" Isian itu tidak disimpan."));
            continue;
        }
        anyChanged = true;
    }
    if (anyChanged)
        source_.change(source_.currentId(), values);
}

void BoundBoxes::refresh() {
    // What was typed is written or given up now; a change that waited for it is read after.
    const std::shared_ptr<RecordHold> typed = std::move(typing_);
    const bool current = source_.hasCurrent();
    for (Box& box : boxes_) {
        const QString value = source_.text(box.field);
        // `shown` takes the displayed form, such as 17/08/2004, because changed() compares it with
        // the box's text.
        box.shown = current && isDate(box) ? FieldText::displayDateFromStored(value) : value;
        box.edit->setText(box.shown);
        box.edit->setCursorPosition(0);
        box.edit->setReadOnly(!current);
    }
}

void BoundBoxes::showRow(int) {
    refresh();
}

void BoundBoxes::showChange(int row) {
    // Refreshing for another row's change would drop what is being typed here.
    if (row == source_.currentRow())
        refresh();
}
