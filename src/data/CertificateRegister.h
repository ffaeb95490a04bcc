#pragma once

#include "Connection.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

// The register of training certificates, the table Tsertifikat. A certificate is issued once for a
// training result that passed: it gets the next running number, formatted in the office's pattern,
// and keeps a copy of what it certifies (the participant, the material, the dates, the office and its
// head) with the signed text its QR code shows. Printing it again prints that same certificate. A
// change or a delete of its result revokes it (the engines do that in the same transaction as the
// write); a revoked certificate stays in the register, so no number is ever given twice.
//
// A certificate belongs to the result whose fields it copied: it is found by them, not by the
// result's record identity, which a restore rebuilding the file or a copy to another engine numbers
// anew. Two results alike in every copied field are one result to the register. Hasil keeps the
// identity the result had when the certificate was issued, for the record.
namespace CertificateRegister {

// What an issue needs from outside the database: the day, the office's details, how a running number
// is written, and the signed text of a certificate (its QR code), made from its register row.
struct Issue {
    QDate issued;
    QString office;
    QString head;
    QString headTitle;
    std::function<QString(qint64 serial, const QDate& issued)> number;
    // The values of the register row, every field but Kode set; returns Kode.
    std::function<QByteArray(const StoredValues& row)> seal;
};

struct Issued {
    enum class Outcome {
        New,       // a certificate was issued now
        Again,     // the result's certificate was there already and is printed again
        NotPassed, // the result is TIDAK LULUS: no certificate
        Gone,      // the result is no longer in the table
    };
    RecordId result = 0;
    RecordId certificate = 0; // 0 for NotPassed and Gone
    Outcome outcome = Outcome::Gone;
};

// Why a certificate was revoked, as the register keeps it.
inline const QString changedReason = QStringLiteral("hasil pelatihan diubah");
inline const QString deletedReason = QStringLiteral("hasil pelatihan dihapus");
inline const QString differsReason = QStringLiteral("hasil pelatihan berbeda dengan sertifikat");

// The office's pattern of certificate numbers: %TAHUN% is the year of issue, %NOMOR% the running
// number in six digits (more when it grows past them).
inline const QString defaultPattern = QStringLiteral("DIKLAT/%TAHUN%/%NOMOR%");
QString formatNumber(const QString& pattern, qint64 serial, const QDate& issued);

// Urut, the running number as the register stores it, and back (0 for anything else).
QByteArray storedSerial(qint64 serial);
qint64 serialOf(const QByteArray& stored);

// Whether a Tspp record passed, read as the grid reads its verdict.
bool passed(const StoredValues& result);
// The copied fields of a result as the register holds them, in the order of `copiedFields()`: texts
// with control characters blanked, an empty text for NULL, the completion date as stored or NULL.
StoredValues copiedValues(const StoredValues& result);
// The register's fields that hold them.
const std::vector<int>& copiedFields();
// The register row of a new certificate for `result` (its Tspp values, identity `resultId`), with
// running number `serial`; Kode is sealed last, over the rest.
StoredValues newCertificate(const StoredValues& result, RecordId resultId, qint64 serial, const Issue& issue);

// What an engine keeps of the register for the duration of one issue, in one transaction that it
// holds: the engines' SQL behind a few steps, the rules of issuing in one place.
class Store {
public:
    virtual qint64 lastSerial() = 0;
    // The Tspp record, all fields, or false when it is gone.
    virtual bool result(RecordId id, StoredValues& values) = 0;
    // The certificate not revoked whose copied fields (copiedFields()) hold `copied`, or 0.
    virtual RecordId validCertificate(const StoredValues& copied) = 0;
    virtual RecordId insert(const StoredValues& values) = 0;
    // Revokes the valid certificates issued for record `result` of participant `nip` (those no longer
    // matching it: a result changed by another program, which the engines' writes never saw).
    virtual void revokeEarlier(RecordId result, const QByteArray& nip, const QDate& day) = 0;

protected:
    ~Store() = default;
};

// The issue itself, for each result in turn, inside the engine's transaction.
std::vector<Issued> issue(Store& store, const std::vector<RecordId>& results, const Issue& issue);

} // namespace CertificateRegister
