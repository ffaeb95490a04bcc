/*
 * Copies training results between record sources and the plain TrainingResult that the dialogs
 * edit. Reading builds a fresh struct from the source's current record. write() only sets fields,
 * so its caller must have the right record ready first and call update() afterwards, as the edit
 * dialog's storeChange() does.
 */
#include "ResultFields.h"

#include "FieldText.h"
#include "RecordSource.h"
#include "Schema.h"

namespace ResultFields {

QString trainingDateText(const RecordSource& participants) {
    const QDateTime when = participants.dateTime(Tdnp::Tanggal_Pelatihan);
    return when.isValid() ? FieldText::displayDate(when) : participants.text(Tdnp::Tanggal_Pelatihan);
}

TrainingResult fromParticipant(const RecordSource& participants) {
    // lulus keeps the struct's default false, which cannot be told apart from a stored verdict of
    // false.
    TrainingResult result;
    result.nama = participants.text(Tdnp::Nama_Peserta);
    result.unit = participants.text(Tdnp::unit);
    result.materi = participants.text(Tdnp::Materi);
    result.tanggalPelatihan = trainingDateText(participants);
    return result;
}

TrainingResult fromResult(const RecordSource& results) {
    TrainingResult result;
    result.nip = results.text(Tspp::NIP);
    result.nama = results.text(Tspp::Nama);
    result.unit = results.text(Tspp::Unit);
    result.materi = results.text(Tspp::Materi);
    result.tanggalPelatihan = results.text(Tspp::Tanggal_Pelatihan);
    result.selesaiPelatihan = results.date(Tspp::Selesai_Pelatihan);
    result.lulus = results.boolean(Tspp::Keterangan);
    return result;
}

void write(RecordSource& results, const TrainingResult& result, CompletionDate date) {
    results.setText(Tspp::NIP, result.nip);
    results.setText(Tspp::Nama, result.nama);
    results.setText(Tspp::Unit, result.unit);
    results.setText(Tspp::Materi, result.materi);
    results.setText(Tspp::Tanggal_Pelatihan, result.tanggalPelatihan);
    // With Keep, result.selesaiPelatihan is ignored: being a QDate, it could not give back a
    // stored time of day.
    if (date == CompletionDate::Write)
        results.setDate(Tspp::Selesai_Pelatihan, result.selesaiPelatihan);
    results.setBoolean(Tspp::Keterangan, result.lulus);
}

} // namespace ResultFields
