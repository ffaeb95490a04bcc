/*
 * Creates, shows, backs up and restores the office's certificate key from the command line.
 * runKeys picks the action, and each action leaves the key work to OfficeKey and turns its
 * CertificateError into the AdminError that runAdmin prints. The secret key itself is not printed,
 * only its path and the public half. A passphrase lives in a local string of the action that asked
 * for it, and that action must wipe it on success and on failure alike.
 */
#include "AdminPrompt.h"
#include "AdminTool.h"

#include "Credentials.h"
#include "OfficeKey.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Makes a path absolute for messages, so a relative name tells where the file really is:
// "kunci.bak" typed in /home/kantor is shown as /home/kantor/kunci.bak.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The passphrase of a key backup: asked twice on a terminal, or the first line of standard input.
QString newPassphrase(AdminIo& io) {
    QString passphrase =
        AdminPrompt::inputIsTerminal(io)
            ? AdminPrompt::askTwice(io, QStringLiteral("Kata sandi cadangan kunci: "),
                                    QStringLiteral("Ulangi kata sandi: "),
                                    QStringLiteral("kedua kata sandi tidak sama; cadangan tidak dibuat"))
            : AdminPrompt::readLine(io, QStringLiteral("tidak ada kata sandi pada masukan standar"));
    // The rule holds for typed and piped passphrases alike. Seven characters are refused and eight
    // accepted; the refused text is wiped here because the caller does not receive it.
    if (passphrase.size() < 8) {
        Credentials::wipe(passphrase);
        throw AdminError(QStringLiteral("kata sandi cadangan kunci paling sedikit 8 karakter; cadangan tidak dibuat"));
    }
    return passphrase;
}

// Asks once for the passphrase of an existing backup. No minimum length is imposed here, unlike
// for a new backup; the text goes on as it was entered.
QString passphrase(AdminIo& io) {
    if (!AdminPrompt::inputIsTerminal(io))
        return AdminPrompt::readLine(io, QStringLiteral("tidak ada kata sandi pada masukan standar"));
    std::optional<QString> typed = AdminPrompt::readHidden(io, QStringLiteral("Kata sandi cadangan kunci: "));
    if (!typed)
        throw AdminError(QStringLiteral("tidak ada kata sandi yang diketik"));
    // Moved out of the optional rather than copied, so that no second copy of the secret is made
    // here.
    return *std::move(typed);
}

void printPublic(const PublicKey& key, AdminIo& io) {
    io.out << "Kunci publik sertifikat (kunci " << key.id() << "):\n" << key.text() << '\n';
}

// Prints the public key right after creation, with the advice to publish it and to back up the
// secret one.
int makeKey(Settings& settings, AdminIo& io) {
    try {
        const OfficeKey key = OfficeKey::create(settings);
        io.out << "Kunci sertifikat kantor dibuat. Kunci rahasia: " << shown(OfficeKey::secretPath(settings))
               << " (hanya dapat dibaca pemiliknya; tidak pernah ditampilkan).\n";
        printPublic(key.publicKey(), io);
        io.out << "Umumkan kunci publik itu agar siapa pun dapat memeriksa sertifikat. Buat cadangan kunci "
                  "rahasia dengan: diklat-admin kunci cadangan BERKAS\n";
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
    return 0;
}

int showPublic(Settings& settings, AdminIo& io) {
    try {
        printPublic(OfficeKey::loadPublic(settings), io);
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
    return 0;
}

int backUpKey(const QString& path, Settings& settings, AdminIo& io) {
    try {
        // The key is loaded before the passphrase is asked for, so a key that cannot be loaded
        // stops the command before the user types anything.
        const OfficeKey key = OfficeKey::load(settings);
        QString secret = newPassphrase(io);
        try {
            key.backUp(path, secret);
        } catch (...) {
            // Catches every exception type, so the passphrase is wiped whatever went wrong. The
            // rethrow lets the outer handler still translate a CertificateError.
            Credentials::wipe(secret);
            throw;
        }
        Credentials::wipe(secret);
        io.out << "Cadangan kunci " << key.publicKey().id() << " ditulis ke " << shown(path)
               << ", terkunci dengan kata sandi itu. Simpan di tempat yang aman: siapa pun yang memegang berkas itu "
                  "dan kata sandinya dapat menandatangani sertifikat atas nama kantor.\n";
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
    return 0;
}

int restoreKey(const QString& path, Settings& settings, AdminIo& io) {
    try {
        // An AdminError from the prompt is not a CertificateError, so it leaves this function
        // unchanged.
        QString secret = passphrase(io);
        try {
            const OfficeKey key = OfficeKey::restore(settings, path, secret);
            // Wiped as soon as the key is restored, before any output. If a later line throws, the
            // handler below wipes the string again.
            Credentials::wipe(secret);
            io.out << "Kunci sertifikat kantor dipulihkan dari " << shown(path) << " ke "
                   << shown(OfficeKey::secretPath(settings)) << ".\n";
            printPublic(key.publicKey(), io);
        } catch (...) {
            Credentials::wipe(secret);
            throw;
        }
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
    return 0;
}
} // namespace

int runKeys(const QStringList& args, Settings& settings, AdminIo& io) {
    // value(0) gives an empty string for an empty list, so running without arguments reaches the
    // usage message instead of reading out of range.
    const QString action = args.value(0);
    if (args.size() == 1 && action == QLatin1String("buat"))
        return makeKey(settings, io);
    if (args.size() == 1 && action == QLatin1String("publik"))
        return showPublic(settings, io);
    if (args.size() == 2 && action == QLatin1String("cadangan"))
        return backUpKey(args.at(1), settings, io);
    if (args.size() == 2 && action == QLatin1String("pulihkan"))
        return restoreKey(args.at(1), settings, io);
    throw AdminError(QStringLiteral("pemakaian: diklat-admin kunci buat | publik | cadangan BERKAS | pulihkan BERKAS"));
}
