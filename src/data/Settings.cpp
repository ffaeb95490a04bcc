#include "Settings.h"

#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <array>

namespace {
struct KeyInfo {
    Settings::Key key;
    const char* name;
};

// Default values are given by the getters: the data folder and the title depend on the platform or
// are texts, the login and author keys have none.
constexpr std::array keyTable{
    KeyInfo{Settings::Key::DataFolder, "data/folder"},
    KeyInfo{Settings::Key::DataEngine, "data/engine"},
    KeyInfo{Settings::Key::DataServer, "data/server"},
    KeyInfo{Settings::Key::ApplicationTitle, "app/title"},
    KeyInfo{Settings::Key::BusyTimeoutMs, "data/busyTimeoutMs"},
    KeyInfo{Settings::Key::LoginUser, "login/user"},
    KeyInfo{Settings::Key::LoginPasswordHash, "login/passwordHash"},
    KeyInfo{Settings::Key::AuthorName, "author/name"},
    KeyInfo{Settings::Key::AuthorNim, "author/nim"},
    KeyInfo{Settings::Key::AuthorClass, "author/class"},
    KeyInfo{Settings::Key::AuthorMajor, "author/major"},
    KeyInfo{Settings::Key::AuthorBirth, "author/birth"},
    KeyInfo{Settings::Key::AuthorAddress, "author/address"},
    KeyInfo{Settings::Key::SaveFolder, "ui/saveFolder"},
    KeyInfo{Settings::Key::BackupKeep, "backup/keep"},
    // What the training certificates show: the office's name, the picture of its logo, the name and
    // title of its head, and the pattern of their numbers.
    KeyInfo{Settings::Key::OfficeName, "office/name"},
    KeyInfo{Settings::Key::OfficeLogo, "office/logo"},
    KeyInfo{Settings::Key::OfficeHead, "office/head"},
    KeyInfo{Settings::Key::OfficeHeadTitle, "office/headTitle"},
    KeyInfo{Settings::Key::CertificatePattern, "certificate/numberPattern"},
};
} // namespace

Settings::Settings()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DIKLAT"),
                                            QStringLiteral("diklat"))) {}

Settings::Settings(const QString& iniPath) : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

Settings::~Settings() = default;

QString Settings::filePath() const {
    return settings_->fileName();
}

QString Settings::keyName(Key key) {
    for (const auto& info : keyTable) {
        if (info.key == key)
            return QString::fromLatin1(info.name);
    }
    return {};
}

QString Settings::defaultDataFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\VELDRA\\");
#else
    return QDir::homePath() + QStringLiteral("/VELDRA/");
#endif
}

QString Settings::dataFolder() const {
    QString folder = text(Key::DataFolder);
    if (folder.isEmpty())
        folder = defaultDataFolder();
    if (folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QDir::separator();
    return folder;
}

QString Settings::dataFile(const QString& fileName) const {
    return dataFolder() + fileName;
}

QString Settings::databasePath() const {
    return dataFile(QString::fromLatin1(Schema::databaseFileName));
}

QString Settings::applicationTitle() const {
    const QString title = text(Key::ApplicationTitle);
    return title.isEmpty() ? QStringLiteral("DIKLAT") : title;
}

int Settings::busyTimeoutMs() const {
    bool ok = false;
    const int value = text(Key::BusyTimeoutMs).toInt(&ok);
    return ok && value >= 0 ? value : 5000;
}

int Settings::dailyBackupsKept() const {
    bool ok = false;
    const int value = text(Key::BackupKeep).toInt(&ok);
    return ok && value >= 0 ? value : 14;
}

QString Settings::saveFolder() const {
    QString folder = text(Key::SaveFolder);
    // A folder that has gone (a USB stick taken out) would open the dialog somewhere arbitrary.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A desktop without a Documents folder: the home folder, not the folder the program was started in.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void Settings::rememberSaveFolder(const QString& savedFilePath) {
    setValue(Key::SaveFolder, QFileInfo(savedFilePath).absolutePath());
    sync();
}

QString Settings::importMapping(const QString& signature) const {
    return settings_->value(QStringLiteral("impor/") + signature).toString();
}

void Settings::rememberImportMapping(const QString& signature, const QString& mapping) {
    settings_->setValue(QStringLiteral("impor/") + signature, mapping);
    sync();
}

QString Settings::text(Key key) const {
    return settings_->value(keyName(key)).toString();
}

bool Settings::contains(Key key) const {
    return settings_->contains(keyName(key));
}

void Settings::setValue(Key key, const QVariant& value) {
    settings_->setValue(keyName(key), value);
}

void Settings::remove(Key key) {
    settings_->remove(keyName(key));
}

bool Settings::sync() {
    // The file holds the login credentials, so only its owner may read it. A new file is made
    // owner-only before anything goes into it; Qt's later rewrites keep the permissions they find.
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString path = settings_->fileName();
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            file.close();
    }
    settings_->sync();
    const bool restricted = QFile::setPermissions(path, ownerOnly);
    return settings_->status() == QSettings::NoError && restricted;
}
