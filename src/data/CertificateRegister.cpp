/*
 * Turns training results into register rows and decides, result by result, whether a certificate
 * is new, printed again or not due. issue() drives the work through a Store: it reads the last
 * serial once, looks for a valid certificate by the copied fields and inserts a row only when
 * there is none. The lookup and the new row both take their values from copiedValues(), so a
 * certificate is found again by exactly what was stored.
 */
#include "CertificateRegister.h"

#include "FieldText.h"

namespace CertificateRegister {

namespace {
// A certificate's text is one field a line: a tab, a line break or another control character in a
// stored value would break it, so each becomes a blank, in the register as on the paper.
QByteArray cleaned(const StoredValue& value) {
    QByteArray text = value.null ? QByteArray() : value.bytes;
    for (char& c : text) {
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 letter would be
        // negative there, fall below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return text;
}

// A pair of matching fields. The order of the list below is the order of copiedValues() and
// copiedFields(), which are read side by side, and issue() takes the first value as the NIP, so
// that pair must stay first.
struct Copied {
    Tsertifikat::Field certificate;
    Tspp::Field result;
};
// The fields a certificate copies from its training result.
constexpr Copied copied[] = {
    {Tsertifikat::NIP, Tspp::NIP},
    {Tsertifikat::Nama, Tspp::Nama},
    {Tsertifikat::Unit, Tspp::Unit},
    {Tsertifikat::Materi, Tspp::Materi},
    {Tsertifikat::Tanggal_Pelatihan, Tspp::Tanggal_Pelatihan},
    {Tsertifikat::Selesai_Pelatihan, Tspp::Selesai_Pelatihan},
};

StoredValue text(const QString& value) {
    return StoredValue::text(value.toUtf8());
}
} // namespace

// With serial 42 in 2026 an empty pattern gives DIKLAT/2026/000042, and "A-%TAHUN%", which has no
// place for the number, gives A-2026/000042. Serial 1234567 keeps its seven digits.
QString formatNumber(const QString& pattern, qint64 serial, const QDate& issued) {
    QString number = pattern.isEmpty() ? defaultPattern : pattern;
    number.replace(QLatin1String("%TAHUN%"), QString::number(issued.year()));
    number.replace(QLatin1String("%NOMOR%"), QStringLiteral("%1").arg(serial, 6, 10, QLatin1Char('0')));
    // A pattern without the running number would give every certificate the same number.
    if (!pattern.contains(QLatin1String("%NOMOR%")) && !pattern.isEmpty())
        number += QLatin1Char('/') + QStringLiteral("%1").arg(serial, 6, 10, QLatin1Char('0'));
    return number;
}

QByteArray storedSerial(qint64 serial) {
    // Zeros in front make texts of equal length sort as numbers do: 42 is stored as 000000000042.
    return QByteArray::number(serial).rightJustified(12, '0');
}

qint64 serialOf(const QByteArray& stored) {
    bool ok = false;
    // Read in base 10, so the leading zeros do not turn it into an octal number.
    const qint64 serial = stored.toLongLong(&ok);
    return ok && serial > 0 ? serial : 0;
}

bool passed(const StoredValues& result) {
    const StoredValue& verdict = result[size_t(Tspp::Keterangan)];
    // A result without a verdict counts as not passed.
    return !verdict.null && FieldText::parseStoredBoolean(QString::fromUtf8(verdict.bytes));
}

StoredValues copiedValues(const StoredValues& result) {
    StoredValues values;
    for (const Copied& field : copied) {
        const StoredValue& value = result[size_t(field.result)];
        // A result without a completion date keeps none; the certificate shows the field empty.
        if (field.result == Tspp::Selesai_Pelatihan && value.null)
            values.push_back(StoredValue{});
        else
            values.push_back(StoredValue::text(cleaned(value)));
    }
    return values;
}

const std::vector<int>& copiedFields() {
    static const std::vector<int> fields = [] {
        std::vector<int> list;
        for (const Copied& field : copied)
            list.push_back(field.certificate);
        return list;
    }();
    return fields;
}

StoredValues newCertificate(const StoredValues& result, RecordId resultId, qint64 serial, const Issue& issue) {
    // Fields not set below keep the default StoredValue, the same one copiedValues() uses for a
    // missing completion date.
    StoredValues row(size_t(Schema::tsertifikat().fieldCount()));
    row[Tsertifikat::Nomor] = text(issue.number(serial, issue.issued));
    row[Tsertifikat::Urut] = StoredValue::text(storedSerial(serial));
    row[Tsertifikat::Hasil] = StoredValue::text(QByteArray::number(resultId));
    const StoredValues values = copiedValues(result);
    for (size_t i = 0; i < values.size(); ++i)
        row[size_t(copiedFields()[i])] = values[i];
    row[Tsertifikat::Tanggal_Terbit] = text(FieldText::storedDate(issue.issued));
    row[Tsertifikat::Kantor] = StoredValue::text(cleaned(text(issue.office)));
    row[Tsertifikat::Kepala] = StoredValue::text(cleaned(text(issue.head)));
    row[Tsertifikat::Jabatan] = StoredValue::text(cleaned(text(issue.headTitle)));
    row[Tsertifikat::Dicabut] = StoredValue::text("0");
    // A field set after this call would be missing from what seal() is given, so new assignments
    // belong above it.
    row[Tsertifikat::Kode] = StoredValue::text(issue.seal(row));
    return row;
}

std::vector<Issued> issue(Store& store, const std::vector<RecordId>& results, const Issue& issue) {
    std::vector<Issued> issued;
    issued.reserve(results.size());
    // Counts up only for new certificates: after 41, a passed, a failed and another passed result
    // take 42, none and 43. No other issue may add a serial before the transaction ends.
    qint64 serial = store.lastSerial();
    StoredValues result;
    for (const RecordId id : results) {
        Issued one{.result = id};
        if (!store.result(id, result)) {
            one.outcome = Issued::Outcome::Gone;
        } else if (!passed(result)) {
            one.outcome = Issued::Outcome::NotPassed;
        } else {
            // A result listed twice is New the first time and Again the second, provided the store
            // sees its own insert.
            one.certificate = store.validCertificate(copiedValues(result));
            if (one.certificate != 0) {
                one.outcome = Issued::Outcome::Again;
            } else {
                // A certificate this record had with other fields was changed behind the program's back.
                store.revokeEarlier(id, copiedValues(result)[0].bytes, issue.issued);
                one.certificate = store.insert(newCertificate(result, id, ++serial, issue));
                one.outcome = Issued::Outcome::New;
            }
        }
        // Results skipped or gone get an entry too, so the answer matches the request in length
        // and order.
        issued.push_back(one);
    }
    return issued;
}

} // namespace CertificateRegister
