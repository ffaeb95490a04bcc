#include "DailyBackup.h"

#include "BackupFolder.h"
#include "DataError.h"
#include "SqliteDatabase.h"
#include "TrainingDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// Writes that keep starting the copy over: after this many the rest goes in one step.
constexpr int restartsBeforeWholeStep = 10;
// While another program holds the file, the copy looks again this often, for about a minute.
constexpr int busyRetryMs = 100;
constexpr int busyStepsAllowed = 600;
// A temporary file of another run, older than this, belongs to a run that was ended midway.
constexpr qint64 leftoverAgeSeconds = 3600;
} // namespace

DailyBackup::DailyBackup(QString databasePath, int kept, QObject* parent)
    : QObject(parent), database_(std::move(databasePath)),
      folder_(BackupFolder::of(QFileInfo(database_).absolutePath())), kept_(kept) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DailyBackup::step);
}

DailyBackup::~DailyBackup() = default;

void DailyBackup::startOn(QDate today) {
    if (running())
        return;
    if (kept_ <= 0 || TrainingDatabase::detectFormat(database_) != TrainingDatabase::FileFormat::Sqlite ||
        QFileInfo(database_).size() == 0) {
        Q_EMIT finished({});
        return;
    }
    target_ = folder_ + BackupFolder::dailyName(today);
    if (QFileInfo::exists(target_)) {
        removeOldCopies();
        Q_EMIT finished({});
        return;
    }
    try {
        BackupFolder::make(folder_);
        backup_ = std::make_unique<SqliteBackup>(database_, target_);
    } catch (const DataError& error) {
        fail(error.text());
        return;
    }
    busySteps_ = 0;
    timer_.start(0);
}

void DailyBackup::step() {
    try {
        const int pages = backup_->restarts() < restartsBeforeWholeStep ? pagesPerStep : -1;
        switch (backup_->step(pages)) {
        case SqliteBackup::Progress::Done:
            backup_->finish();
            succeed();
            return;
        case SqliteBackup::Progress::Busy:
            if (++busySteps_ > busyStepsAllowed) {
                fail(QStringLiteral("Berkas %1 terus dipakai oleh program lain.")
                         .arg(QDir::toNativeSeparators(database_)));
                return;
            }
            timer_.start(busyRetryMs);
            return;
        case SqliteBackup::Progress::More:
            timer_.start(0);
            return;
        }
    } catch (const DataError& error) {
        // Another copy of the program, started the same day, was quicker: that copy is today's.
        if (QFileInfo::exists(target_)) {
            succeed();
            return;
        }
        fail(error.text());
    }
}

void DailyBackup::succeed() {
    backup_.reset();
    removeOldCopies();
    Q_EMIT finished({});
}

void DailyBackup::fail(const QString& cause) {
    backup_.reset();
    Q_EMIT finished(QStringLiteral("Salinan harian basis data tidak dapat dibuat di folder %1.\n%2\nData Anda tidak "
                                   "terganggu dan program dapat dipakai seperti biasa; salinan dicoba lagi saat "
                                   "program dibuka berikutnya.")
                        .arg(QDir::toNativeSeparators(folder_), cause));
}

void DailyBackup::removeOldCopies() const {
    QDir folder(folder_);
    const QStringList copies = BackupFolder::dailyCopies(folder_);
    for (qsizetype i = 0; i + kept_ < copies.size(); ++i)
        folder.remove(copies[i]);
    // What a run ended midway left of its copy.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-leftoverAgeSeconds);
    const QString parts = QStringLiteral("DIKLAT-harian-*.mdb") + QLatin1String(SqliteBackup::partSuffix) + '*';
    for (const QFileInfo& part : folder.entryInfoList({parts}, QDir::Files | QDir::Hidden)) {
        if (part.lastModified() < old)
            folder.remove(part.fileName());
    }
}
