#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class RecordSource;

// A note of the participant that the edit dialog's lookup found and shows: which record source, which
// row and every value as it was then. The shared record source moves with the browse window and with
// the other dialogs, so before a save the dialog asks whether the record now current is still the one
// its boxes show.
class FoundParticipant {
public:
    // Notes the current record of `source`; it must have one.
    static FoundParticipant of(const RecordSource& source);

    // True while `source` is the record source the participant was found in (not one loaded afresh
    // since), its current record is the same row and every field still holds what it held then.
    bool isCurrentIn(const RecordSource& source) const;

    QString text(int field) const { return values_.value(field); }
    bool isNull(int field) const { return nulls_.value(field); }

private:
    QPointer<const RecordSource> source_;
    int row_ = -1;
    QStringList values_;
    QList<bool> nulls_;
};
