#include "CertificateRegister.h"

#include "FieldText.h"

namespace CertificateRegister {

namespace {
// A certificate's text is one field a line: a tab, a line break or another control character in a
// stored value would break it, so each becomes a blank, in the register as on the paper.
QByteArray cleaned(const StoredValue& value) {
    QByteArray text = value.null ? QByteArray() : value.bytes;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return text;
}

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
    return QByteArray::number(serial).rightJustified(12, '0');
}

qint64 serialOf(const QByteArray& stored) {
    bool ok = false;
    const qint64 serial = stored.toLongLong(&ok);
    return ok && serial > 0 ? serial : 0;
}

bool passed(const StoredValues& result) {
    const StoredValue& verdict = result[size_t(Tspp::Keterangan)];
    return !verdict.null && FieldText::parseStoredBoolean(QString::fromUtf8(verdict.bytes));
}

bool certifies(const StoredValues& certificate, const StoredValues& result) {
    for (const Copied& field : copied) {
        // NULL and the empty text are one: the register keeps an empty text where the result has none.
        if (cleaned(certificate[size_t(field.certificate)]) != cleaned(result[size_t(field.result)]))
            return false;
    }
    return true;
}

StoredValues newCertificate(const StoredValues& result, RecordId resultId, qint64 serial, const Issue& issue) {
    StoredValues row(size_t(Schema::tsertifikat().fieldCount()));
    row[Tsertifikat::Nomor] = text(issue.number(serial, issue.issued));
    row[Tsertifikat::Urut] = StoredValue::text(storedSerial(serial));
    row[Tsertifikat::Hasil] = StoredValue::text(QByteArray::number(resultId));
    for (const Copied& field : copied)
        row[size_t(field.certificate)] = StoredValue::text(cleaned(result[size_t(field.result)]));
    // A result without a completion date keeps none; the certificate shows the field empty.
    if (result[Tspp::Selesai_Pelatihan].null)
        row[Tsertifikat::Selesai_Pelatihan] = StoredValue{};
    row[Tsertifikat::Tanggal_Terbit] = text(FieldText::storedDate(issue.issued));
    row[Tsertifikat::Kantor] = StoredValue::text(cleaned(text(issue.office)));
    row[Tsertifikat::Kepala] = StoredValue::text(cleaned(text(issue.head)));
    row[Tsertifikat::Jabatan] = StoredValue::text(cleaned(text(issue.headTitle)));
    row[Tsertifikat::Dicabut] = StoredValue::text("0");
    row[Tsertifikat::Kode] = StoredValue::text(issue.seal(row));
    return row;
}

std::vector<Issued> issue(Store& store, const std::vector<RecordId>& results, const Issue& issue) {
    std::vector<Issued> issued;
    issued.reserve(results.size());
    qint64 serial = store.lastSerial();
    StoredValues result;
    StoredValues held;
    for (const RecordId id : results) {
        Issued one{.result = id};
        if (!store.result(id, result)) {
            one.outcome = Issued::Outcome::Gone;
        } else if (!passed(result)) {
            one.outcome = Issued::Outcome::NotPassed;
        } else {
            one.certificate = store.validCertificate(id, held);
            // A result changed behind the program's back (another tool) no longer matches its
            // certificate: that one is revoked, and the result gets a new one.
            if (one.certificate != 0 && !certifies(held, result)) {
                store.revoke(one.certificate, issue.issued, differsReason);
                one.certificate = 0;
            }
            if (one.certificate != 0) {
                one.outcome = Issued::Outcome::Again;
            } else {
                one.certificate = store.insert(newCertificate(result, id, ++serial, issue));
                one.outcome = Issued::Outcome::New;
            }
        }
        issued.push_back(one);
    }
    return issued;
}

} // namespace CertificateRegister
