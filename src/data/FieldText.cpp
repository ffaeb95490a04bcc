/*
 * Converts dates, booleans and verdicts between their stored text and the text shown to the clerk.
 * Dates pass through QDateTime in both directions, with midnight standing for "no time of day". An
 * unreadable date becomes an invalid QDateTime, which the formatting functions turn into an empty
 * string; displayDateFromStored() instead keeps the original text.
 */
#include "FieldText.h"

namespace FieldText {

namespace {
const QString isoDateFormat = QStringLiteral("yyyy-MM-dd");
const QString isoDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString displayDateFormat = QStringLiteral("dd/MM/yyyy");
const QString displayDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// A stored "2024-03-05 00:00:00" therefore counts as a plain date and is written back as
// "2024-03-05".
bool holdsTimeOfDay(const QDateTime& dateTime) {
    return dateTime.time() != QTime(0, 0);
}
} // namespace

QString storedDate(const QDate& date) {
    return date.isValid() ? date.toString(isoDateFormat) : QString();
}

QString storedDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return {};
    return holdsTimeOfDay(dateTime) ? dateTime.toString(isoDateTimeFormat) : dateTime.date().toString(isoDateFormat);
}

QDateTime parseStoredDateTime(const QString& stored) {
    QString text = stored.trimmed();
    // Index 10 is just past "yyyy-MM-dd": "2024-03-05T08:30:00" becomes "2024-03-05 08:30:00",
    // which fits the one format used below.
    if (text.size() > 10 && text[10] == QLatin1Char('T'))
        text[10] = QLatin1Char(' ');
    if (text.size() == 10)
        return QDateTime(QDate::fromString(text, isoDateFormat), QTime(0, 0));
    return QDateTime::fromString(text, isoDateTimeFormat);
}

QDate parseStoredDate(const QString& stored) {
    return parseStoredDateTime(stored).date();
}

QString displayDate(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return {};
    return dateTime.toString(holdsTimeOfDay(dateTime) ? displayDateTimeFormat : displayDateFormat);
}

QString displayDateFromStored(const QString& stored) {
    const QDateTime dateTime = parseStoredDateTime(stored);
    // Text that is not a date in the stored form (written by another tool) is shown as it stands.
    return dateTime.isValid() ? displayDate(dateTime) : stored;
}

QDateTime parseDisplayDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // Each format must match the whole text, so "05/03/2024" fails here and is read by the
    // date-only attempt that follows.
    QDateTime dateTime = QDateTime::fromString(trimmed, displayDateTimeFormat);
    if (!dateTime.isValid())
        dateTime = QDateTime(QDate::fromString(trimmed, displayDateFormat), QTime(0, 0));
    if (!dateTime.isValid())
        dateTime = parseStoredDateTime(trimmed);
    return dateTime;
}

bool parseStoredBoolean(const QString& stored) {
    const QString text = stored.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Any non-zero whole number is true, so "-1" and "2" are; "False" does not parse as a number
    // and ends up false.
    return ok && number != 0;
}

bool verdictFromText(const QString& text) {
    return text == QLatin1String(passed);
}

QString verdictText(bool verdict) {
    return QString::fromLatin1(verdict ? passed : failed);
}

// A boolean is always shown as a verdict, so unreadable or empty text in such a field appears as
// "TIDAK LULUS".
QString shown(FieldKind kind, const QString& stored) {
    switch (kind) {
    case FieldKind::Date:
        return displayDateFromStored(stored);
    case FieldKind::Boolean:
        return verdictText(parseStoredBoolean(stored));
    case FieldKind::Text:
        break;
    }
    return stored;
}

} // namespace FieldText
