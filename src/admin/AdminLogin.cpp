/*
 * Sets or removes the login that the program asks for at its start. Both actions change the
 * settings through Credentials and then call save, which must come last: it writes the change out
 * and reports a settings file that cannot be written.
 */
#include "AdminPrompt.h"
#include "AdminTool.h"

#include "Credentials.h"
#include "Settings.h"

namespace {
QString askPasswordTwice(AdminIo& io) {
    return AdminPrompt::askTwice(io, QStringLiteral("Kata sandi: "), QStringLiteral("Ulangi kata sandi: "),
                                 QStringLiteral("kedua kata sandi tidak sama; login tidak diubah"));
}

// Turns a failed sync into an error, so success is not announced for a change that did not reach
// the file.
void save(Settings& settings) {
    if (!settings.sync())
        throw AdminError(QStringLiteral("berkas pengaturan %1 tidak dapat ditulis").arg(settings.filePath()));
}

int setLogin(const QString& user, Settings& settings, AdminIo& io) {
    QString password = AdminPrompt::inputIsTerminal(io)
                           ? askPasswordTwice(io)
                           : AdminPrompt::readLine(io, QStringLiteral("tidak ada kata sandi pada masukan standar"));
    // Covers both ways of input. An empty first line on standard input gets this message, while no
    // line at all is already refused by readLine.
    if (password.isEmpty())
        throw AdminError(QStringLiteral("kata sandi tidak boleh kosong; login tidak diubah"));
    try {
        Credentials::store(settings, user, password);
    } catch (...) {
        // The password is wiped on this path and on the normal one below, so neither leaves it in
        // the local string.
        Credentials::wipe(password);
        throw;
    }
    Credentials::wipe(password);
    save(settings);
    io.out << "Login diatur untuk pengguna " << user << "; program mulai pada jendela login.\n";
    return 0;
}

int clearLogin(Settings& settings, AdminIo& io) {
    Credentials::clear(settings);
    save(settings);
    io.out << "Login dihapus; program mulai pada menu utama.\n";
    return 0;
}
} // namespace

int runLogin(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.size() == 2 && args.first() == QLatin1String("set"))
        return setLogin(args.at(1), settings, io);
    if (args.size() == 1 && args.first() == QLatin1String("clear"))
        return clearLogin(settings, io);
    throw AdminError(QStringLiteral("pemakaian: diklat-admin login set PENGGUNA | diklat-admin login clear"));
}
