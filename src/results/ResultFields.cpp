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

RecordValues written(const TrainingResult& result, RecordValues base, CompletionDate date) {
    base.setText(Tspp::NIP, result.nip);
    base.setText(Tspp::Nama, result.nama);
    base.setText(Tspp::Unit, result.unit);
    base.setText(Tspp::Materi, result.materi);
    base.setText(Tspp::Tanggal_Pelatihan, result.tanggalPelatihan);
    if (date == CompletionDate::Write)
        base.setDate(Tspp::Selesai_Pelatihan, result.selesaiPelatihan);
    base.setBoolean(Tspp::Keterangan, result.lulus);
    return base;
}

} // namespace ResultFields
