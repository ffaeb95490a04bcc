#pragma once

#include "Connection.h"
#include "DataError.h"
#include "Schema.h"

#include <optional>

// What the clerk is told when a change or a delete meets a record that someone else (another window,
// program or clerk) changed or deleted since the window read it: what happened, that nothing was
// written, and, in the message's detail, what the clerk typed that was not stored, so it can be
// copied, beside what is stored now.
namespace RefusedChange {

enum class Attempt { Change, Delete };

// `shown` is the record as the window held it, `typed` what the change would have written (unused
// for a delete), `now` the record as the database holds it now: none when it was deleted, and none
// with `readAgain` false when it could not be read again.
DataError of(const TableSchema& table, Attempt attempt, const StoredValues& shown, const StoredValues& typed,
             const std::optional<StoredValues>& now, bool readAgain = true);

// A stored value as the windows show it: a date in the clerk's form, a verdict in words.
QString shownValue(FieldKind kind, const StoredValue& value);

} // namespace RefusedChange
