#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

class Settings;

// A failure of the certificates' keys, texts or pictures, worded for the clerk (Indonesian).
class CertificateError : public std::runtime_error {
public:
    explicit CertificateError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The office's public key: what anyone checks a certificate with. Published as base64 text.
class PublicKey {
public:
    // From its base64 text (what `diklat-admin kunci publik` prints). Throws CertificateError.
    static PublicKey fromText(const QString& text);
    explicit PublicKey(QByteArray bytes);

    const QByteArray& bytes() const { return bytes_; }
    QString text() const;
    // The first 4 bytes of its BLAKE2b hash in hex; a certificate names the key that signed it so.
    QString id() const;
    bool verifies(const QByteArray& message, const QByteArray& signature) const;

private:
    QByteArray bytes_;
};

// The office's key pair for signing certificates (Ed25519, libsodium). The secret key lives in a file
// of its own beside the settings file (never in the data folder, so no copy of that folder, no export
// and no backup of DIKLAT.mdb holds it), readable by its owner alone; in memory it is held in
// libsodium's guarded memory and wiped when the key goes. It is never printed or shown.
class OfficeKey {
public:
    // The folder of the key files: "sertifikat" beside the settings file.
    static QString folder(const Settings& settings);
    static QString secretPath(const Settings& settings);
    static QString publicPath(const Settings& settings);
    static bool exists(const Settings& settings);

    // Makes a new key pair and writes both files; refuses when a secret key is there already.
    // Throws CertificateError.
    static OfficeKey create(const Settings& settings);
    // Reads the secret key; refuses a file that others may read. Throws CertificateError.
    static OfficeKey load(const Settings& settings);
    // The public key alone, from its file, or else from the secret key. Throws CertificateError.
    static PublicKey loadPublic(const Settings& settings);

    // A copy of the secret key in `path`, sealed with a passphrase (Argon2id and XSalsa20-Poly1305),
    // readable by its owner alone; refuses an existing file. Throws CertificateError.
    void backUp(const QString& path, const QString& passphrase) const;
    // The key of a copy made by backUp() becomes the office's key. Refuses a wrong passphrase, a
    // damaged file, and a different key while there is one. Throws CertificateError.
    static OfficeKey restore(const Settings& settings, const QString& path, const QString& passphrase);

    ~OfficeKey();
    OfficeKey(OfficeKey&&) noexcept;
    OfficeKey& operator=(OfficeKey&&) noexcept;

    const PublicKey& publicKey() const { return public_; }
    // The 64-byte detached signature of `message`.
    QByteArray sign(const QByteArray& message) const;

private:
    struct Secret;
    OfficeKey(std::unique_ptr<Secret> secret, PublicKey publicKey);
    static OfficeKey fromSeed(const unsigned char* seed);
    void write(const Settings& settings) const;

    std::unique_ptr<Secret> secret_;
    PublicKey public_;
};
