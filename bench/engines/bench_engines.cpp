// The two engines side by side in one run, alternating, over 100,000 participants: opening the
// participant record source (what frmdnp does when it opens), and one SIMPAN of frmbarudnp with its
// proof (the append, then the proof report read and laid out). PostgreSQL runs over loopback on the
// server that scripts/with-postgres starts:
//     scripts/with-postgres build/bench/engines/bench_engines [ROWS] [ROUNDS]
// Target: the server within 3 times SQLite, by the medians.
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "Connection.h"
#include "RecordSource.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "ReportLayouts.h"
#include "Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

namespace {
// Opening the participant record source: the first records (what frmdnp shows at once) and then the
// whole table (what a find or the last record waits for).
struct Opening {
    double first;
    double whole;
};
Opening openParticipants(const DataSource& source, int rows) {
    QElapsedTimer timer;
    timer.start();
    RecordSource participants(source, Schema::tdnp());
    const double first = timer.nsecsElapsed() / 1e6;
    const int count = participants.recordCount();
    const double whole = timer.nsecsElapsed() / 1e6;
    if (count < rows)
        std::printf("WRONG COUNT %d\n", count);
    return {first, whole};
}

// The steps of SIMPAN: the participant appended through the open record source, then its proof.
struct Saving {
    double append;
    double proof;
};
Saving saveWithProof(RecordSource& participants, const DataSource& source, const QString& layout, int round) {
    const QString nip = QStringLiteral("B%1").arg(round);
    QElapsedTimer timer;
    timer.start();
    RecordValues participant(Schema::tdnp());
    participant.setText(Tdnp::NIP, nip);
    participant.setText(Tdnp::Nama_Peserta, QStringLiteral("Peserta Uji"));
    participant.setDate(Tdnp::Tanggal_Pelatihan, QDate(2004, 8, 1));
    participants.append(participant);
    const double append = timer.nsecsElapsed() / 1e6;
    const ReportDocument proof = buildReport(layout, ReportJobs::participantProofFormula(nip), source);
    const double both = timer.nsecsElapsed() / 1e6;
    if (proof.recordCount() != 1 || proof.pageCount() < 1)
        std::printf("THE PROOF DOES NOT SHOW THE PARTICIPANT\n");
    return {append, both - append};
}

// A schema of its own on the server with the same participants, copied through the engines.
DataSource serverCopy(const DataSource& file) {
    const QByteArray uri = qgetenv("DIKLAT_TEST_POSTGRESQL");
    PGconn* admin = PQconnectdb(uri.constData());
    PQclear(PQexec(admin, "DROP SCHEMA IF EXISTS diklat_bench CASCADE"));
    PQclear(PQexec(admin, "CREATE SCHEMA diklat_bench"));
    PQfinish(admin);
    DataSource server =
        DataSource::server(QString::fromUtf8(uri) + QStringLiteral("?options=-c%20search_path%3Ddiklat_bench"));
    Connection::create(server);
    const auto from = Connection::open(file);
    const auto to = Connection::open(server);
    const auto load = to->load();
    for (const TableSchema* table : Schema::tables()) {
        load->beginTable(*table);
        std::vector<int> fields(size_t(table->fieldCount()));
        for (int i = 0; i < table->fieldCount(); ++i)
            fields[size_t(i)] = i;
        from->read({*table, fields}, [&](RecordId, const StoredRow& row) { load->append(row); });
    }
    load->commit();
    return server;
}

void line(const char* what, const BenchFigures& sqlite, const BenchFigures& server) {
    const double ratio = server.median() / sqlite.median();
    std::printf("%-30s %7.1f %7.1f %7.1f   %7.1f %7.1f %7.1f   %5.2fx (target <= 3x) %s\n", what, sqlite.min(),
                sqlite.median(), sqlite.max(), server.min(), server.median(), server.max(), ratio,
                ratio <= 3 ? "OK" : "MISSED");
}
} // namespace

int main(int argc, char* argv[]) {
    // The proof is laid out with fonts, which only a GUI application has; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (qEnvironmentVariableIsEmpty("DIKLAT_TEST_POSTGRESQL")) {
        std::printf("No server: run it as scripts/with-postgres %s\n", argv[0]);
        return 2;
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-%1/").arg(rows);
    const DataSource file = DataSource::sqliteFile(folder + QStringLiteral("DIKLAT.mdb"));
    std::printf("Preparing %d participants in %s and on the server ...\n", rows, qPrintable(file.location));
    makeBigTdnp(file.location, rows);
    ReportLayouts::install(folder);
    const QString layout = folder + QLatin1String(ReportJobs::proofFile);
    const DataSource server = serverCopy(file);

    BenchFigures firstFile, firstServer, wholeFile, wholeServer, appendFile, appendServer, proofFile, proofServer,
        saveFile, saveServer;
    RecordSource fileParticipants(file, Schema::tdnp());
    RecordSource serverParticipants(server, Schema::tdnp());
    fileParticipants.recordCount();
    serverParticipants.recordCount();
    for (int round = 0; round < rounds; ++round) {
        const Opening fileOpening = openParticipants(file, rows);
        const Opening serverOpening = openParticipants(server, rows);
        firstFile.add(fileOpening.first);
        firstServer.add(serverOpening.first);
        wholeFile.add(fileOpening.whole);
        wholeServer.add(serverOpening.whole);
        const Saving fileSaving = saveWithProof(fileParticipants, file, layout, round);
        const Saving serverSaving = saveWithProof(serverParticipants, server, layout, round);
        appendFile.add(fileSaving.append);
        appendServer.add(serverSaving.append);
        proofFile.add(fileSaving.proof);
        proofServer.add(serverSaving.proof);
        saveFile.add(fileSaving.append + fileSaving.proof);
        saveServer.add(serverSaving.append + serverSaving.proof);
    }
    std::printf("\nms over %d rounds               %-26s %-26s\n", rounds, "SQLite min/median/max",
                "PostgreSQL min/median/max");
    line("open: the first records", firstFile, firstServer);
    line("open: the whole table", wholeFile, wholeServer);
    line("SIMPAN: the append", appendFile, appendServer);
    line("SIMPAN: its proof", proofFile, proofServer);
    line("SIMPAN with its proof", saveFile, saveServer);
    // The file stays reusable for the next run: the appended participants go again.
    for (fileParticipants.moveLast(); fileParticipants.recordCount() > rows; fileParticipants.moveLast())
        fileParticipants.deleteCurrent();
    return 0;
}
