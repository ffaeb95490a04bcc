/*
 * Holds one stored value per schema field and converts between the stored bytes and Qt types.
 * Reads and writes by position go through at(), so a position outside the schema throws DataError
 * instead of reaching the vector.
 */
#include "RecordValues.h"

#include "DataError.h"
#include "FieldText.h"

RecordValues::RecordValues(const TableSchema& table)
    : table_(&table), values_(static_cast<size_t>(table.fieldCount())) {}

RecordValues::RecordValues(const TableSchema& table, StoredValues values) : table_(&table), values_(std::move(values)) {
    // A short list is padded with NULLs and a long one cut, so that at() can check against
    // fieldCount() alone: 3 values for 5 fields become 5.
    values_.resize(static_cast<size_t>(table.fieldCount()));
}

const StoredValue& RecordValues::at(int field) const {
    if (field < 0 || field >= table_->fieldCount())
        throw DataError(DataError::Kind::Other, QStringLiteral("Field nomor %1 tidak ada.").arg(field));
    return values_[static_cast<size_t>(field)];
}

StoredValue& RecordValues::at(int field) {
    // Shares the range check of the const overload; casting const away is allowed because this
    // object is not const here.
    return const_cast<StoredValue&>(std::as_const(*this).at(field));
}

QString RecordValues::text(int field) const {
    const StoredValue& value = at(field);
    return value.null ? QString() : QString::fromUtf8(value.bytes);
}

bool RecordValues::isNull(int field) const {
    return at(field).null;
}

QDateTime RecordValues::dateTime(int field) const {
    // NULL gives an invalid date-time, which setDateTime() turns back into NULL.
    return isNull(field) ? QDateTime() : FieldText::parseStoredDateTime(text(field));
}

bool RecordValues::boolean(int field) const {
    // NULL reads as false; only isNull() tells the two apart.
    return !isNull(field) && FieldText::parseStoredBoolean(text(field));
}

void RecordValues::setText(int field, const QString& value) {
    at(field) = StoredValue::text(value.toUtf8());
}

void RecordValues::setDate(int field, const QDate& date) {
    if (date.isValid())
        at(field) = StoredValue::text(FieldText::storedDate(date).toUtf8());
    else
        setNull(field);
}

void RecordValues::setDateTime(int field, const QDateTime& dateTime) {
    if (dateTime.isValid())
        at(field) = StoredValue::text(FieldText::storedDateTime(dateTime).toUtf8());
    else
        setNull(field);
}

void RecordValues::setBoolean(int field, bool value) {
    at(field) = StoredValue::text(value ? QByteArray("1") : QByteArray("0"));
}

void RecordValues::setNull(int field) {
    // Replaces the whole value, so no earlier bytes stay behind the NULL.
    at(field) = StoredValue{};
}
