/*
 * Makes, stores, loads, backs up and restores the Ed25519 key pair that signs certificates, and
 * checks signatures with its public half. The 32-byte seed is what the key file and the backup
 * hold; create(), load() and restore() each end in fromSeed(), which derives both keys from it
 * again. Files holding the seed go through writeOwnerOnly(), which never replaces an existing
 * file, so a key in use cannot be overwritten. Failures surface as CertificateError, except that
 * verifies() answers false and an unusable public key file sends loadPublic() to the secret key.
 */
#include "OfficeKey.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The first line of each kind of file. load() and restore() compare it whole, so changing a text
// here makes the files already written unreadable.
const QByteArray secretHeader = "DIKLAT KUNCI RAHASIA v1";
const QByteArray backupHeader = "DIKLAT CADANGAN KUNCI v1";

QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// sodium_init() returns 1 when the library is ready already, so only a negative result is a
// failure and calling this again costs nothing.
void initialiseSodium() {
    if (sodium_init() < 0)
        throw CertificateError(QStringLiteral("Pustaka kriptografi libsodium tidak dapat dipakai."));
}

// Wipes what a QByteArray holds before it goes.
struct Wiped {
    QByteArray bytes;
    ~Wiped() {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

// Writes a new file that only its owner may read: it is made so, never first readable by others.
// Refuses an existing file; on a failure nothing is left.
void writeOwnerOnly(const QString& path, const QByteArray& content) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the check for an existing file and the creation one step, so two runs cannot
    // both create it. The umask can only take permissions away from the mode given here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Kept at once, because building the message may change errno.
        const int error = errno;
        throw CertificateError(error == EEXIST ? QStringLiteral("Berkas %1 sudah ada; tidak ditimpa.").arg(shown(path))
                                               : QStringLiteral("Berkas %1 tidak dapat dibuat: %2.")
                                                     .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
    }
    // write() may take only part of the data. Of 69 bytes, if the first call takes 40, the next
    // starts at offset 40 and asks for the remaining 29.
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    // The file counts as written only once fsync() has put it on the disk; a lost key could not be
    // made again.
    const bool complete = written == content.size() && ::fsync(fd) == 0;
    // Saved before close() and unlink(), which may set errno themselves.
    const int error = errno;
    ::close(fd);
    // A partial file must go, or O_EXCL would refuse the next attempt at the same path.
    if (!complete) {
        ::unlink(name.constData());
        throw CertificateError(QStringLiteral("Berkas %1 tidak dapat ditulis: %2.")
                                   .arg(shown(path), QString::fromLocal8Bit(std::strerror(error))));
    }
}

// `what` opens the error message and names the kind of file. No more than 4096 bytes are returned;
// whether they make sense is for the caller to check.
QByteArray readSmallFile(const QString& path, const QString& what) {
    QFile file(path);
    if (!file.exists())
        throw CertificateError(QStringLiteral("%1 %2 tidak ada.").arg(what, shown(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw CertificateError(
            QStringLiteral("%1 %2 tidak dapat dibaca: %3.").arg(what, shown(path), file.errorString()));
    // A key file is a few lines; anything large is not one.
    return file.read(4096);
}

// Strict base64 of exactly `size` bytes, or an empty array, which callers take as failure. A
// 32-byte key is 44 characters of text; trimming drops the line end that the files put after it.
QByteArray decoded(const QByteArray& base64, qsizetype size) {
    const auto result = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return result && result.decoded.size() == size ? result.decoded : QByteArray();
}

// The value of a "name: value" line of a backup file.
QByteArray valueOf(const QList<QByteArray>& lines, const QByteArray& name) {
    // The first line with the name wins. For "garam" the 5 letters and the 2 of ": " are skipped,
    // so the value starts at position 7.
    for (const QByteArray& line : lines) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    }
    // An empty value fails the size check in decoded() and the number parsing in restore(), so a
    // missing line is refused there.
    return {};
}
} // namespace

// Takes the bytes without checking their length; verifies() does that before using them.
PublicKey::PublicKey(QByteArray bytes) : bytes_(std::move(bytes)) {}

PublicKey PublicKey::fromText(const QString& text) {
    const QByteArray bytes = decoded(text.toLatin1(), crypto_sign_PUBLICKEYBYTES);
    if (bytes.isEmpty())
        throw CertificateError(QStringLiteral("'%1' bukan kunci publik sertifikat DIKLAT (44 karakter base64, seperti "
                                              "yang dicetak diklat-admin kunci publik).")
                                   .arg(text.left(60)));
    return PublicKey(bytes);
}

QString PublicKey::text() const {
    return QString::fromLatin1(bytes_.toBase64());
}

// The full hash is computed and then cut: bytes 0a 1b 2c 3d at its start give "0a1b2c3d". BLAKE2b
// mixes the output length into the result, so asking it for 4 bytes directly would change every
// id.
QString PublicKey::id() const {
    initialiseSodium();
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes_.constData()),
                       size_t(bytes_.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), 4).toHex());
}

bool PublicKey::verifies(const QByteArray& message, const QByteArray& signature) const {
    initialiseSodium();
    // libsodium gets bare pointers for the signature and the key and would read past the end of
    // shorter arrays, so other sizes are answered with false first.
    if (signature.size() != crypto_sign_BYTES || bytes_.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       size_t(message.size()),
                                       reinterpret_cast<const unsigned char*>(bytes_.constData())) == 0;
}

// The secret key and its seed in libsodium's guarded memory: locked out of swap, wiped when freed.
struct OfficeKey::Secret {
    unsigned char* key = nullptr;  // crypto_sign_SECRETKEYBYTES
    unsigned char* seed = nullptr; // crypto_sign_SEEDBYTES
    // Needs libsodium initialised, which fromSeed() does before making one.
    Secret() {
        key = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SECRETKEYBYTES));
        seed = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SEEDBYTES));
        // The destructor does not run for a constructor that throws, so whichever allocation
        // succeeded is freed here; sodium_free() accepts null.
        if (!key || !seed) {
            sodium_free(key);
            sodium_free(seed);
            throw CertificateError(QStringLiteral("Memori untuk kunci sertifikat tidak tersedia."));
        }
    }
    ~Secret() {
        sodium_free(key);
        sodium_free(seed);
    }
    // A copy would free the same memory a second time.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

OfficeKey::OfficeKey(std::unique_ptr<Secret> secret, PublicKey publicKey)
    : secret_(std::move(secret)), public_(std::move(publicKey)) {}
// The destructor and moves are defined here because unique_ptr needs the complete Secret to delete
// it, and the header only declares it. A moved-from key has no secret left and must not sign, be
// written or be backed up.
OfficeKey::~OfficeKey() = default;
OfficeKey::OfficeKey(OfficeKey&&) noexcept = default;
OfficeKey& OfficeKey::operator=(OfficeKey&&) noexcept = default;

// With the settings in /a/b.ini the keys are in /a/sertifikat.
QString OfficeKey::folder(const Settings& settings) {
    return QFileInfo(settings.filePath()).absolutePath() + QStringLiteral("/sertifikat");
}

QString OfficeKey::secretPath(const Settings& settings) {
    return folder(settings) + QStringLiteral("/kunci-rahasia");
}

QString OfficeKey::publicPath(const Settings& settings) {
    return folder(settings) + QStringLiteral("/kunci-publik");
}

// Looks only for the file, not whether its content is a usable key; load() finds that out.
bool OfficeKey::exists(const Settings& settings) {
    return QFileInfo::exists(secretPath(settings));
}

// `seed` must point to crypto_sign_SEEDBYTES bytes. They are copied, so the caller still has to
// wipe its own. The same seed gives the same pair each time, which is why storing the seed is
// enough.
OfficeKey OfficeKey::fromSeed(const unsigned char* seed) {
    initialiseSodium();
    auto secret = std::make_unique<Secret>();
    std::memcpy(secret->seed, seed, crypto_sign_SEEDBYTES);
    QByteArray publicBytes(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicBytes.data()), secret->key, secret->seed);
    return OfficeKey(std::move(secret), PublicKey(publicBytes));
}

void OfficeKey::write(const Settings& settings) const {
    const QString keys = folder(settings);
    if (!QDir().mkpath(keys))
        throw CertificateError(QStringLiteral("Folder kunci %1 tidak dapat dibuat.").arg(shown(keys)));
    // Also narrows a folder that existed before with wider permissions.
    QFile::setPermissions(keys, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Wiped content;
    content.bytes =
        secretHeader + '\n' +
        QByteArray::fromRawData(reinterpret_cast<const char*>(secret_->seed), crypto_sign_SEEDBYTES).toBase64() + '\n';
    // The secret file comes first: if one exists this throws, and the public key beside it stays
    // as it was.
    writeOwnerOnly(secretPath(settings), content.bytes);
    // The public key is for anyone; a stale one beside a new secret key would mislead.
    QFile::remove(publicPath(settings));
    // Failing to write this file is not an error, since loadPublic() can derive the public key
    // from the secret one.
    QFile publicFile(publicPath(settings));
    if (publicFile.open(QIODevice::WriteOnly))
        publicFile.write(public_.text().toLatin1() + '\n');
}

OfficeKey OfficeKey::create(const Settings& settings) {
    // Gives the clerk a clear message early; should a key file appear after this check,
    // writeOwnerOnly() still refuses it.
    if (exists(settings)) {
        throw CertificateError(QStringLiteral("Kunci sertifikat kantor sudah ada di %1; kunci baru tidak dibuat. "
                                              "Kunci yang ada tetap dipakai untuk menandatangani.")
                                   .arg(shown(secretPath(settings))));
    }
    initialiseSodium();
    unsigned char seed[crypto_sign_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    OfficeKey key = fromSeed(seed);
    // sodium_memzero() is not optimised away as a plain memset() of a dying array may be. It comes
    // before write(), which can throw.
    sodium_memzero(seed, sizeof seed);
    key.write(settings);
    return key;
}

OfficeKey OfficeKey::load(const Settings& settings) {
    const QString path = secretPath(settings);
    if (!QFileInfo::exists(path)) {
        throw CertificateError(QStringLiteral("Kunci sertifikat kantor belum ada (%1). Buat dengan perintah "
                                              "diklat-admin kunci buat, atau pulihkan cadangannya dengan "
                                              "diklat-admin kunci pulihkan BERKAS.")
                                   .arg(shown(path)));
    }
    struct stat info {};
    // Any permission for group or others counts, not just reading: mode 0640 leaves 040 after the
    // mask and is refused, 0600 leaves 0.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw CertificateError(QStringLiteral("Berkas kunci rahasia %1 dapat dibaca pengguna lain, jadi tidak dipakai. "
                                              "Batasi dengan perintah: chmod 600 \"%1\"")
                                   .arg(shown(path)));
    }
    Wiped content;
    content.bytes = readSmallFile(path, QStringLiteral("Berkas kunci rahasia"));
    const QList<QByteArray> lines = content.bytes.split('\n');
    Wiped seed;
    // Header on the first line, seed on the second. The size is tested first so that both lines
    // exist; a wrong header or bad base64 leaves the seed empty, and one message covers both.
    if (lines.size() >= 2 && lines[0].trimmed() == secretHeader)
        seed.bytes = decoded(lines[1], crypto_sign_SEEDBYTES);
    if (seed.bytes.isEmpty()) {
        throw CertificateError(QStringLiteral("Berkas %1 bukan kunci rahasia sertifikat DIKLAT atau rusak. Pulihkan "
                                              "kunci dari cadangannya dengan diklat-admin kunci pulihkan BERKAS.")
                                   .arg(shown(path)));
    }
    return fromSeed(reinterpret_cast<const unsigned char*>(seed.bytes.constData()));
}

PublicKey OfficeKey::loadPublic(const Settings& settings) {
    QFile file(publicPath(settings));
    // Trying this file first lets a user who may not read the secret key still check certificates.
    // A missing, unreadable or malformed file falls through to load(), whose errors then reach the
    // caller.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = decoded(file.read(256), crypto_sign_PUBLICKEYBYTES);
        if (!bytes.isEmpty())
            return PublicKey(bytes);
    }
    return load(settings).publicKey();
}

QByteArray OfficeKey::sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length output is null because an Ed25519 signature has a fixed size. No initialising is
    // needed: a key comes from fromSeed(), which has done it.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()),
                         secret_->key);
    return signature;
}

void OfficeKey::backUp(const QString& path, const QString& passphrase) const {
    initialiseSodium();
    // Fresh for each backup, so two backups of one key under one passphrase differ. Neither is
    // secret; both go into the file, as restore() cannot open it without them.
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    // Written into the file too, so that a backup still opens if these limits are changed later.
    const unsigned long long ops = crypto_pwhash_OPSLIMIT_MODERATE;
    const size_t memory = crypto_pwhash_MEMLIMIT_MODERATE;
    Wiped secret;
    secret.bytes = passphrase.toUtf8();
    // The key derived from the passphrase, which opens the backup, so it is kept in guarded memory
    // and freed right after sealing.
    auto* box = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    if (!box)
        throw CertificateError(QStringLiteral("Memori untuk kunci sertifikat tidak tersedia."));
    const bool derived =
        crypto_pwhash(box, crypto_secretbox_KEYBYTES, secret.bytes.constData(), size_t(secret.bytes.size()), salt, ops,
                      memory, crypto_pwhash_ALG_ARGON2ID13) == 0;
    // 16 bytes of authentication tag and the 32 of the seed: 48 in all, 64 characters in base64.
    QByteArray sealed(crypto_secretbox_MACBYTES + crypto_sign_SEEDBYTES, '\0');
    if (derived)
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()), secret_->seed, crypto_sign_SEEDBYTES,
                              nonce, box);
    sodium_free(box);
    // Thrown only after `box` is freed, which is why the result was kept in a variable.
    if (!derived)
        throw CertificateError(QStringLiteral("Memori komputer tidak cukup untuk mengunci cadangan kunci."));
    const auto base64 = [](const unsigned char* bytes, size_t size) {
        return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)).toBase64();
    };
    // restore() finds the values by these names, so both must change together. The "publik" line
    // is not read back; it shows whose key the backup holds.
    const QByteArray content = backupHeader + "\npublik: " + public_.text().toLatin1() +
                               "\nargon2id: " + QByteArray::number(ops) + ' ' + QByteArray::number(qulonglong(memory)) +
                               "\ngaram: " + base64(salt, sizeof salt) + "\nnonce: " + base64(nonce, sizeof nonce) +
                               "\nkunci: " + sealed.toBase64() + '\n';
    writeOwnerOnly(path, content);
}

OfficeKey OfficeKey::restore(const Settings& settings, const QString& path, const QString& passphrase) {
    initialiseSodium();
    const QByteArray content = readSmallFile(path, QStringLiteral("Berkas cadangan kunci"));
    const QList<QByteArray> lines = content.split('\n');
    const auto notBackup = [&path] {
        return CertificateError(
            QStringLiteral("Berkas %1 bukan cadangan kunci sertifikat DIKLAT atau rusak.").arg(shown(path)));
    };
    if (lines.isEmpty() || lines[0].trimmed() != backupHeader)
        throw notBackup();
    const QByteArray salt = decoded(valueOf(lines, "garam"), crypto_pwhash_SALTBYTES);
    const QByteArray nonce = decoded(valueOf(lines, "nonce"), crypto_secretbox_NONCEBYTES);
    const QByteArray sealed = decoded(valueOf(lines, "kunci"), crypto_secretbox_MACBYTES + crypto_sign_SEEDBYTES);
    const QList<QByteArray> limits = valueOf(lines, "argon2id").split(' ');
    // For "3 268435456" the split gives the two limits. value() returns an empty array for a
    // missing part, which toULongLong() reports as not a number, so a short line is refused
    // without an index check.
    bool opsOk = false;
    bool memoryOk = false;
    const qulonglong ops = limits.value(0).toULongLong(&opsOk);
    const qulonglong memory = limits.value(1).toULongLong(&memoryOk);
    // Limits far beyond what backUp() writes would make a crafted file take hours or all memory.
    if (salt.isEmpty() || nonce.isEmpty() || sealed.isEmpty() || !opsOk || !memoryOk ||
        ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        memory < crypto_pwhash_MEMLIMIT_MIN || memory > crypto_pwhash_MEMLIMIT_SENSITIVE)
        throw notBackup();
    Wiped secret;
    secret.bytes = passphrase.toUtf8();
    auto* box = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    auto* seed = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SEEDBYTES));
    // Has to run on every path out from here on, since these two pointers have no owner that frees
    // them; it also copes with a null one.
    const auto freeAll = [&] {
        sodium_free(box);
        sodium_free(seed);
    };
    if (!box || !seed) {
        freeAll();
        throw CertificateError(QStringLiteral("Memori untuk kunci sertifikat tidak tersedia."));
    }
    // The tag is checked before anything is decrypted. A wrong passphrase derives another key and
    // fails the tag just as a damaged file does, so the message must name both causes. If the
    // derivation fails, opening is not tried.
    const bool opened =
        crypto_pwhash(box, crypto_secretbox_KEYBYTES, secret.bytes.constData(), size_t(secret.bytes.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), ops, size_t(memory),
                      crypto_pwhash_ALG_ARGON2ID13) == 0 &&
        crypto_secretbox_open_easy(seed, reinterpret_cast<const unsigned char*>(sealed.constData()),
                                   size_t(sealed.size()), reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   box) == 0;
    if (!opened) {
        freeAll();
        throw CertificateError(QStringLiteral("Kata sandi cadangan kunci %1 salah (atau berkasnya rusak); kunci tidak "
                                              "dipulihkan.")
                                   .arg(shown(path)));
    }
    // fromSeed() has its own copy of the seed, so both buffers can go before the checks that may
    // throw.
    OfficeKey key = fromSeed(seed);
    freeAll();
    if (exists(settings)) {
        const OfficeKey current = load(settings);
        // Restoring the key already in use succeeds without writing anything.
        if (current.publicKey().bytes() == key.publicKey().bytes())
            return key;
        // A different key is never replaced: the message gives both ids so the clerk can tell
        // which key the certificates name.
        throw CertificateError(
            QStringLiteral("Sudah ada kunci sertifikat lain di %1 (kunci %2; cadangan ini kunci %3), "
                           "jadi tidak ditimpa. Pindahkan berkas itu dulu bila memang kunci cadangan "
                           "yang harus dipakai.")
                .arg(shown(secretPath(settings)), current.publicKey().id(), key.publicKey().id()));
    }
    key.write(settings);
    return key;
}
