/*
 * Selects training results by formula, issues certificates for them and prepares the printed
 * document. The register in the database does the numbering and storing; issue() hands it
 * callbacks that format the number and seal the finished row, then sorts the outcomes into a
 * Batch. document() reads that batch's records again for the report. fieldsOf() is the single way
 * from a register row to certificate fields, shared by sealing here and by the later comparison
 * with the register.
 */
#include "Certificates.h"

#include "DataSource.h"
#include "EngineError.h"
#include "FieldText.h"
#include "Formula.h"
#include "OfficeKey.h"
#include "Settings.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <array>

namespace Certificates {

namespace {
QString textOf(const StoredValues& row, int field) {
    const StoredValue& value = row[size_t(field)];
    return value.null ? QString() : QString::fromUtf8(value.bytes);
}

// An empty or null date stays empty and is not given to the formatter, so a result without a
// completion date gets an empty field.
QString dateOf(const StoredValues& row, int field) {
    const QString stored = textOf(row, field);
    return stored.isEmpty() ? QString() : FieldText::displayDateFromStored(stored);
}

// A Tspp record as a formula reads it.
class ResultRow : public FormulaRow {
public:
    // Maps a table's field number to its position in the read: for fields {5, 2}, field 5 is
    // column 0 and field 2 is column 1. A field not in the list also maps to column 0, so a
    // formula may ask only for fields given here. Field numbers must stay below the 16 places of
    // the array.
    explicit ResultRow(const std::vector<int>& fields) {
        for (size_t i = 0; i < fields.size(); ++i)
            columns_[size_t(fields[i])] = int(i);
    }
    // Must be set before the formula is evaluated, for each row anew; it is a borrowed pointer to
    // the row the read is handing over.
    const StoredRow* row = nullptr;
    bool isNull(int field) const override { return row->isNull(columns_[size_t(field)]); }
    QString text(int field) const override {
        const std::string_view text = row->text(columns_[size_t(field)]);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

private:
    std::array<int, 16> columns_{};
};

QString counted(int count) {
    return QLocale(QLocale::Indonesian).toString(count);
}
} // namespace

Office Office::of(const Settings& settings) {
    Office office{.name = settings.text(Settings::Key::OfficeName),
                  .logo = settings.text(Settings::Key::OfficeLogo),
                  .head = settings.text(Settings::Key::OfficeHead),
                  .headTitle = settings.text(Settings::Key::OfficeHeadTitle),
                  .pattern = settings.text(Settings::Key::CertificatePattern)};
    // Settings are not expanded by a shell, so "~/logo.png" is completed here: mid(1) keeps the
    // slash, which joins the home directory to the rest.
    if (office.logo.startsWith(QStringLiteral("~/")))
        office.logo = QDir::homePath() + office.logo.mid(1);
    return office;
}

// A name of blanks counts as none. The other office settings may be empty.
void Office::require() const {
    if (name.trimmed().isEmpty()) {
        throw CertificateError(
            QStringLiteral("Nama kantor untuk sertifikat belum diatur, jadi sertifikat tidak dibuat. "
                           "Atur dengan perintah: diklat-admin config office/name \"Nama Kantor\" "
                           "(juga office/head, office/headTitle dan office/logo)."));
    }
}

// Expects a whole Tsertifikat row, indexed by field number. The key id is not taken from the row.
// Changing how a field is written here, a date's form for instance, would make certificates
// already issued differ from their register rows when they are looked up.
CertificateFields fieldsOf(const StoredValues& row, const QString& keyId) {
    return {.number = textOf(row, Tsertifikat::Nomor),
            .name = textOf(row, Tsertifikat::Nama),
            .nip = textOf(row, Tsertifikat::NIP),
            .unit = textOf(row, Tsertifikat::Unit),
            .material = textOf(row, Tsertifikat::Materi),
            .trainingDate = textOf(row, Tsertifikat::Tanggal_Pelatihan),
            .completionDate = dateOf(row, Tsertifikat::Selesai_Pelatihan),
            .issueDate = dateOf(row, Tsertifikat::Tanggal_Terbit),
            .office = textOf(row, Tsertifikat::Kantor),
            .keyId = keyId};
}

// The id in the fields comes from the same key that signs, and the signed text is the one that
// sealed() puts before the TTD line.
QByteArray seal(const StoredValues& row, const OfficeKey& key) {
    const CertificateFields fields = fieldsOf(row, key.publicKey().id());
    return CertificateText::sealed(fields, key.sign(CertificateText::encode(fields)));
}

// With notPassed 2 and gone 1 the sentence counts 3 results and joins both reasons with "dan";
// with neither it is empty, so a caller can test for that.
QString Batch::leftOut() const {
    QStringList parts;
    if (notPassed > 0)
        parts << QStringLiteral("%1 hasil TIDAK LULUS (sertifikat hanya untuk hasil LULUS)").arg(counted(notPassed));
    if (gone > 0)
        parts << QStringLiteral("%1 hasil yang sudah dihapus").arg(counted(gone));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("%1 hasil pelatihan tidak mendapat sertifikat: %2.")
        .arg(counted(notPassed + gone), parts.join(QStringLiteral(", dan ")));
}

std::vector<RecordId> selectResults(Connection& connection, const QString& formula) {
    const TableSchema& table = Schema::tspp();
    // Compiled before the database is touched. A faulty formula is reported as an EngineError with
    // its text added, so the clerk sees what was typed.
    SelectionFormula selection = [&] {
        try {
            return SelectionFormula::compile(formula, table);
        } catch (const FormulaError& error) {
            throw EngineError(QStringLiteral("%1\nRumus: %2").arg(error.text(), formula));
        }
    }();
    SelectionFormula::PushDown pushDown = selection.pushDown();
    // When the condition expresses the whole formula, the read does the selecting and no columns
    // are needed, only record ids. Otherwise the formula's own fields are read and selects()
    // decides on each row that the condition lets through.
    const std::vector<int> fields = pushDown.exact ? std::vector<int>{} : selection.fields();
    ResultRow formulaRow(fields);
    std::vector<RecordId> results;
    connection.requireTable(table);
    connection.read({table, fields, pushDown.condition}, [&](RecordId id, const StoredRow& row) {
        formulaRow.row = &row;
        if (pushDown.exact || selection.selects(formulaRow))
            results.push_back(id);
    });
    return results;
}

Batch issue(Connection& connection, const std::vector<RecordId>& results, const Settings& settings,
            const OfficeKey& key, const QDate& today) {
    const Office office = Office::of(settings);
    // Comes before the register is prepared or written, so an office without a name leaves the
    // database as it was.
    office.require();
    connection.prepareCertificateRegister();
    // The callbacks hold `office` and `key` by reference; this is sound because `issue` is used
    // only within this function, while both are alive.
    const CertificateRegister::Issue issue{
        .issued = today,
        .office = office.name,
        .head = office.head,
        .headTitle = office.headTitle,
        .number =
            [&office](qint64 serial, const QDate& issued) {
                return CertificateRegister::formatNumber(office.pattern, serial, issued);
            },
        .seal = [&key](const StoredValues& row) { return seal(row, key); },
    };
    Batch batch;
    for (const CertificateRegister::Issued& one : connection.issueCertificates(results, issue)) {
        using Outcome = CertificateRegister::Issued::Outcome;
        switch (one.outcome) {
        case Outcome::New:
            ++batch.issued;
            break;
        case Outcome::Again:
            ++batch.again;
            break;
        case Outcome::NotPassed:
            ++batch.notPassed;
            // Goes on with the next result, past the push_back after the switch: a result that got
            // no certificate adds only to its count.
            continue;
        case Outcome::Gone:
            ++batch.gone;
            continue;
        }
        batch.certificates.push_back(one.certificate);
    }
    // unique() drops only neighbours that are equal, hence the sort: {7, 3, 7} becomes {3, 7}. The
    // counts are not corrected, so `issued` and `again` together can exceed the number of
    // certificates.
    std::sort(batch.certificates.begin(), batch.certificates.end());
    batch.certificates.erase(std::unique(batch.certificates.begin(), batch.certificates.end()),
                             batch.certificates.end());
    return batch;
}

// To be called before issue(): its messages say that no certificate was issued, which holds only
// while nothing has been written.
ReportLayout layout(const Settings& settings) {
    const QString path = settings.dataFile(QString::fromLatin1(layoutFile));
    ReportLayout layout = ReportLayout::load(path);
    // Compares addresses, since a layout points to the schema's own table object.
    if (layout.table != &Schema::tsertifikat()) {
        throw EngineError(QStringLiteral("Berkas laporan %1 harus membaca tabel Tsertifikat (baris 'table "
                                         "Tsertifikat'), jadi tidak ada sertifikat yang diterbitkan.")
                              .arg(QDir::toNativeSeparators(path)));
    }
    if (!layout.summaries.empty()) {
        throw EngineError(QStringLiteral("Berkas laporan %1 tidak boleh memuat summary, jadi tidak ada sertifikat "
                                         "yang diterbitkan.")
                              .arg(QDir::toNativeSeparators(path)));
    }
    return layout;
}

ReportDocument document(const Settings& settings, ReportLayout layout, const Batch& batch) {
    // The records are read while `layout` is still whole; only then is it moved into the document.
    // The logo comes from the settings at this moment, not from what was issued.
    ReportRows rows = readRecords(layout, batch.certificates, DataSource::fromSettings(settings));
    return ReportDocument(std::move(layout), std::move(rows), QDateTime::currentDateTime(),
                          {{QStringLiteral("LOGO"), Office::of(settings).logo}});
}

} // namespace Certificates
