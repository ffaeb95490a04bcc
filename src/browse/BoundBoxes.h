#pragma once

#include "Schema.h"

#include <QObject>
#include <QString>
#include <vector>

class MessageService;
class QLineEdit;
class RecordSource;

// Text boxes bound to fields of a record source. Each shows its field of the current record after
// every move; what the clerk typed is handed to the record source just before it moves, so the move
// writes it. A date box takes the clerk's dd/MM/yyyy form.
class BoundBoxes : public QObject {
    Q_OBJECT
public:
    BoundBoxes(RecordSource& source, MessageService& messages, QObject* parent = nullptr);

    void bind(QLineEdit* box, int field);
    // The notice for a date box whose text is not a date, or empty when every box can be written.
    QString unreadableDate() const;
    // Hands every changed box to the record source (also called before the window closes).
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
};
