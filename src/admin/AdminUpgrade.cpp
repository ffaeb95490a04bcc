/*
 * Brings the database's table layout up to the program's version and tells the user what changed.
 * upgradeSchema does the work and returns the result, which reportUpgrade puts into words;
 * runUpgrade joins the two and adds the error for an upgrade that could not be done.
 */
#include "AdminTool.h"

#include "Connection.h"
#include "DataError.h"
#include "Migrations.h"
#include "Settings.h"

#include <QDir>

// Takes the source by value, so the flag set here does not reach the caller's copy.
SchemaUpgrade upgradeSchema(DataSource source) {
    // Opened as it is, so that what the upgrade does can be told.
    source.keepsSchema = true;
    const std::unique_ptr<Connection> db = Connection::open(source);
    // Comes before the upgrade, so a database that fails the table check is not altered.
    db->requireTables();
    return db->bringSchemaUpToDate();
}

void reportUpgrade(const SchemaUpgrade& upgrade, const DataSource& source, AdminIo& io) {
    // Prints nothing when no upgrade took place, so callers need not test first.
    if (!upgrade.upgraded())
        return;
    io.out << "Susunan basis data " << source.described() << " diperbarui dari versi " << upgrade.from << " ke versi "
           << upgrade.to << ":\n";
    for (const Migration* migration : Migrations::after(upgrade.from))
        io.out << "  versi " << migration->version << ": " << migration->summary << '\n';
    if (!upgrade.backup.isEmpty())
        io.out << "Salinan sebelum pembaruan: " << QDir::toNativeSeparators(upgrade.backup) << '\n';
}

int runUpgrade(const QStringList& args, Settings& settings, AdminIo& io) {
    if (!args.isEmpty())
        throw AdminError(QStringLiteral("pemakaian: diklat-admin upgrade"));
    DataSource source = DataSource::fromSettings(settings);
    source.lockTimeoutMs = settings.busyTimeoutMs();
    const SchemaUpgrade upgrade = upgradeSchema(source);
    // An unchanged database is an error only when its version is behind. If the program is at 5, a
    // database left at 3 is refused here, while one already at 5 goes on to the closing line.
    if (!upgrade.upgraded() && upgrade.from < Migrations::current()) {
        throw AdminError(QStringLiteral("%1 tidak dapat diperbarui sekarang (hanya dapat dibaca, sedang dipakai "
                                        "program lain, atau pengguna ini tidak berhak mengubah tabelnya); susunannya "
                                        "tetap versi %2. Coba lagi dengan hak tulis.")
                             .arg(source.described())
                             .arg(upgrade.from));
    }
    reportUpgrade(upgrade, source, io);
    io.out << "Susunan basis data " << source.described() << " versi " << upgrade.to << ", sama dengan program ini.\n";
    return 0;
}
