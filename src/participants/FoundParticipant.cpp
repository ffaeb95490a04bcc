/*
 * Takes a snapshot of a record source's current record, text and null flag field by field, and
 * later tells whether the source still stands on that unchanged record.
 */
#include "FoundParticipant.h"

#include "RecordSource.h"

FoundParticipant FoundParticipant::of(const RecordSource& source) {
    FoundParticipant found;
    found.source_ = &source;
    found.row_ = source.currentRow();
    for (int field = 0; field < source.table().fieldCount(); ++field) {
        found.values_ << source.text(field);
        found.nulls_ << source.isNull(field);
    }
    return found;
}

bool FoundParticipant::isCurrentIn(const RecordSource& source) const {
    if (source_.isNull() || source_.data() != &source || row_ < 0 || source.currentRow() != row_)
        return false;
    for (int field = 0; field < source.table().fieldCount(); ++field) {
        // Null flags are compared too, since a null and an empty text may read alike.
        if (source.isNull(field) != nulls_.value(field) || source.text(field) != values_.value(field))
            return false;
    }
    return true;
}
