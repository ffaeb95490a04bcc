#pragma once

#include "RecordSource.h"
#include "RecordValues.h"

#include <memory>

// The record that a dialog's lookup found and shows, by its identity in the table it was found in,
// with its values as shown. Before a dialog writes its boxes back, it asks whether that record is
// still the one its table's cursor has current and still holds what the boxes were filled from: the
// current record is shared with the browse window and the other dialogs, which may have moved it or
// written it since, and a table read afresh (its browse window closed meanwhile) is another table.
// While it is kept, the record is held (RecordHold): a change made elsewhere meanwhile makes the
// dialog's write a conflict instead of being taken in silently.
class FoundRecord {
public:
    // The current record of `source`; it must have one.
    static FoundRecord of(const RecordSource& source);

    RecordId id() const { return id_; }
    const RecordValues& values() const { return values_; }
    // True while `source` looks at the same table, has this record current, and it holds what it held.
    bool isCurrentIn(const RecordSource& source) const;

private:
    FoundRecord(std::weak_ptr<RecordTable> table, RecordId id, RecordValues values, std::shared_ptr<RecordHold> hold)
        : table_(std::move(table)), id_(id), values_(std::move(values)), hold_(std::move(hold)) {}

    std::weak_ptr<RecordTable> table_;
    RecordId id_;
    RecordValues values_;
    std::shared_ptr<RecordHold> hold_;
};
