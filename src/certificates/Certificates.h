#pragma once

#include "CertificateRegister.h"
#include "CertificateText.h"
#include "Connection.h"
#include "ReportDocument.h"

#include <QDate>
#include <QString>
#include <vector>

class OfficeKey;
class Settings;

// Issuing and printing the training certificates of passed results (see docs/certificates.md).
namespace Certificates {

inline constexpr const char* layoutFile = "sertifikat.rpt";

// What the settings say of the office, for the certificates it issues.
struct Office {
    QString name;
    QString logo;
    QString head;
    QString headTitle;
    QString pattern;
    static Office of(const Settings& settings);
    // Throws CertificateError when the office's name is not set: a certificate names who issued it.
    void require() const;
};

// What the QR code of a certificate says, from its register row.
CertificateFields fieldsOf(const StoredValues& row, const QString& keyId);
// The certificate's QR text, signed with the office's key.
QByteArray seal(const StoredValues& row, const OfficeKey& key);

// The certificates one print asked for, and what became of each result it chose.
struct Batch {
    std::vector<RecordId> certificates; // identities in the register, ascending: the order they print in
    int issued = 0;                     // new ones
    int again = 0;                      // printed before, printed again with the same number
    int notPassed = 0;                  // TIDAK LULUS: no certificate
    int gone = 0;                       // deleted meanwhile
    // For the clerk: how many results got no certificate and why; empty when every one got one.
    QString leftOut() const;
};

// The results that a selection formula of Tspp selects (the options of frmcetak), in table order.
// Throws EngineError for a formula that is wrong, DataError when the database cannot be read.
std::vector<RecordId> selectResults(Connection& connection, const QString& formula);

// Issues the certificates of these results, or finds those they have, in one transaction; the
// register is made first where it is missing. Throws CertificateError, DataError.
Batch issue(Connection& connection, const std::vector<RecordId>& results, const Settings& settings,
            const OfficeKey& key, const QDate& today = QDate::currentDate());

// sertifikat.rpt of the data folder, read and checked before anything is issued. Throws EngineError.
ReportLayout layout(const Settings& settings);
// The certificates of a batch as a report of that layout. Throws EngineError.
ReportDocument document(const Settings& settings, ReportLayout layout, const Batch& batch);
inline ReportDocument document(const Settings& settings, const Batch& batch) {
    return document(settings, layout(settings), batch);
}

} // namespace Certificates
