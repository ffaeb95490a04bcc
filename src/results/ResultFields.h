#pragma once

#include "RecordValues.h"

#include <QDate>
#include <QString>

class RecordSource;

// A training result as the boxes of the two result dialogs hold it.
struct TrainingResult {
    QString nip;
    QString nama;
    QString unit;
    QString materi;
    // The participant's training date as text, in the form trainingDateText() gives.
    QString tanggalPelatihan;
    QDate selesaiPelatihan;
    bool lulus = false;
};

namespace ResultFields {

// The one text form in which a result carries its participant's training date: FieldText::displayDate,
// "dd/MM/yyyy", followed by " HH:mm:ss" only when a time of day is held. Tspp stores this text as it
// stands, so it reads back unchanged. A value that is not a date (left by another tool) is carried
// as it was stored rather than lost.
QString trainingDateText(const RecordSource& participants);

// What a result copies from the current participant of `participants` (over Tdnp): name, unit,
// material and training date. The NIP, the completion date and the verdict stay empty.
TrainingResult fromParticipant(const RecordSource& participants);

// The current result of `results` (over Tspp), field by field.
TrainingResult fromResult(const RecordSource& results);

enum class CompletionDate { Write, Keep };

// `base` (a new record of Tspp, or the stored result a change starts from) with the fields 0 to 6
// set from `result`; with Keep, field 5 stays as `base` holds it.
RecordValues written(const TrainingResult& result, RecordValues base, CompletionDate date = CompletionDate::Write);

} // namespace ResultFields
