/*
 * Builds the descriptions of the database's tables and indexes and looks them up by name. Each
 * accessor creates its description on the first call and returns the same object from then on, so
 * its address can be kept and compared. The index lists refer to tables by such addresses and to
 * fields by position, which ties the order of the lists here to the enums in Schema.h. The
 * certificate register stays out of tables() and indexes(), so code that walks those does not meet
 * it; table() looks for it separately.
 */
#include "Schema.h"

// The comparison is case-sensitive, and the tables differ in case: in tdnp() "unit" gives 9 and
// "Unit" gives -1, while in tspp() "Unit" gives 2.
int TableSchema::fieldIndex(const QString& fieldName) const {
    for (int i = 0; i < fieldCount(); ++i) {
        if (fieldName == QLatin1String(fields[i].name))
            return i;
    }
    return -1;
}

QStringList TableSchema::fieldNames() const {
    QStringList names;
    for (const auto& field : fields)
        names << QString::fromLatin1(field.name);
    return names;
}

namespace Schema {
const TableSchema& tdnp() {
    // An entry's place here must equal its value in Tdnp::Field: Materi is the eleventh entry and
    // Tdnp::Materi is 10. A field added to one of the two alone shifts the positions after it.
    static const TableSchema table{"Tdnp",
                                   {{"NIP", FieldKind::Text},
                                    {"NPP", FieldKind::Text},
                                    {"Nama_Peserta", FieldKind::Text},
                                    {"Tempat_Lahir", FieldKind::Text},
                                    {"Tanggal_Lahir", FieldKind::Date},
                                    {"Tanggal_Pelatihan", FieldKind::Date},
                                    {"Alamat", FieldKind::Text},
                                    {"Telepon", FieldKind::Text},
                                    {"Pendidikan", FieldKind::Text},
                                    {"unit", FieldKind::Text},
                                    {"Materi", FieldKind::Text}}};
    return table;
}

const TableSchema& tspp() {
    // Tanggal_Pelatihan is the participant's training date carried as text: it reads back exactly as written.
    static const TableSchema table{"Tspp",
                                   {{"NIP", FieldKind::Text},
                                    {"Nama", FieldKind::Text},
                                    {"Unit", FieldKind::Text},
                                    {"Materi", FieldKind::Text},
                                    {"Tanggal_Pelatihan", FieldKind::Text},
                                    {"Selesai_Pelatihan", FieldKind::Date},
                                    {"Keterangan", FieldKind::Boolean}}};
    return table;
}

const TableSchema& tmateri() {
    static const TableSchema table{"Tmateri", {{"Kode_Materi", FieldKind::Text}, {"Nama_Materi", FieldKind::Text}}};
    return table;
}

const TableSchema& tunit() {
    static const TableSchema table{"Tunit", {{"Kode_Unit", FieldKind::Text}, {"Nama_Unit", FieldKind::Text}}};
    return table;
}

// The padding of Urut matters because text sorts digit by digit: "9" would come after "10", but
// 000000000009 comes before 000000000010.
const TableSchema& tsertifikat() {
    // Urut is the certificate's running number as 12 digits, so that the largest text is the largest
    // number; Hasil is the identity of the training result it was issued for, as decimal digits.
    static const TableSchema table{"Tsertifikat",
                                   {{"Nomor", FieldKind::Text},
                                    {"Urut", FieldKind::Text},
                                    {"Hasil", FieldKind::Text},
                                    {"NIP", FieldKind::Text},
                                    {"Nama", FieldKind::Text},
                                    {"Unit", FieldKind::Text},
                                    {"Materi", FieldKind::Text},
                                    {"Tanggal_Pelatihan", FieldKind::Text},
                                    {"Selesai_Pelatihan", FieldKind::Date},
                                    {"Tanggal_Terbit", FieldKind::Date},
                                    {"Kantor", FieldKind::Text},
                                    {"Kepala", FieldKind::Text},
                                    {"Jabatan", FieldKind::Text},
                                    {"Kode", FieldKind::Text},
                                    {"Dicabut", FieldKind::Boolean},
                                    {"Tanggal_Dicabut", FieldKind::Date},
                                    {"Alasan_Dicabut", FieldKind::Text}}};
    return table;
}

// Calling the accessors here makes sure that each table exists before its address is taken,
// whichever source file asks first.
const std::vector<const TableSchema*>& tables() {
    static const std::vector<const TableSchema*> all{&tdnp(), &tspp(), &tmateri(), &tunit()};
    return all;
}

// Neither index is unique, so one NIP may occur in several records of a table.
const std::vector<IndexSchema>& indexes() {
    static const std::vector<IndexSchema> all{{.name = "Tdnp_NIP", .table = &tdnp(), .field = Tdnp::NIP},
                                              {.name = "Tspp_NIP", .table = &tspp(), .field = Tspp::NIP}};
    return all;
}

const std::vector<IndexSchema>& certificateIndexes() {
    static const std::vector<IndexSchema> all{
        {.name = "Tsertifikat_Nomor", .table = &tsertifikat(), .field = Tsertifikat::Nomor, .unique = true},
        {.name = "Tsertifikat_Urut", .table = &tsertifikat(), .field = Tsertifikat::Urut, .unique = true},
        {.name = "Tsertifikat_NIP", .table = &tsertifikat(), .field = Tsertifikat::NIP}};
    return all;
}

// The result points to the same object the accessor returns, so it may be compared with &tspp()
// and the like, and the caller must not delete it. An empty or differently cased name gives
// nullptr.
const TableSchema* table(const QString& name) {
    for (const auto* t : tables()) {
        if (name == QLatin1String(t->name))
            return t;
    }
    if (name == QLatin1String(tsertifikat().name))
        return &tsertifikat();
    return nullptr;
}
} // namespace Schema
