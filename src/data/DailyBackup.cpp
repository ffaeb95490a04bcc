#include "DailyBackup.h"

#include "BackupFolder.h"
#include "DataError.h"
#include "SqliteFile.h"
#include "TrainingDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

namespace {
// While another program holds the file, the copy looks again every millisecond, for about a minute.
constexpr int patienceMs = 60000;
} // namespace

// What the thread works on and hands back; shared, so it outlives a DailyBackup that goes first.
struct DailyBackup::Job {
    QString database;
    QString folder;
    QDate day;
    int kept = 0;
    std::atomic<bool> cancelled{false};
    QString failure; // the clerk's message, or empty
};

namespace {
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Only the newest `kept` good copies stay; of the damaged ones, only the newest. What a run ended
// midway left of its copy goes too, unless a copy still running (another program's) holds it.
void removeOldCopies(const QString& folderPath, int kept) {
    QDir folder(folderPath);
    const QStringList copies = BackupFolder::dailyCopies(folderPath);
    for (qsizetype i = 0; i + kept < copies.size(); ++i)
        folder.remove(copies[i]);
    QStringList damaged = folder.entryList({QStringLiteral("DIKLAT-harian-*-rusak.mdb")}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + 1 < damaged.size(); ++i)
        folder.remove(damaged[i]);
    SqliteFile::removeLeftovers(folderPath, SqliteBackup::partPattern(QStringLiteral("DIKLAT-harian-*.mdb")));
}

QString damagedMessage(const QString& database, const QStringList& problems, const QString& damagedCopy,
                       const QString& newestGood) {
    QString text = QStringLiteral("Basis data %1 rusak: pemeriksaan salinan harian (PRAGMA quick_check) menemukan:\n"
                                  "  %2\n"
                                  "Artinya sebagian data mungkin tidak dapat dibaca lagi atau salah, dan setiap "
                                  "penyimpanan berikutnya dapat menambah kerusakan. Salinan dari berkas yang rusak ini "
                                  "disimpan sebagai %3 dan tidak dihitung sebagai salinan harian, jadi salinan yang "
                                  "baik tidak terhapus.\n")
                       .arg(shown(database), problems.mid(0, 5).join(QStringLiteral("\n  ")), shown(damagedCopy));
    if (newestGood.isEmpty()) {
        return text +
               QStringLiteral("Belum ada salinan harian yang baik. Tutup program DIKLAT di setiap komputer, lalu "
                              "pulihkan dari cadangan lain dengan: diklat-admin restore BERKAS");
    }
    return text + QStringLiteral("Tutup program DIKLAT di setiap komputer, lalu pulihkan salinan baik yang terbaru "
                                 "dengan perintah:\n  diklat-admin restore \"%1\"")
                      .arg(shown(newestGood));
}

void makeCopy(DailyBackup::Job& job);
} // namespace

DailyBackup::DailyBackup(QString databasePath, int kept, QObject* parent)
    : QObject(parent), database_(std::move(databasePath)),
      folder_(BackupFolder::of(QFileInfo(database_).absolutePath())), kept_(kept) {}

DailyBackup::~DailyBackup() {
    if (worker_) {
        job_->cancelled = true;
        worker_->wait();
    }
}

QString DailyBackup::damagedName(QDate day) {
    return QStringLiteral("DIKLAT-harian-%1-rusak.mdb").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

void DailyBackup::startOn(QDate today) {
    if (running())
        return;
    if (kept_ <= 0 || TrainingDatabase::detectFormat(database_) != TrainingDatabase::FileFormat::Sqlite ||
        QFileInfo(database_).size() == 0) {
        Q_EMIT finished({});
        return;
    }
    job_ = std::make_shared<Job>();
    job_->database = database_;
    job_->folder = folder_;
    job_->day = today;
    job_->kept = kept_;
    // Everything from here on, removing old copies included, runs on the thread: on a large file
    // each of its steps (the last sync of the whole copy, the check) takes far longer than a click may wait.
    worker_.reset(QThread::create([job = job_] { makeCopy(*job); }));
    connect(worker_.get(), &QThread::finished, this, &DailyBackup::ended);
    worker_->start(QThread::LowPriority);
}

void DailyBackup::ended() {
    worker_->wait();
    worker_.reset();
    const QString failure = std::exchange(job_, nullptr)->failure;
    Q_EMIT finished(failure);
}

namespace {
QString failed(const DailyBackup::Job& job, const QString& cause) {
    return QStringLiteral("Salinan harian basis data tidak dapat dibuat di folder %1.\n%2\nData Anda tidak "
                          "terganggu dan program dapat dipakai seperti biasa; salinan dicoba lagi saat "
                          "program dibuka berikutnya.")
        .arg(shown(job.folder), cause);
}

void makeCopy(DailyBackup::Job& job) {
    const QString target = job.folder + BackupFolder::dailyName(job.day);
    try {
        if (QFileInfo::exists(target)) {
            removeOldCopies(job.folder, job.kept);
            return;
        }
        BackupFolder::make(job.folder);
        SqliteBackup backup(job.database, target);
        // Steps until done, looking at the flag between them; the copy goes when the program ends first.
        constexpr int restartsBeforeWholeStep = 10;
        int busyFor = 0;
        for (;;) {
            if (job.cancelled)
                return;
            const int pages = backup.restarts() < restartsBeforeWholeStep ? DailyBackup::pagesPerStep : -1;
            const SqliteBackup::Progress progress = backup.step(pages);
            if (progress == SqliteBackup::Progress::Done)
                break;
            if (progress == SqliteBackup::Progress::Busy) {
                if (++busyFor > patienceMs) {
                    job.failure = failed(
                        job, QStringLiteral("Berkas %1 terus dipakai oleh program lain.").arg(shown(job.database)));
                    return;
                }
            } else {
                busyFor = 0;
            }
            // Room for the clerk's saves between two steps.
            QThread::msleep(1);
        }
        if (job.cancelled)
            return;
        const QStringList problems = backup.problems();
        if (problems.isEmpty()) {
            backup.finish();
            removeOldCopies(job.folder, job.kept);
            return;
        }
        // The file itself is damaged: its copy is kept apart, and the good copies all stay.
        const QString damaged = job.folder + DailyBackup::damagedName(job.day);
        QFile::remove(damaged);
        backup.finishAs(damaged);
        removeOldCopies(job.folder, job.kept);
        const QStringList good = BackupFolder::dailyCopies(job.folder);
        job.failure =
            damagedMessage(job.database, problems, damaged, good.isEmpty() ? QString() : job.folder + good.last());
    } catch (const DataError& error) {
        // Another copy of the program, started the same day, was quicker: that copy is today's.
        if (QFileInfo::exists(target)) {
            removeOldCopies(job.folder, job.kept);
            return;
        }
        job.failure = failed(job, error.text());
    }
}
} // namespace
