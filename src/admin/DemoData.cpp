/*
 * Fills the four demo tables from constant arrays of literals through one bulk load. Each table is
 * begun, then its rows are passed one by one through a shared value buffer that the load reads as
 * a record, and a single commit ends the run. Results hold only a participant's nip and the
 * outcome; the other columns of their rows are looked up among the participants while loading.
 */
#include "DemoData.h"

#include "Connection.h"

#include <array>

namespace {
// The members stand in the order in which insert() passes them on, and the aggregate initialisers
// below rely on that order too. Dates are yyyy-MM-dd.
struct Participant {
    const char* nip;
    const char* npp;
    const char* name;
    const char* birthPlace;
    const char* birthDate;
    const char* trainingDate;
    const char* address;
    const char* phone;
    const char* education;
    // The name from units, not its code; material likewise holds a name from materials. Nothing
    // checks this, so a renamed entry must be changed in both places.
    const char* unit;
    const char* material;
};

// nip has to equal that of a participant: a result without a match adds no row and raises no
// error.
struct Result {
    const char* nip;
    const char* finished;
    bool passed;
};

// Code first, then name.
constexpr std::array units{
    std::array{"U01", "Bagian Keuangan"},
    std::array{"U02", "Bagian SDM"},
    std::array{"U03", "Bagian Umum"},
    std::array{"U04", "Teknologi Informasi"},
};

constexpr std::array materials{
    std::array{"M01", "Pengantar Komputer"},        std::array{"M02", "Pelayanan Prima"},
    std::array{"M03", "Manajemen Keuangan Daerah"}, std::array{"M04", "Bahasa Inggris Dasar"},
    std::array{"M05", "Kepemimpinan Tingkat IV"},
};

constexpr std::array participants{
    Participant{"10234", "P0012", "Siti Nurhaliza", "Bandung", "1975-04-12", "2004-08-02",
                "Jl. Merdeka No. 17, Bandung", "022-4231567", "S1 Akuntansi", "Bagian Keuangan",
                "Manajemen Keuangan Daerah"},
    Participant{"10311", "P0007", "Ahmad Fauzi", "Padang", "1968-11-03", "2004-08-02",
                "Jl. Sudirman Kav. 5, Jakarta Pusat", "021-5703311", "S2 Manajemen", "Bagian Umum",
                "Kepemimpinan Tingkat IV"},
    Participant{"10007", "P0021", "Budi Santoso", "Surabaya", "1980-02-29", "2004-09-13",
                "Jl. Pemuda 45 RT 02/RW 05, Surabaya", "031-5467788", "D3 Teknik Informatika", "Teknologi Informasi",
                "Pengantar Komputer"},
    Participant{"10125", "P0015", "Dewi Anggraeni", "Yogyakarta", "1983-07-21", "2004-09-13",
                "Jl. Malioboro 21, Yogyakarta", "0274-512345", "S1 Psikologi", "Bagian SDM", "Pelayanan Prima"},
    Participant{"10418", "P0030", "Rudi Hartono", "Semarang", "1972-01-05", "2004-10-04", "Jl. Pandanaran 88, Semarang",
                "024-8412345", "SMA", "Bagian Umum", "Pelayanan Prima"},
    Participant{"10056", "P0002", "Sri Wahyuni", "Solo", "1971-12-31", "2004-10-04", "Jl. Slamet Riyadi 300, Surakarta",
                "0271-712345", "D3 Sekretaris", "Bagian Umum", "Bahasa Inggris Dasar"},
    Participant{"10289", "P0044", "Hendra Gunawan", "Medan", "1978-06-17", "2004-11-08",
                "Jl. Gatot Subroto No. 9, Medan", "061-4567890", "S1 Hukum", "Bagian SDM", "Kepemimpinan Tingkat IV"},
    Participant{"10502", "P0051", "Rina Marlina", "Bogor", "1985-03-09", "2004-11-08", "Jl. Pajajaran 12, Bogor",
                "0251-8321456", "S1 Ekonomi", "Bagian Keuangan", "Manajemen Keuangan Daerah"},
    Participant{"10633", "P0058", "Agus Salim", "Makassar", "1976-09-23", "2005-01-17", "Jl. Pettarani 101, Makassar",
                "0411-872345", "S1 Teknik Elektro", "Teknologi Informasi", "Pengantar Komputer"},
    Participant{"10741", "P0063", "Lestari Handayani", "Malang", "1982-05-14", "2005-01-17", "Jl. Ijen 33, Malang",
                "0341-551234", "S1 Sastra Inggris", "Bagian SDM", "Bahasa Inggris Dasar"},
    Participant{"10815", "P0070", "Yusuf Maulana", "Palembang", "1979-10-30", "2005-02-21",
                "Jl. Sudirman 210, Palembang", "0711-356789", "D3 Akuntansi", "Bagian Keuangan", "Pelayanan Prima"},
    Participant{"10922", "P0077", "Nurul Hidayah", "Denpasar", "1987-08-08", "2005-02-21", "Jl. Teuku Umar 5, Denpasar",
                "0361-223344", "S1 Administrasi Negara", "Bagian Umum", "Kepemimpinan Tingkat IV"},
};

// Covers the first eight of the twelve participants, so the demo also has people without a result.
constexpr std::array results{
    Result{"10234", "2004-08-06", true}, Result{"10311", "2004-08-13", true},  Result{"10007", "2004-09-17", false},
    Result{"10125", "2004-09-17", true}, Result{"10418", "2004-10-08", false}, Result{"10056", "2004-10-08", true},
    Result{"10289", "2004-11-19", true}, Result{"10502", "2004-11-12", false},
};

QByteArray displayDate(const char* iso) {
    // The text form in which a training result carries the training date: dd/MM/yyyy.
    const QByteArray date(iso);
    // Cuts by position, so the input must be exactly yyyy-MM-dd: "2004-08-02" gives "02", "08" and
    // "2004", joined as 02/08/2004.
    return date.mid(8, 2) + '/' + date.mid(5, 2) + '/' + date.left(4);
}
} // namespace

namespace DemoData {
void insert(Connection& db) {
    const std::unique_ptr<TableLoad> load = db.load();
    StoredValues values;
    // Built once over values, which append refills before each row is handed to the load.
    const StoredValuesRow record(values);
    const TableSchema* table = nullptr;
    // Must run before the first append of a table: append takes the field count from the table
    // remembered here, and the pointer starts out null.
    const auto begin = [&](const TableSchema& next) {
        table = &next;
        load->beginTable(next);
    };
    // The demo's values of the fields it knows; a field added since is NULL.
    const auto append = [&](std::initializer_list<QByteArray> texts) {
        values.clear();
        for (const QByteArray& text : texts)
            values.push_back(StoredValue::text(text));
        // Pads a short row at its end, so texts must follow the schema's field order and a new
        // field must come after the known ones. With eleven texts and twelve fields, one value is
        // added; with fewer fields than texts, the surplus would be cut off.
        values.resize(static_cast<size_t>(table->fieldCount()));
        load->append(record);
    };
    begin(Schema::tunit());
    for (const auto& row : units)
        append({row[0], row[1]});
    begin(Schema::tmateri());
    for (const auto& row : materials)
        append({row[0], row[1]});
    begin(Schema::tdnp());
    for (const auto& p : participants) {
        append({p.nip, p.npp, p.name, p.birthPlace, p.birthDate, p.trainingDate, p.address, p.phone, p.education,
                p.unit, p.material});
    }
    begin(Schema::tspp());
    for (const auto& r : results) {
        for (const auto& p : participants) {
            // Both sides are char pointers; wrapping one in QByteArray compares the characters
            // instead of the addresses.
            if (QByteArray(p.nip) == r.nip)
                append(
                    {p.nip, p.name, p.unit, p.material, displayDate(p.trainingDate), r.finished, r.passed ? "1" : "0"});
        }
    }
    // Reached only if no earlier step threw, so the four tables are committed together.
    load->commit();
}
} // namespace DemoData
