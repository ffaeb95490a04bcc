#pragma once

#include "RecordSource.h"
#include "RecordValues.h"

#include <QString>
#include <initializer_list>
#include <utility>

// Whole-record writes as the windows make them, for tests that set a few text fields.
using TextFields = std::initializer_list<std::pair<int, QString>>;

// The current record of `source`, with these fields changed, written as one change.
inline void changeCurrent(RecordSource& source, TextFields fields) {
    RecordValues values = source.currentValues();
    for (const auto& [field, text] : fields)
        values.setText(field, text);
    source.change(source.currentId(), values);
}

// A new record with these fields set and every other one NULL; it becomes the current record.
inline RecordId appendRecord(RecordSource& source, TextFields fields) {
    RecordValues values(source.table());
    for (const auto& [field, text] : fields)
        values.setText(field, text);
    return source.append(values);
}
