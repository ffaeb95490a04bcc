#include "AdminTool.h"
#include "DemoData.h"

#include "Connection.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Whether the database is there already: a file of that name, or the four tables on the server.
bool exists(const DataSource& source) {
    if (source.traits().holdsAFile)
        return QFileInfo::exists(source.location);
    try {
        Connection::open(source)->requireTables();
        return true;
    } catch (const DataError& error) {
        if (error.kind() == DataError::Kind::BadSchema)
            return false;
        throw;
    }
}
} // namespace

int runInit(const QStringList& args, Settings& settings, AdminIo& io) {
    bool demo = false;
    bool ifMissing = false;
    QString server;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg == QLatin1String("--if-missing")) {
            ifMissing = true;
        } else if (arg == QLatin1String("--server")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                throw AdminError(QStringLiteral("--server memerlukan alamat server, misalnya "
                                                "postgresql://diklat@localhost/diklat"));
            server = args[++i];
        } else {
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
        }
    }
    const QString folder = settings.dataFolder();
    if (!QDir().mkpath(folder))
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dibuat.").arg(QDir::toNativeSeparators(folder)));
    installReportLayouts(settings, io);
    DataSource source = server.isEmpty() ? DataSource::sqliteFile(settings.databasePath()) : DataSource::server(server);
    source.lockTimeoutMs = settings.busyTimeoutMs();
    Connection::check(source);
    if (ifMissing && exists(source)) {
        // A database of an older schema version is upgraded now; one that cannot be opened (an old
        // Access file) is told about when it is used.
        try {
            reportUpgrade(upgradeSchema(source), source, io);
        } catch (const DataError&) {
        }
        io.out << "Basis data sudah ada: " << source.described() << '\n';
        return 0;
    }
    // The demo set goes in before a new file takes its name, so a failed init leaves no half-filled database.
    Connection::create(source, demo ? std::function<void(Connection&)>(&DemoData::insert) : nullptr);
    io.out << "Basis data dibuat: " << source.described() << (demo ? " (dengan data contoh)" : "") << '\n';
    if (!source.traits().holdsAFile) {
        io.out << "Agar program memakai server ini:\n"
               << "  diklat-admin config data/engine postgresql\n"
               << "  diklat-admin config data/server " << server << '\n';
    }
    return 0;
}
