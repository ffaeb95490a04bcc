#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class SqliteBackup;

// The program's own copy of DIKLAT.mdb, made at most once a day when it starts, into the data
// folder's backup/ folder. The copy is made a few pages at a time between the clerk's events, so
// the main menu never waits for it, and always holds one moment of the file. Afterwards only the
// newest `kept` daily copies stay; older ones go, and nothing else in that folder is touched.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    DailyBackup(QString databasePath, int kept, QObject* parent = nullptr);
    ~DailyBackup() override;

    // Starts the copy of `today` unless it exists. Nothing happens without a DIKLAT.mdb that is an
    // SQLite file, or when `kept` is 0. The outcome comes as finished().
    void startOn(QDate today);
    bool running() const { return backup_ != nullptr; }
    // Pages copied in one step between the clerk's events (4 KiB each at SQLite's usual page size).
    static constexpr int pagesPerStep = 256;

public Q_SLOTS:
    // startOn() for the day it is.
    void start() { startOn(QDate::currentDate()); }

Q_SIGNALS:
    // `failure` is empty when the copy was made or was not needed, else the clerk's message.
    void finished(const QString& failure);

private:
    void step();
    void succeed();
    void fail(const QString& cause);
    void removeOldCopies() const;

    QString database_;
    QString folder_;
    QString target_;
    int kept_;
    std::unique_ptr<SqliteBackup> backup_;
    QTimer timer_;
    int busySteps_ = 0;
};
