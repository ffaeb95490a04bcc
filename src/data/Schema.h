#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The four tables of the training database. Field order and names are part of the format: the entry
// dialogs address fields by position, the bound displays and report formulas by name. How each kind
// is stored is each engine's business; the program sees the texts of StoredValue.
enum class FieldKind {
    Text,    // exactly as typed
    Date,    // a day, with a time of day or without
    Boolean, // true or false
};

struct FieldSchema {
    const char* name;
    FieldKind kind;
};

struct TableSchema {
    const char* name;
    std::vector<FieldSchema> fields;

    int fieldCount() const { return static_cast<int>(fields.size()); }
    // Position of a field by its exact name, or -1.
    int fieldIndex(const QString& fieldName) const;
    QStringList fieldNames() const;
};

namespace Schema {
const TableSchema& tdnp();
const TableSchema& tspp();
const TableSchema& tmateri();
const TableSchema& tunit();
// The four tables in the order the admin tool creates them.
const std::vector<const TableSchema*>& tables();
// The register of the training certificates the office issued (CertificateRegister.h). It is not
// one of the four: the copies and the imports of the old program's files carry those only.
const TableSchema& tsertifikat();
// The table with this exact name (one of the four, or the register), or nullptr.
const TableSchema* table(const QString& name);

// An index over one field: finding a participant or a result by its NIP (the proof, the checks of
// the entry dialogs) is then a lookup. It changes neither the fields nor the order of the records.
struct IndexSchema {
    const char* name;
    const TableSchema* table;
    int field;
    bool unique = false; // the database refuses a second record with the same value
};
const std::vector<IndexSchema>& indexes();
// The register's: its numbers unique, its certificates found by NIP.
const std::vector<IndexSchema>& certificateIndexes();

inline constexpr const char* databaseFileName = "DIKLAT.mdb";
} // namespace Schema

// Field positions, counted from 0, for code that addresses fields by position.
namespace Tdnp {
enum Field {
    NIP,
    NPP,
    Nama_Peserta,
    Tempat_Lahir,
    Tanggal_Lahir,
    Tanggal_Pelatihan,
    Alamat,
    Telepon,
    Pendidikan,
    unit,
    Materi
};
}
namespace Tspp {
enum Field { NIP, Nama, Unit, Materi, Tanggal_Pelatihan, Selesai_Pelatihan, Keterangan };
}
namespace Tsertifikat {
enum Field {
    Nomor,
    Urut,
    Hasil,
    NIP,
    Nama,
    Unit,
    Materi,
    Tanggal_Pelatihan,
    Selesai_Pelatihan,
    Tanggal_Terbit,
    Kantor,
    Kepala,
    Jabatan,
    Kode,
    Dicabut,
    Tanggal_Dicabut,
    Alasan_Dicabut
};
}
namespace Tmateri {
enum Field { Kode_Materi, Nama_Materi };
}
namespace Tunit {
enum Field { Kode_Unit, Nama_Unit };
}
