#pragma once

#include "Schema.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class MessageService;
class QLineEdit;
class RecordHold;
class RecordSource;

// Text boxes bound to fields of a record source. Each shows its field of the current record after
// every move; what the clerk typed is written into the current record, as one change of the whole
// record, just before it is left (by this window or a dialog that shares it), so the move writes it.
// A write the database refuses keeps the move from happening and the typed text in the boxes. A
// date box takes the clerk's dd/MM/yyyy form. While the clerk types, the record is held
// (RecordHold): a change another clerk makes to it meanwhile does not overwrite the boxes, and the
// clerk's write then meets it as a conflict.
class BoundBoxes : public QObject {
    Q_OBJECT
public:
    BoundBoxes(RecordSource& source, MessageService& messages, QObject* parent = nullptr);

    void bind(QLineEdit* box, int field);
    // The notice for a date box whose text is not a date, or empty when every box can be written.
    QString unreadableDate() const;
    // Writes every changed box into the current record (also called before the window closes).
    // Throws DataError when the database refuses.
    void handOver();
    // Shows the current record again, dropping what was typed.
    void refresh();

private:
    struct Box {
        QLineEdit* edit;
        int field;
        QString caption;
        QString shown;
    };

    bool changed(const Box& box) const;
    bool isDate(const Box& box) const;
    QString unreadableDate(const Box& box) const;
    void showRow(int row);
    void showChange(int row);

    RecordSource& source_;
    MessageService& messages_;
    std::vector<Box> boxes_;
    // The current record, while the clerk has typed into it and not yet written it.
    std::shared_ptr<RecordHold> typing_;
};
