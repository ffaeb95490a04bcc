// The text of a QR code as zbar reads it from any picture or PDF handed to `diklat-admin periksa`:
// parsed as a certificate and checked against a key; a parsed one is written again and must parse to
// the same fields.
#include "CertificateCheck.h"
#include "CertificateText.h"
#include "OfficeKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PublicKey key = PublicKey::fromText(QStringLiteral("UfhQXgvt9Gx8saiyifqPLKVs2aS/nq46nVTOqI1QQxc="));
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const CertificateVerdict verdict = CertificateCheck::check(text, key);
    verdict.lines();
    const CertificateText::Parsed parsed = CertificateText::parse(text);
    if (parsed.status == CertificateText::Parsed::Status::Certificate) {
        const CertificateText::Parsed again =
            CertificateText::parse(CertificateText::sealed(parsed.fields, parsed.signature));
        if (again.status != parsed.status || !(again.fields == parsed.fields) || again.signature != parsed.signature)
            std::abort();
    }
    return 0;
}
