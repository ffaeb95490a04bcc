// Benchmark of the training certificates, each figure next to its target:
//  - 10,000 certificates to one PDF (issued into the register, signed, laid out, QR codes drawn,
//    written): under 20 s on 2 cores (taskset -c 0,1), side by side with all cores; the first print,
//    which issues them, and a second one, which finds them; the peak memory of each run, next to the
//    same at 1,000 certificates (target: flat, at most 1.5x for ten times the pages);
//  - checking one scanned page (a JPEG at 300 dpi as an office scanner makes it): under 1 s, in the
//    process and as the whole `diklat-admin periksa` command.
// Every figure is measured in a process of its own, in rounds that alternate; min / median / max.
// Run by hand: build/bench/certificates/bench_certificates [ROUNDS] [CERTIFICATES]
#include "BenchFigures.h"
#include "CertificateCheck.h"
#include "Certificates.h"
#include "CodeReader.h"
#include "Connection.h"
#include "OfficeKey.h"
#include "PagePainter.h"
#include "ReportLayouts.h"
#include "Settings.h"
#include "SqliteDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <sys/resource.h>

namespace {
// Linux gives ru_maxrss in kilobytes, so 204800 becomes 200. It is the highest value since the
// process began and never falls again, which is why each run that reports it needs a process of
// its own.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A data folder of `records` passed results with the office's settings and key, made once in
// $TMPDIR/diklat-bench/sertifikat-N and kept for later runs.
QString resultsFolder(int records) {
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench/sertifikat-%1").arg(records);
    const QString path = folder + QStringLiteral("/DIKLAT.mdb");
    Settings settings(folder + QStringLiteral("/diklat.ini"));
    // An earlier folder is reused only if the database and the key exist and the row count is
    // exactly right. All rows go in with one transaction, so a run broken off while inserting
    // leaves no rows, fails this check and is built again from nothing.
    if (QFileInfo::exists(path) && OfficeKey::exists(settings)) {
        SqliteDatabase db(path, SqliteDatabase::Mode::ReadOnly);
        SqliteStatement count(db, "SELECT count(*) FROM Tspp");
        if (count.step() && count.integer(0) == records)
            return folder;
    }
    std::printf("Membuat %d hasil di %s ...\n", records, qPrintable(folder));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    settings.setValue(Settings::Key::DataFolder, folder);
    settings.setValue(Settings::Key::OfficeName, QStringLiteral("Pusat Pendidikan dan Pelatihan PT BRANTEL (PERSERO)"));
    settings.setValue(Settings::Key::OfficeHead, QStringLiteral("Dr. Ir. Bambang Sutrisno, M.M."));
    settings.setValue(Settings::Key::OfficeHeadTitle, QStringLiteral("Kepala Pusat Pendidikan dan Pelatihan"));
    settings.sync();
    ReportLayouts::install(folder);
    OfficeKey::create(settings);
    Connection::create(DataSource::sqliteFile(path));
    SqliteDatabase db(path, SqliteDatabase::Mode::ReadWrite);
    // SQLite then does not wait for the disk to confirm its writes. A power cut could damage the
    // file, but it holds nothing except rows this function can generate again.
    db.exec("PRAGMA synchronous = OFF");
    SqliteTransaction transaction(db);
    SqliteStatement insert(db, "INSERT INTO Tspp VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)");
    const char* units[] = {"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"};
    const char* materials[] = {"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah",
                               "Bahasa Inggris Dasar", "Kepemimpinan Tingkat IV"};
    for (int i = 0; i < records; ++i) {
        // Keeps the number at five digits, 10000 to 99999. Record 90000 gets 10000 again, so the
        // numbers are unique only up to 90,000 records.
        insert.bindText(1, QString::number(10000 + i % 90000));
        insert.bindText(2, QStringLiteral("Peserta Pelatihan Nomor %1").arg(i));
        // Four units against five materials give 20 different pairs before the pattern repeats;
        // record 7 gets units[3] and materials[2].
        insert.bindText(3, QByteArray(units[i % 4]));
        insert.bindText(4, QByteArray(materials[i % 5]));
        insert.bindText(5, QStringLiteral("02/08/2004"));
        insert.bindText(6, QStringLiteral("2004-08-06"));
        insert.step();
        // A stepped SQLite statement must be reset before it accepts new bindings for the next
        // record.
        insert.reset();
    }
    transaction.commit();
    return folder;
}

// One print of every certificate to PDF; `fresh` empties the register first, so they are issued.
int runPdf(const QString& folder, bool fresh) {
    Settings settings(folder + QStringLiteral("/diklat.ini"));
    // The emptying happens before the timer starts, and the block closes this database handle
    // before the measured part opens its own connection. Without `fresh` the register left by the
    // previous run stays, and the run measures a reprint.
    if (fresh) {
        SqliteDatabase db(settings.databasePath(), SqliteDatabase::Mode::ReadWrite);
        db.exec("DROP TABLE IF EXISTS Tsertifikat");
    }
    QElapsedTimer timer;
    timer.start();
    const OfficeKey key = OfficeKey::load(settings);
    const auto connection = Connection::open(DataSource::fromSettings(settings));
    const Certificates::Batch batch =
        Certificates::issue(*connection, Certificates::selectResults(*connection, {}), settings, key);
    // Covers loading the key, opening the database, selecting the results and issuing them. The
    // total printed below runs on from the same start, so the difference between the two is the
    // layout and writing of the PDF.
    const double issued = timer.elapsed() / 1000.0;
    PagePainter::writePdf(Certificates::document(settings, batch), folder + QStringLiteral("/sertifikat.pdf"));
    // The parent reads these by position: total seconds, seconds until issued, peak megabytes. A
    // change of order here must be made in main() too. The peak is read after the PDF is written,
    // so it includes that work.
    std::printf("%.3f %.3f %.1f\n", timer.elapsed() / 1000.0, issued, peakMegabytes());
    return 0;
}

// Times the check of one scan, from loading the public key to the last register lookup, and prints
// the seconds and a 1 or 0. The 1 needs every code on the page to be accepted.
int runCheck(const QString& folder, const QString& scan) {
    Settings settings(folder + QStringLiteral("/diklat.ini"));
    QElapsedTimer timer;
    timer.start();
    const PublicKey key = OfficeKey::loadPublic(settings);
    const auto connection = Connection::open(DataSource::fromSettings(settings));
    bool accepted = true;
    const std::vector<CodeReader::Found> codes = CodeReader::readFile(scan);
    for (const CodeReader::Found& code : codes) {
        CertificateVerdict verdict = CertificateCheck::check(code.text, key);
        CertificateCheck::lookUp(verdict, *connection);
        accepted = accepted && verdict.accepted();
    }
    // With no code found the loop never runs and `accepted` keeps its initial true, so an
    // unreadable page has to be ruled out separately.
    std::printf("%.3f %d\n", timer.elapsed() / 1000.0, accepted && !codes.empty() ? 1 : 0);
    return 0;
}

// Starts this same executable again with a mode flag and returns the numbers from the last line of
// its output; earlier lines are ignored. Errors go straight through to the terminal. With
// twoCores, taskset limits the process and all its threads to cores 0 and 1.
QList<double> child(const QStringList& arguments, bool twoCores) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (twoCores)
        process.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), QStringLiteral("0,1"),
                                                             QCoreApplication::applicationFilePath()} +
                                                     arguments);
    else
        process.start(QCoreApplication::applicationFilePath(), arguments);
    // Without the -1 Qt would stop waiting after 30 seconds, which a long run can exceed.
    process.waitForFinished(-1);
    QList<double> numbers;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray& word : lines.last().split(' '))
        numbers << word.toDouble();
    return numbers;
}

// A printed certificate as an office scanner gives it back: page 1 at 300 dpi, as a JPEG.
QString scannedPage(const QString& folder) {
    // pdftoppm adds .jpg to this stem itself, and -singlefile keeps it from adding a page number,
    // so the name returned below is known beforehand.
    const QString stem = folder + QStringLiteral("/pindaian");
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-jpeg"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                    folder + QStringLiteral("/sertifikat.pdf"), stem});
    pdftoppm.waitForFinished(-1);
    return stem + QStringLiteral(".jpg");
}
} // namespace

int main(int argc, char* argv[]) {
    // Must be set before QGuiApplication is constructed, which picks its platform then. Child
    // processes inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The children come through this same main(), so their modes are handled before the arguments
    // are read as ROUNDS and CERTIFICATES. A missing fourth argument reads as an empty string and
    // means a reprint.
    if (args.size() >= 3 && args[1] == QLatin1String("--pdf"))
        return runPdf(args[2], args.value(3) == QLatin1String("baru"));
    if (args.size() >= 4 && args[1] == QLatin1String("--periksa"))
        return runCheck(args[2], args[3]);
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    const int many = args.size() > 2 ? std::max(1000, args[2].toInt()) : 10000;
    const QString small = resultsFolder(1000);
    const QString large = resultsFolder(many);

    BenchFigures twoNew, twoAgain, allNew, allAgain, issueTwo, memorySmall, memoryLarge;
    for (int round = 0; round < rounds; ++round) {
        // The order within a round matters: each run with "baru" fills the register that the
        // following run without it finds. This one child supplies three figures, so time, issuing
        // time and memory belong to the same print.
        QList<double> run = child({QStringLiteral("--pdf"), large, QStringLiteral("baru")}, true);
        twoNew.add(run.value(0));
        issueTwo.add(run.value(1));
        memoryLarge.add(run.value(2));
        twoAgain.add(child({QStringLiteral("--pdf"), large}, true).value(0));
        allNew.add(child({QStringLiteral("--pdf"), large, QStringLiteral("baru")}, false).value(0));
        allAgain.add(child({QStringLiteral("--pdf"), large}, false).value(0));
        memorySmall.add(child({QStringLiteral("--pdf"), small, QStringLiteral("baru")}, true).value(2));
    }
    std::printf("\n%d sertifikat ke satu PDF (%d putaran):\n", many, rounds);
    // The target is for 10,000; other numbers show how the time grows.
    const double limit = 20.0 * many / 10000;
    const QByteArray target = QStringLiteral("< %1 s").arg(limit).toLatin1();
    twoNew.print("2 inti, terbit baru", "s", target.constData(), twoNew.median() < limit);
    twoAgain.print("2 inti, cetak ulang", "s", target.constData(), twoAgain.median() < limit);
    issueTwo.print("  di antaranya: menerbitkan dan menandatangani", "s", "-", true);
    allNew.print("semua inti, terbit baru", "s", "-", true);
    allAgain.print("semua inti, cetak ulang", "s", "-", true);
    memorySmall.print("memori puncak, 1.000 sertifikat", "MB", "-", true);
    // Compares the medians of both sizes: a small run peaking at 200 MB allows the large one 300
    // MB.
    memoryLarge.print("memori puncak, banyak sertifikat", "MB", "<= 1,5x",
                      memoryLarge.median() <= 1.5 * memorySmall.median());

    // Needs the sertifikat.pdf that the print rounds left in the large folder, so it cannot move
    // above them. One scan serves all the rounds below.
    const QString scan = scannedPage(large);
    BenchFigures inProcess, command;
    int readable = 0;
    // A check is short, so at least five rounds are run even when fewer were asked for.
    for (int round = 0; round < std::max(rounds, 5); ++round) {
        const QList<double> run = child({QStringLiteral("--periksa"), large, scan}, true);
        inProcess.add(run.value(0));
        // Adds the child's 1 or 0, so the printed count equals the number of rounds only if the
        // scan was accepted each time.
        readable += int(run.value(1));
        QElapsedTimer timer;
        timer.start();
        QProcess admin;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the command at a settings folder inside the benchmark's data, so it does not pick
        // up the user's own configuration. The key is handed over on the command line instead.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), large + QStringLiteral("/xdg"));
        admin.setProcessEnvironment(environment);
        admin.start(QStringLiteral("taskset"),
                    {QStringLiteral("-c"), QStringLiteral("0,1"), QStringLiteral(DIKLAT_ADMIN_PROGRAM),
                     QStringLiteral("periksa"), scan, QStringLiteral("--kunci"),
                     OfficeKey::loadPublic(Settings(large + QStringLiteral("/diklat.ini"))).text(),
                     QStringLiteral("--tanpa-register")});
        admin.waitForFinished(-1);
        command.add(timer.elapsed() / 1000.0);
    }
    std::printf("\nMemeriksa satu halaman pindaian (JPEG 300 dpi, 2 inti; terbaca dan sah %d kali):\n", readable);
    inProcess.print("baca QR, periksa tanda tangan dan register", "s", "< 1 s", inProcess.median() < 1);
    command.print("seluruh perintah diklat-admin periksa", "s", "< 1 s", command.median() < 1);
    // Missed targets show only in the printed lines; the exit status does not depend on them.
    return 0;
}
