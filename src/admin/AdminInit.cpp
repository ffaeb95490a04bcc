#include "AdminTool.h"
#include "DemoData.h"

#include "Database.h"
#include "Settings.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QFileInfo>

int runInit(const QStringList& args, Settings& settings, AdminIo& io) {
    bool demo = false;
    bool ifMissing = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--demo"))
            demo = true;
        else if (arg == QLatin1String("--if-missing"))
            ifMissing = true;
        else
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
    }
    const QString folder = settings.dataFolder();
    if (!QDir().mkpath(folder))
        throw AdminError(QStringLiteral("folder data %1 tidak dapat dibuat.").arg(QDir::toNativeSeparators(folder)));
    installReportLayouts(settings, io);
    const QString path = settings.databasePath();
    if (ifMissing && QFileInfo::exists(path)) {
        io.out << "Basis data sudah ada: " << QDir::toNativeSeparators(path) << '\n';
        return 0;
    }
    // The demo set goes in before the file takes its name, so a failed init leaves no half-filled database.
    TrainingDatabase::create(path, demo ? std::function<void(Database&)>(&DemoData::insert) : nullptr);
    io.out << "Basis data dibuat: " << QDir::toNativeSeparators(path) << (demo ? " (dengan data contoh)" : "") << '\n';
    return 0;
}
