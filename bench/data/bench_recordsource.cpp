// Opening a record source over 1,000,000 participants, next to a plain C step-through of the same
// table with the SQLite API; a worst-case find; one append including the disk sync; and SIMPAN of
// frmbarudnp from the click to the question "Masih ada data baru?", the participant proof
// included, at 10,000 and at 1,000,000 participants in alternating rounds. A find of the last NIP
// and a SIMPAN are also timed at once after opening, while the rest of the table is still read.
// Run by hand: build/bench/data/bench_recordsource [ROWS] [ROUNDS]
#include "BandedReportComponent.h"
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "DataSession.h"
#include "MessageService.h"
#include "NewParticipantDialog.h"
#include "ProcessMemory.h"
#include "RecordSource.h"
#include "ReportLayouts.h"
#include "SaveDesk.h"
#include "Schema.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <sqlite3.h>

namespace {

double plainStepThrough(const QString& path, long* bytesSeen) {
    QElapsedTimer timer;
    timer.start();
    *bytesSeen = stepThroughTdnp(path);
    return timer.nsecsElapsed() / 1e9;
}

void verdict(const char* what, double value, double target, const char* unit) {
    std::printf("%-52s %10.3f %-3s (target <= %.3f %s) %s\n", what, value, unit, target, unit,
                value <= target ? "OK" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const QString path = QDir::tempPath() + QStringLiteral("/diklat-bench/DIKLAT.mdb");
    std::printf("Preparing %d participants in %s ...\n", rows, qPrintable(path));
    makeBigTdnp(path, rows);
    const double fileMb = QFileInfo(path).size() / 1e6;
    std::printf("File size: %.1f MB\n", fileMb);

    long bytes = 0;
    plainStepThrough(path, &bytes); // warm the page cache
    double plain = 1e9;
    for (int i = 0; i < 3; ++i)
        plain = std::min(plain, plainStepThrough(path, &bytes));
    std::printf("Plain C step-through (best of 3): %.3f s, %.1f MB of text\n", plain, bytes / 1e6);

    double open = 1e9;
    double residentMb = 0;
    double snapshotMb = 0;
    for (int i = 0; i < 3; ++i) {
        const long before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        // Until the whole snapshot is there: the first records come long before.
        RecordSource source(DataSource::sqliteFile(path), Schema::tdnp());
        source.waitUntilLoaded();
        open = std::min(open, timer.nsecsElapsed() / 1e9);
        residentMb = std::max(residentMb, (residentBytes() - before) / 1e6);
        snapshotMb = source.memoryUsed() / 1e6;
        if (source.recordCount() != rows)
            std::printf("WRONG COUNT %d\n", source.recordCount());
    }
    std::printf("RecordSource open (best of 3): %.3f s; resident growth (largest) %.1f MB, snapshot %.1f MB\n", open,
                residentMb, snapshotMb);
    verdict("open time / plain step-through", open / plain, 1.5, "x");
    verdict("memory / file size", residentMb / fileMb, 1.5, "x");

    // A find of the last NIP at once after opening, the rest of the table still being read: the
    // engine answers it from its NIP index.
    QString lastNip;
    {
        RecordSource last(DataSource::sqliteFile(path), Schema::tdnp());
        last.moveLast();
        lastNip = last.text(Tdnp::NIP);
    }
    BenchFigures findAtOnce;
    int findsWhileReading = 0;
    for (int i = 0; i < rounds; ++i) {
        RecordSource opened(DataSource::sqliteFile(path), Schema::tdnp());
        findsWhileReading += opened.isReading() ? 1 : 0;
        QElapsedTimer timer;
        timer.start();
        opened.moveFirst();
        const bool found = opened.find(Tdnp::NIP, lastNip);
        findAtOnce.add(timer.nsecsElapsed() / 1e6);
        if (!found)
            std::printf("THE LAST NIP WAS NOT FOUND\n");
    }
    std::printf("Find of the last NIP at once after opening (the rest still being read in %d of %d rounds):\n",
                findsWhileReading, rounds);
    findAtOnce.print("find at once after opening", "ms", "< 50 ms", findAtOnce.median() < 50);

    RecordSource source(DataSource::sqliteFile(path), Schema::tdnp());
    source.waitUntilLoaded();
    double worstFind = 0;
    for (int i = 0; i < 5; ++i) {
        source.moveFirst();
        QElapsedTimer timer;
        timer.start();
        source.find(Tdnp::NIP, QStringLiteral("tidak-ada"));
        worstFind = std::max(worstFind, timer.nsecsElapsed() / 1e6);
    }
    verdict("Find without a match over all rows (worst of 5)", worstFind, 20, "ms");

    double worstAppend = 0;
    double totalAppend = 0;
    constexpr int appends = 20;
    for (int i = 0; i < appends; ++i) {
        QElapsedTimer timer;
        timer.start();
        RecordValues participant(Schema::tdnp());
        participant.setText(Tdnp::NIP, QStringLiteral("B%1").arg(i));
        participant.setText(Tdnp::Nama_Peserta, QStringLiteral("Peserta Uji"));
        participant.setDate(Tdnp::Tanggal_Pelatihan, QDate(2004, 8, 1));
        source.append(participant);
        const double ms = timer.nsecsElapsed() / 1e6;
        worstAppend = std::max(worstAppend, ms);
        totalAppend += ms;
    }
    std::printf("AddNew+Update: mean %.2f ms over %d\n", totalAppend / appends, appends);
    verdict("AddNew+Update with disk sync (worst)", worstAppend, 20, "ms");
    // Take the appended rows out again so the file stays reusable.
    for (source.moveLast(); source.recordCount() > rows; source.moveLast())
        source.deleteCurrent();

    // SIMPAN to "Masih ada data baru?", with the proof, at 10,000 participants and at `rows`.
    const QString small = QDir::tempPath() + QStringLiteral("/diklat-bench/10000/DIKLAT.mdb");
    makeBigTdnp(small, 10000);
    BenchFigures atSmall, atBig, ratio;
    {
        // Each desk takes out the participants it saved when it goes: one desk a file at a time.
        Desk smallDesk(QFileInfo(small).absolutePath());
        Desk bigDesk(QFileInfo(path).absolutePath());
        smallDesk.save(0); // the first run loads fonts and layouts
        bigDesk.save(0);
        for (int i = 1; i <= rounds; ++i) {
            atSmall.add(smallDesk.save(i));
            atBig.add(bigDesk.save(i));
            ratio.add(atBig.values.back() / atSmall.values.back());
        }
    }
    std::printf("SIMPAN in frmbarudnp until \"Masih ada data baru?\", proof included (%d rounds):\n", rounds);
    atSmall.print("10,000 participants", "ms", "-", true);
    atBig.print(qPrintable(QStringLiteral("%1 participants").arg(rows)), "ms", "< 100 ms", atBig.median() < 100);
    ratio.print("ratio, round by round", "x", "<= 1.5 x", ratio.median() <= 1.5);
    std::printf("  ratio of the medians: %.2f x\n", atBig.median() / atSmall.median());

    // SIMPAN at once after frmdnp and frmbarudnp open, the rest of the table still being read.
    BenchFigures saveAtOnce;
    for (int i = 1; i <= rounds; ++i) {
        Desk opened(QFileInfo(path).absolutePath(), false);
        saveAtOnce.add(opened.save(1000 + i));
    }
    std::printf("SIMPAN at once after opening, proof included (%d rounds):\n", rounds);
    saveAtOnce.print(qPrintable(QStringLiteral("%1 participants").arg(rows)), "ms", "< 100 ms",
                     saveAtOnce.median() < 100);
    return 0;
}
