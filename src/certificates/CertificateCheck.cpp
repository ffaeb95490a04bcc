/*
 * Judges a certificate's QR text in two steps that share one CertificateVerdict, and words the
 * result for the clerk. check() comes first: it parses the text, tests the signature over the
 * fields and fills them in. lookUp() may follow; it finds the register's row by the number check()
 * stored and compares the contents. headline() and lines() then only read the verdict, and the
 * signature takes precedence: what the register says is told only when the signature is valid.
 */
#include "CertificateCheck.h"

#include "Certificates.h"
#include "Connection.h"
#include "DataError.h"
#include "FieldText.h"
#include "OfficeKey.h"

namespace CertificateCheck {

// For a text that does not parse as a certificate the verdict returns early with its fields empty.
// lookUp() relies on this: with no number it leaves the register as NotChecked.
CertificateVerdict check(const QByteArray& text, const PublicKey& key) {
    CertificateVerdict verdict;
    verdict.keyId = key.id();
    const CertificateText::Parsed parsed = CertificateText::parse(text);
    switch (parsed.status) {
    case CertificateText::Parsed::Status::NotCertificate:
        verdict.signature = CertificateVerdict::Signature::NotCertificate;
        return verdict;
    case CertificateText::Parsed::Status::OtherVersion:
        verdict.signature = CertificateVerdict::Signature::OtherVersion;
        verdict.problem = parsed.problem;
        return verdict;
    case CertificateText::Parsed::Status::Damaged:
        verdict.signature = CertificateVerdict::Signature::Damaged;
        verdict.problem = parsed.problem;
        return verdict;
    case CertificateText::Parsed::Status::Certificate:
        break;
    }
    verdict.fields = parsed.fields;
    // The signature is tested against the text encoded anew from the parsed fields, not against
    // the bytes that were read, so changed line ends do no harm. The key id is compared only after
    // a failure, to tell a certificate that names another key from one whose contents do not fit
    // its signature.
    if (key.verifies(CertificateText::encode(parsed.fields), parsed.signature))
        verdict.signature = CertificateVerdict::Signature::Valid;
    else if (parsed.fields.keyId != key.id())
        verdict.signature = CertificateVerdict::Signature::OtherKey;
    else
        verdict.signature = CertificateVerdict::Signature::Invalid;
    return verdict;
}

// Expects a verdict from check(). It does not look at the signature result, so the register is
// also read for a certificate whose signature failed, though the report then leaves that out.
void lookUp(CertificateVerdict& verdict, Connection& connection) {
    if (verdict.fields.number.isEmpty())
        return;
    const TableSchema& table = Schema::tsertifikat();
    try {
        if (!connection.hasCertificateRegister()) {
            verdict.inRegister = CertificateVerdict::Register::Missing;
            return;
        }
        // Stands unless the read below finds a row: the callback is the only place that replaces
        // it, and it does not run when no record has this number.
        verdict.inRegister = CertificateVerdict::Register::Missing;
        std::vector<int> fields(size_t(table.fieldCount()));
        // All fields are read in table order, so position i in the row is field i, and `values`
        // can be indexed with the Tsertifikat constants, as fieldsOf() does.
        for (int i = 0; i < table.fieldCount(); ++i)
            fields[size_t(i)] = i;
        connection.read({table, fields, RowCondition::textEquals(Tsertifikat::Nomor, verdict.fields.number.toUtf8())},
                        [&](RecordId, const StoredRow& row) {
                            StoredValues values(fields.size());
                            for (int i = 0; i < table.fieldCount(); ++i) {
                                if (!row.isNull(i)) {
                                    // The view points into the row being read; QByteArray copies
                                    // the bytes, so `values` does not depend on it.
                                    const std::string_view text = row.text(i);
                                    values[size_t(i)] =
                                        StoredValue::text(QByteArray(text.data(), qsizetype(text.size())));
                                }
                            }
                            // The key id is handed over from the certificate itself, so it never
                            // counts as a difference; the nine other fields decide. Both sides
                            // hold dates as displayed, because the certificate was written through
                            // the same function.
                            CertificateFields held = Certificates::fieldsOf(values, verdict.fields.keyId);
                            if (held != verdict.fields) {
                                // Contents are compared before the revocation is looked at: a row
                                // that differs is reported as Different even when it is marked
                                // revoked.
                                verdict.inRegister = CertificateVerdict::Register::Different;
                                return;
                            }
                            const bool revoked =
                                FieldText::parseStoredBoolean(QString::fromUtf8(values[Tsertifikat::Dicabut].bytes));
                            verdict.inRegister =
                                revoked ? CertificateVerdict::Register::Revoked : CertificateVerdict::Register::Valid;
                            if (revoked) {
                                verdict.revokedOn = FieldText::parseStoredDate(
                                    QString::fromUtf8(values[Tsertifikat::Tanggal_Dicabut].bytes));
                                verdict.revokedWhy = QString::fromUtf8(values[Tsertifikat::Alasan_Dicabut].bytes);
                            }
                        });
    } catch (const DataError& error) {
        // Replaces the Missing set earlier, so a failed read is not told as an unknown number.
        // Only DataError is turned into a verdict; other exceptions reach the caller.
        verdict.inRegister = CertificateVerdict::Register::Unreadable;
        verdict.registerProblem = error.text();
    }
}

} // namespace CertificateCheck

QString CertificateVerdict::headline() const {
    switch (signature) {
    case Signature::NotCertificate:
        return QStringLiteral("BUKAN SERTIFIKAT: kode QR ini tidak berisi sertifikat DIKLAT.");
    case Signature::OtherVersion:
        return QStringLiteral("TIDAK DAPAT DIPERIKSA: %1; perbarui program DIKLAT.").arg(problem);
    case Signature::Damaged:
        return QStringLiteral("RUSAK: kode QR ini berisi sertifikat yang tidak utuh (%1).").arg(problem);
    case Signature::OtherKey:
        // Both ids go into one arg() call, which fills the places in a single pass. Chained calls
        // would also replace a "%2" occurring in the id read from the QR code.
        return QStringLiteral("TIDAK SAH: sertifikat ini ditandatangani dengan kunci lain (%1), bukan kunci kantor "
                              "yang dipakai memeriksa (%2).")
            .arg(fields.keyId, keyId);
    case Signature::Invalid:
        return QStringLiteral("TIDAK SAH: isi sertifikat ini tidak sama dengan yang ditandatangani kantor (ada yang "
                              "diubah), atau tanda tangannya palsu.");
    case Signature::Valid:
        break;
    }
    switch (inRegister) {
    case Register::Revoked:
        return QStringLiteral("DICABUT: tanda tangan sah, tetapi sertifikat ini sudah dicabut.");
    case Register::Different:
        return QStringLiteral("TIDAK SAH MENURUT REGISTER: tanda tangan sah, tetapi register kantor mencatat isi lain "
                              "untuk nomor ini.");
    case Register::Missing:
        return QStringLiteral("TIDAK TERDAFTAR: tanda tangan sah, tetapi nomor ini tidak ada dalam register "
                              "sertifikat basis data ini.");
    // Covers Valid, NotChecked and Unreadable, the same states that accepted() lets through. The
    // headline does not tell them apart; the register line in lines() does.
    default:
        return QStringLiteral("SAH: sertifikat ini ditandatangani kantor dan isinya tidak diubah.");
    }
}

QStringList CertificateVerdict::lines() const {
    QStringList lines{headline()};
    // In these three cases check() filled in no fields, so the headline, with its reason if there
    // is one, is the whole report.
    if (signature == Signature::NotCertificate || signature == Signature::Damaged ||
        signature == Signature::OtherVersion)
        return lines;
    lines << QStringLiteral("Nomor: %1").arg(fields.number) << QStringLiteral("Nama: %1").arg(fields.name)
          << QStringLiteral("NIP: %1").arg(fields.nip) << QStringLiteral("Unit: %1").arg(fields.unit)
          << QStringLiteral("Materi: %1").arg(fields.material)
          << QStringLiteral("Tanggal pelatihan: %1").arg(fields.trainingDate)
          << QStringLiteral("Selesai pelatihan: %1").arg(fields.completionDate)
          << QStringLiteral("Tanggal terbit: %1").arg(fields.issueDate)
          << QStringLiteral("Kantor: %1").arg(fields.office) << QStringLiteral("Kunci: %1").arg(fields.keyId);
    // With OtherKey or Invalid the fields are still listed, so the clerk sees what the paper
    // claims, but the report ends before the register.
    if (signature != Signature::Valid)
        return lines;
    switch (inRegister) {
    case Register::NotChecked:
        lines << QStringLiteral("Register: tidak diperiksa (basis data kantor tidak tersedia).");
        break;
    case Register::Valid:
        lines << QStringLiteral("Register: tercatat, tidak dicabut.");
        break;
    case Register::Revoked:
        // A revocation date that was empty or could not be read gives an invalid QDate and is
        // shown as "?", so the revocation itself is still told.
        lines << QStringLiteral("Register: DICABUT pada %1 (%2).")
                     .arg(revokedOn.isValid() ? FieldText::displayDate(revokedOn.startOfDay()) : QStringLiteral("?"),
                          revokedWhy);
        break;
    case Register::Missing:
        lines << QStringLiteral("Register: nomor ini tidak tercatat.");
        break;
    case Register::Different:
        lines << QStringLiteral("Register: isi yang tercatat untuk nomor ini berbeda.");
        break;
    case Register::Unreadable:
        lines << QStringLiteral("Register: tidak dapat dibaca. %1").arg(registerProblem);
        break;
    }
    return lines;
}
