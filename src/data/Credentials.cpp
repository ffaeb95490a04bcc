#include "Credentials.h"

#include "DataError.h"
#include "Settings.h"

#include <sodium.h>

namespace {
void initSodium() {
    // Safe to call more than once; it only fails when no source of randomness is available.
    if (sodium_init() < 0)
        throw DataError(DataError::Kind::Other, QStringLiteral("Pustaka kriptografi tidak dapat dimulai."));
}

// The password as UTF-8 bytes, wiped when it goes out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : bytes_(text.toUtf8()) {}
    ~SecretBytes() { Credentials::wipe(bytes_); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const char* data() const { return bytes_.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(bytes_.size()); }

private:
    QByteArray bytes_;
};
} // namespace

namespace Credentials {
bool configured(const Settings& settings) {
    // Either key alone still asks for a login, which then cannot pass: a half-written login locks the
    // program rather than opening it without a check.
    return settings.contains(Settings::Key::LoginUser) || settings.contains(Settings::Key::LoginPasswordHash);
}

QString user(const Settings& settings) {
    return settings.text(Settings::Key::LoginUser);
}

bool passwordMatches(const Settings& settings, const QString& password) {
    if (!settings.contains(Settings::Key::LoginPasswordHash))
        return false;
    return verifyPassword(settings.text(Settings::Key::LoginPasswordHash).toLatin1(), password);
}

void store(Settings& settings, const QString& user, const QString& password) {
    const QByteArray hash = hashPassword(password);
    settings.setValue(Settings::Key::LoginUser, user);
    settings.setValue(Settings::Key::LoginPasswordHash, QString::fromLatin1(hash));
}

void clear(Settings& settings) {
    settings.remove(Settings::Key::LoginUser);
    settings.remove(Settings::Key::LoginPasswordHash);
}

QByteArray hashPassword(const QString& password) {
    initSodium();
    const SecretBytes secret(password);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw DataError(DataError::Kind::Other, QStringLiteral("Kata sandi tidak dapat diolah: memori tidak cukup."));
    }
    return QByteArray(hash);
}

bool verifyPassword(const QByteArray& hash, const QString& password) {
    // libsodium reads the hash as a C string: one with an embedded zero or no end is no valid hash.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES || hash.contains('\0'))
        return false;
    initSodium();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

void wipe(QString& secret) {
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), static_cast<size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray& secret) {
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}
} // namespace Credentials
