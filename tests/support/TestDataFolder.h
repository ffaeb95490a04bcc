#pragma once

#include "Settings.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

// A data folder of its own for one test: a temporary folder with a new, empty DIKLAT.mdb and a
// settings file pointing at it. Rows go in through plain SQL, not through the code under test.
class TestDataFolder {
public:
    // With `createDatabase` false the folder holds no DIKLAT.mdb.
    explicit TestDataFolder(bool createDatabase = true);

    QString folder() const;
    QString databasePath() const;
    QString filePath(const QString& name) const;
    Settings& settings() { return *settings_; }

    // Appends rows to a table; each value is bound as given (a null QVariant stores NULL, a bool 0/1).
    void insert(const QString& table, const QList<QVariantList>& rows);
    // Runs SQL against the file, for test set-up and for changes "made by another program".
    void exec(const QString& sql, const QVariantList& values = {});
    // All values of a table, as text ("<NULL>" for NULL), row by row in rowid order.
    QList<QStringList> rows(const QString& table);
    int count(const QString& table);

private:
    QTemporaryDir dir_;
    std::unique_ptr<Settings> settings_;
};
