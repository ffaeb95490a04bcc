#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text a certificate's QR code holds: its fields, one a line under a versioned first line, then
// the office's Ed25519 signature. A phone's camera shows it as it is, so every line reads as Indonesian:
//
//     SERTIFIKAT DIKLAT v1
//     Nomor: DIKLAT/2027/000123
//     Nama: Siti Nurhaliza
//     ...
//     Kunci: 1a2b3c4d
//     TTD: <the signature in base64>
//
// What is signed is the text up to the TTD line as encode() writes it from the fields, so a reader
// that changed the line ends (CR LF) still checks, and a changed character in any field does not.
struct CertificateFields {
    QString number;
    QString name;
    QString nip;
    QString unit;
    QString material;
    QString trainingDate;   // as the result carries it, a text
    QString completionDate; // dd/MM/yyyy, empty when the result has none
    QString issueDate;      // dd/MM/yyyy
    QString office;
    QString keyId; // the first 4 bytes of the signing key's hash, in hex: which key signed

    friend bool operator==(const CertificateFields&, const CertificateFields&) = default;
};

namespace CertificateText {

inline constexpr int version = 1;

// The signed part: the first line and every field, each line ending in "\n".
QByteArray encode(const CertificateFields& fields);
// The whole text: the signed part and the TTD line with the 64 bytes of the signature.
QByteArray sealed(const CertificateFields& fields, const QByteArray& signature);

struct Parsed {
    enum class Status {
        Certificate,    // every line as it should be
        NotCertificate, // a text of something else: another QR code, a web address
        OtherVersion,   // a certificate of a version this program does not know
        Damaged,        // begins as a certificate, but a line is missing, out of order or unreadable
    };
    Status status = Status::NotCertificate;
    CertificateFields fields;
    QByteArray signature; // 64 bytes when status is Certificate
    QString problem;      // for Damaged and OtherVersion: what is wrong, for the message
};
Parsed parse(const QByteArray& text);

} // namespace CertificateText
