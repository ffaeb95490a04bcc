#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>

class QThread;

// The program's own copy of DIKLAT.mdb, made at most once a day when it starts, into the data
// folder's backup/ folder. The copy is made on a thread of its own, a few pages at a time with room
// for the clerk's saves between them, so the windows never wait for it, and it always holds one
// moment of the file. Each copy is checked (PRAGMA quick_check) before it takes its name: a damaged
// database is told to the clerk with the command that restores the newest good copy, and its copy
// is kept under a name of its own ("...-rusak.mdb") that never counts among the copies kept.
// Afterwards only the newest `kept` good daily copies stay; older ones go, and nothing else in that
// folder is touched.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    DailyBackup(QString databasePath, int kept, QObject* parent = nullptr);
    // Waits for a copy under way (its thread ends it at its next step).
    ~DailyBackup() override;

    // Starts the copy of `today` unless it exists. Nothing happens without a DIKLAT.mdb that is an
    // SQLite file, or when `kept` is 0. The outcome comes as finished().
    void startOn(QDate today);
    bool running() const { return worker_ != nullptr; }
    // Pages copied in one step (4 KiB each at SQLite's usual page size): how long a save may wait.
    static constexpr int pagesPerStep = 256;

    // "DIKLAT-harian-2026-12-21-rusak.mdb": the copy of a database that failed its check.
    static QString damagedName(QDate day);

    // The copy's own work and outcome, shared with its thread.
    struct Job;

public Q_SLOTS:
    // startOn() for the day it is.
    void start() { startOn(QDate::currentDate()); }

Q_SIGNALS:
    // `failure` is empty when the copy was made or was not needed, else the clerk's message.
    void finished(const QString& failure);

private:
    void ended();

    QString database_;
    QString folder_;
    int kept_;
    std::shared_ptr<Job> job_;
    std::unique_ptr<QThread> worker_;
};
