#pragma once

#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// How dates and verdicts travel between the database, the boxes and the reports.
namespace FieldText {

// The stored form of a date: ISO 8601, "YYYY-MM-DD", with " HH:MM:SS" only when a time of day is held.
QString storedDate(const QDate& date);
QString storedDateTime(const QDateTime& dateTime);
// Reads a stored date (either form, also with a 'T' before the time). Invalid for anything else.
QDateTime parseStoredDateTime(const QString& stored);
QDate parseStoredDate(const QString& stored);

// The form in which the windows show a date as text: "dd/MM/yyyy", as the clerk writes it. A time of
// day, when one is held, follows as " HH:mm:ss". This is also the text that a training result
// carries as its training date, and it reads back unchanged.
QString displayDate(const QDateTime& dateTime);
QString displayDateFromStored(const QString& stored);
// Reads a date typed in the display form (or the stored form). Invalid for anything else.
QDateTime parseDisplayDate(const QString& text);

// A stored boolean: 0/1 is the stored form; -1 and True/False are what older files and other tools
// may hold. Anything else, the empty text included, is false.
bool parseStoredBoolean(const QString& stored);

// The verdict of a training result.
inline constexpr const char* passed = "LULUS";
inline constexpr const char* failed = "TIDAK LULUS";
// True only for exactly "LULUS": same letter case, no blanks.
bool verdictFromText(const QString& text);
QString verdictText(bool verdict);

// A stored, non-NULL value as the windows show it: a date in the clerk's form, a verdict in words,
// a text as it stands.
QString shown(FieldKind kind, const QString& stored);

} // namespace FieldText
