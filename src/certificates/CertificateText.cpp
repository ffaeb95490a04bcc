/*
 * Writes certificate fields as labelled lines and reads them back strictly. One table of labels
 * and members drives both directions, so encode() and parse() agree on order and spelling. The
 * signature covers exactly what encode() returns, and a checker encodes the parsed fields again;
 * any change to its output therefore makes signatures already given fail. parse() accepts only
 * what would encode to the same lines, apart from line ends and empty lines at the end.
 */
#include "CertificateText.h"

#include <QList>
#include <algorithm>
#include <array>
#include <sodium.h>

namespace CertificateText {

namespace {
const QByteArray firstLine = "SERTIFIKAT DIKLAT v" + QByteArray::number(version);
const QByteArray anyVersion = "SERTIFIKAT DIKLAT v";
const QByteArray signatureLabel = "TTD";

struct Line {
    const char* label;
    QString CertificateFields::*field;
};
// The fields in their fixed order; a new field is a new version.
const std::array<Line, 10> lines{{
    {"Nomor", &CertificateFields::number},
    {"Nama", &CertificateFields::name},
    {"NIP", &CertificateFields::nip},
    {"Unit", &CertificateFields::unit},
    {"Materi", &CertificateFields::material},
    {"Pelatihan", &CertificateFields::trainingDate},
    {"Selesai", &CertificateFields::completionDate},
    {"Terbit", &CertificateFields::issueDate},
    {"Kantor", &CertificateFields::office},
    {"Kunci", &CertificateFields::keyId},
}};

// A value stays on its line: a line break (or another control character) becomes a blank.
QByteArray oneLine(const QString& value) {
    // Works on UTF-8 bytes: those of a multi-byte character are all 0x80 or more, so none is
    // split. The cast matters where char is signed, since such bytes would otherwise be negative
    // and count as below 0x20.
    QByteArray text = value.toUtf8();
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return text;
}

Parsed damaged(const QString& problem) {
    Parsed parsed;
    parsed.status = Parsed::Status::Damaged;
    parsed.problem = problem;
    return parsed;
}
} // namespace

// An empty field still gets its line, as in "Selesai: " with the blank after the colon, which
// parse() requires.
QByteArray encode(const CertificateFields& fields) {
    QByteArray text = firstLine + '\n';
    for (const Line& line : lines)
        text += QByteArray(line.label) + ": " + oneLine(fields.*line.field) + '\n';
    return text;
}

QByteArray sealed(const CertificateFields& fields, const QByteArray& signature) {
    return encode(fields) + signatureLabel + ": " + signature.toBase64();
}

Parsed parse(const QByteArray& text) {
    QList<QByteArray> found = text.split('\n');
    for (QByteArray& line : found) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!found.isEmpty() && found.last().isEmpty())
        found.removeLast();
    if (found.isEmpty() || !found.first().startsWith(anyVersion))
        return {};
    // The prefix matched, so a first line ending in "v2" is told as another version, not as
    // damage.
    if (found.first() != firstLine) {
        Parsed parsed;
        parsed.status = Parsed::Status::OtherVersion;
        parsed.problem = QStringLiteral("kode ini bertanda versi '%1', sedangkan program ini mengenal versi %2")
                             .arg(QString::fromUtf8(found.first().mid(anyVersion.size())))
                             .arg(version);
        return parsed;
    }
    // Ten fields, the first line and the TTD line make 12. This check also keeps the indexing
    // below within the list.
    if (found.size() != qsizetype(lines.size()) + 2)
        return damaged(
            QStringLiteral("kode ini memuat %1 baris, seharusnya %2").arg(found.size()).arg(lines.size() + 2));
    Parsed parsed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArray prefix = QByteArray(lines[i].label) + ": ";
        const QByteArray& line = found[qsizetype(i) + 1];
        if (!line.startsWith(prefix))
            return damaged(
                QStringLiteral("baris %1 seharusnya diawali '%2:'").arg(i + 2).arg(QLatin1String(lines[i].label)));
        const QByteArray value = line.mid(prefix.size());
        const QString decoded = QString::fromUtf8(value);
        // Text that is not UTF-8, or a control character that encode() never writes, would be shown
        // as something else than what was signed.
        const bool control = std::any_of(value.begin(), value.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
        // The round trip finds invalid UTF-8: a lone byte FF decodes to U+FFFD, which encodes as
        // EF BF BD and so differs.
        if (control || decoded.toUtf8() != value)
            return damaged(QStringLiteral("baris %1 bukan teks yang sah").arg(i + 2));
        parsed.fields.*lines[i].field = decoded;
    }
    const QByteArray& last = found.last();
    const QByteArray prefix = signatureLabel + ": ";
    if (!last.startsWith(prefix))
        return damaged(QStringLiteral("baris terakhir seharusnya tanda tangan (TTD:)"));
    // Without the abort option Qt skips characters that are not base64, and a damaged signature
    // could still decode.
    const auto signature =
        QByteArray::fromBase64Encoding(last.mid(prefix.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES)
        return damaged(QStringLiteral("tanda tangan tidak utuh"));
    parsed.signature = signature.decoded;
    parsed.status = Parsed::Status::Certificate;
    return parsed;
}

} // namespace CertificateText
