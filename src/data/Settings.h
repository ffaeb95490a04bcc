#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The program's settings, one INI file in the platform's usual place (written only by the admin
// tool or by hand). Every key lives in one table in Settings.cpp; callers use the typed getters.
class Settings {
public:
    enum class Key {
        DataFolder,
        DataEngine,
        DataServer,
        ApplicationTitle,
        BusyTimeoutMs,
        LoginUser,
        LoginPasswordHash,
        AuthorName,
        AuthorNim,
        AuthorClass,
        AuthorMajor,
        AuthorBirth,
        AuthorAddress,
        SaveFolder,
        BackupKeep,
        OfficeName,
        OfficeLogo,
        OfficeHead,
        OfficeHeadTitle,
        CertificatePattern,
    };

    // The user's settings file in the platform's usual place.
    Settings();
    // A given INI file; tests and scripts use this.
    explicit Settings(const QString& iniPath);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString filePath() const;

    // The data folder, always ending in a separator; a leading "~/" means the home folder.
    QString dataFolder() const;
    // Full path of a file in the data folder.
    QString dataFile(const QString& fileName) const;
    QString databasePath() const;
    QString applicationTitle() const;
    int busyTimeoutMs() const;
    // How many daily copies of DIKLAT.mdb the program keeps in the data folder's backup/ folder;
    // 0 turns the daily copy off.
    int dailyBackupsKept() const;
    // Where the save dialogs (PDF, Excel, CSV) start: the folder last saved into, or the Documents
    // folder (the home folder where there is none).
    QString saveFolder() const;
    // Remembers the folder of a file just saved; written at once, so the next dialog starts there.
    void rememberSaveFolder(const QString& savedFilePath);

    // The columns the clerk chose for an import from a file with these headers (Import::Mapping's
    // signature and saved form), kept for the next file with the same headers.
    QString importMapping(const QString& signature) const;
    void rememberImportMapping(const QString& signature, const QString& mapping);

    QString text(Key key) const;
    bool contains(Key key) const;
    void setValue(Key key, const QVariant& value);
    void remove(Key key);
    // Writes pending changes to the file, which only its owner may read; false when it could not be
    // written or restricted.
    bool sync();

    static QString keyName(Key key);
    static QString defaultDataFolder();

private:
    std::unique_ptr<QSettings> settings_;
};
