#pragma once

#include "Connection.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Every field of one record of a table, as a value: what a dialog writes as a whole (a new record,
// or a change of one) and what a record source gives of its current record. Fields are set and read
// by their position; dates and booleans in the forms every engine stores (FieldText). A field
// never set is NULL.
class RecordValues {
public:
    explicit RecordValues(const TableSchema& table);
    RecordValues(const TableSchema& table, StoredValues values);

    const TableSchema& table() const { return *table_; }
    const StoredValues& stored() const { return values_; }

    QString text(int field) const;
    bool isNull(int field) const;
    QDateTime dateTime(int field) const;
    QDate date(int field) const { return dateTime(field).date(); }
    bool boolean(int field) const;

    void setText(int field, const QString& value);
    // An invalid date or date-time stores NULL.
    void setDate(int field, const QDate& date);
    void setDateTime(int field, const QDateTime& dateTime);
    void setBoolean(int field, bool value);
    void setNull(int field);

    friend bool operator==(const RecordValues& a, const RecordValues& b) {
        return a.table_ == b.table_ && a.values_ == b.values_;
    }

private:
    const StoredValue& at(int field) const;
    StoredValue& at(int field);

    const TableSchema* table_;
    StoredValues values_;
};
