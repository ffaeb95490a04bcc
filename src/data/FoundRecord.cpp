/*
 * Snapshots a source's current record while holding it, then compares table, id and values,
 * testing hasCurrent() before reading the current record.
 */
#include "FoundRecord.h"

FoundRecord FoundRecord::of(const RecordSource& source) {
    return {source.sharedRecords(), source.currentId(), source.currentValues(),
            source.records().hold(source.currentId())};
}

bool FoundRecord::isCurrentIn(const RecordSource& source) const {
    return table_.lock() == source.sharedRecords() && source.hasCurrent() && source.currentId() == id_ &&
           source.currentValues() == values_;
}
