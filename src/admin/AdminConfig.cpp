#include "AdminTool.h"

#include "Connection.h"
#include "Schema.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace {
// The settings an administrator may show and change here. The login credentials are set only by
// `diklat-admin login`, which never shows the password or its hash.
constexpr std::array editableKeys{
    Settings::Key::DataFolder,       Settings::Key::DataEngine,      Settings::Key::DataServer,
    Settings::Key::ApplicationTitle, Settings::Key::BusyTimeoutMs,   Settings::Key::AuthorName,
    Settings::Key::AuthorNim,        Settings::Key::AuthorClass,     Settings::Key::AuthorMajor,
    Settings::Key::AuthorBirth,      Settings::Key::AuthorAddress,   Settings::Key::SaveFolder,
    Settings::Key::BackupKeep,       Settings::Key::OfficeName,      Settings::Key::OfficeLogo,
    Settings::Key::OfficeHead,       Settings::Key::OfficeHeadTitle, Settings::Key::CertificatePattern,
};

const Settings::Key* findKey(const QString& name) {
    for (const auto& key : editableKeys) {
        if (Settings::keyName(key) == name)
            return &key;
    }
    return nullptr;
}

// A value the program could never use is not written: an unknown engine, or a server address that
// would put a password into the settings file.
void refuseUnusable(Settings::Key key, const QString& value) {
    if (key == Settings::Key::DataEngine && value != QLatin1String("sqlite") && value != QLatin1String("postgresql"))
        throw AdminError(QStringLiteral("data/engine hanya dapat berisi sqlite atau postgresql"));
    bool number = false;
    if (key == Settings::Key::BackupKeep && (value.toInt(&number) < 0 || !number))
        throw AdminError(
            QStringLiteral("backup/keep harus berupa bilangan bulat 0 atau lebih (0: tanpa salinan harian)"));
    if (key == Settings::Key::DataServer && !value.isEmpty())
        Connection::check(DataSource::server(value));
}

// The setting is stored all the same: `diklat-admin init` makes the folder and its database in the
// folder the settings name, so a new folder is named first and made afterwards.
void warnWhenTheDataFolderIsUnusable(const Settings& settings, AdminIo& io) {
    const QString folder = QDir::toNativeSeparators(settings.dataFolder());
    const QFileInfo info(QDir::cleanPath(settings.dataFolder()));
    const QString makeIt = QStringLiteral("Buat dengan: diklat-admin init (atau diklat-admin init --demo untuk data "
                                          "contoh). Sampai itu dilakukan, program tidak dapat membuka datanya.");
    if (!info.exists()) {
        io.err << "Perhatian: folder data " << folder << " belum ada; pengaturan tetap disimpan. " << makeIt << '\n';
    } else if (!info.isDir()) {
        io.err << "Perhatian: " << QDir::toNativeSeparators(info.filePath())
               << " bukan folder; pengaturan tetap disimpan, tetapi program tidak dapat membuka data di sana. "
                  "Pilih sebuah folder dengan: diklat-admin config data/folder FOLDER\n";
    } else if (settings.text(Settings::Key::DataEngine) != QLatin1String("postgresql") &&
               !QFileInfo::exists(settings.databasePath())) {
        io.err << "Perhatian: folder data " << folder << " belum berisi " << Schema::databaseFileName
               << "; pengaturan tetap disimpan. " << makeIt << '\n';
    }
}
} // namespace

int runConfig(const QStringList& args, Settings& settings, AdminIo& io) {
    if (args.isEmpty()) {
        io.out << "Berkas pengaturan: " << settings.filePath() << '\n';
        for (const auto key : editableKeys)
            io.out << Settings::keyName(key) << " = " << settings.text(key) << '\n';
        io.out << "data/folder (dipakai) = " << settings.dataFolder() << '\n';
        return 0;
    }
    const Settings::Key* key = findKey(args.first());
    if (!key) {
        QStringList names;
        for (const auto known : editableKeys)
            names << Settings::keyName(known);
        throw AdminError(QStringLiteral("kunci pengaturan tidak dikenal: %1 (yang ada: %2)")
                             .arg(args.first(), names.join(QStringLiteral(", "))));
    }
    if (args.size() == 1) {
        io.out << settings.text(*key) << '\n';
        return 0;
    }
    if (args.size() > 2)
        throw AdminError(QStringLiteral("terlalu banyak argumen; beri nilai dalam tanda kutip bila berisi spasi"));
    refuseUnusable(*key, args.at(1));
    settings.setValue(*key, args.at(1));
    if (!settings.sync())
        throw AdminError(QStringLiteral("berkas pengaturan %1 tidak dapat ditulis").arg(settings.filePath()));
    io.out << Settings::keyName(*key) << " = " << args.at(1) << '\n';
    if (*key == Settings::Key::DataFolder)
        warnWhenTheDataFolderIsUnusable(settings, io);
    return 0;
}
