#pragma once

#include "CertificateText.h"

#include <QDate>
#include <QStringList>

class Connection;
class PublicKey;

// The check of one certificate's QR text: whether the office's key signed exactly these fields, and,
// where the office's database is at hand, whether the certificate was revoked since.
struct CertificateVerdict {
    enum class Signature {
        Valid,          // signed by the key, every field as signed
        Invalid,        // a field was changed, or another key signed it under this key's name
        OtherKey,       // it names another key than the one it was checked with
        NotCertificate, // the QR code holds something else
        OtherVersion,
        Damaged,
    };
    enum class Register {
        NotChecked, // no database at hand
        Valid,      // in the register, not revoked
        Revoked,
        Missing,   // no certificate of this number in the register
        Different, // the register's certificate of this number says something else
        Unreadable,
    };

    Signature signature = Signature::NotCertificate;
    CertificateFields fields;
    QString keyId;   // of the key it was checked with
    QString problem; // Damaged, OtherVersion: what is wrong
    Register inRegister = Register::NotChecked;
    QDate revokedOn;
    QString revokedWhy;
    QString registerProblem;

    bool signatureValid() const { return signature == Signature::Valid; }
    // Valid, and not revoked nor contradicted by the register.
    bool accepted() const {
        return signatureValid() && inRegister != Register::Revoked && inRegister != Register::Different &&
               inRegister != Register::Missing;
    }
    // The first line: the verdict in a few words ("SAH", "TIDAK SAH: ...").
    QString headline() const;
    // The whole report for the clerk: the verdict, the fields, the register.
    QStringList lines() const;
};

namespace CertificateCheck {
CertificateVerdict check(const QByteArray& text, const PublicKey& key);
// Adds what the register says of the certificate (by its number). A database that cannot be read is
// told in the verdict, not thrown.
void lookUp(CertificateVerdict& verdict, Connection& connection);
} // namespace CertificateCheck
