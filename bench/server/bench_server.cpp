// The program against a PostgreSQL server across a city: the server of scripts/with-postgres behind
// a link that holds every byte 25 ms each way (a branch office on a VPN), with 10,000, 100,000 and
// 1,000,000 participants and as many results. The whole program runs offscreen and the clerk's
// actions go through its real windows:
//   - frmdnp until its first record is painted, once on new connections (the first window of the
//     day: every connection logs in) and once on the connections the program keeps; and until its
//     whole snapshot is read;
//   - CARI of the last NIP, right after frmdnp shows its first record and after the read ended;
//   - SIMPAN of frmbarudnp until "Masih ada data baru?", the participant proof included;
//   - CETAK of the SPP report (all results) until the preview's first page is painted.
// Each figure is min / median / max of the rounds, with the round trips to the server the action
// made, and MISSED where the target is missed. At the end, for one size, each action's round trips
// in order: the statements each carried and the server's answer.
// Run by hand, also on two cores (taskset -c 0,1 before the program):
//     scripts/with-postgres build/bench/server/bench_server [ROUNDS] [ONE-WAY-MS] [SIZES] [BREAKDOWN-SIZE]
// e.g. scripts/with-postgres build/bench/server/bench_server 5 25 10000,100000,1000000 100000
#include "Application.h"
#include "BenchFigures.h"
#include "BigTdnp.h"
#include "Connection.h"
#include "DataSession.h"
#include "DelayedLink.h"
#include "DiklatWindow.h"
#include "MessageService.h"
#include "RecordSource.h"
#include "ReportLayouts.h"
#include "Schema.h"
#include "Settings.h"
#include "SqliteDatabase.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QUrl>
#include <QWindow>
#include <cstdio>
#include <libpq-fe.h>
#include <map>

namespace {
using RoundTrips = std::vector<DelayedLink::RoundTrip>;

// Answers the boxes the actions bring up: CARI's question with the NIP sought, "Masih ada data
// baru?" with Yes. Notes when each was answered, so the clerk's own time stays out of the figures.
class ClerkAnswers : public MessageService {
public:
    MessageAnswer show(const Message& message) override {
        if (message.text == QLatin1String("Masih ada data baru?")) {
            asked.start();
            ++questions;
            return MessageAnswer::Yes;
        }
        std::printf("UNEXPECTED BOX: %s %s\n", qPrintable(message.text), qPrintable(message.detail));
        ++unexpected;
        return MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override {
        answered.start();
        return search;
    }
    QString saveFileName(const SaveQuestion&) override { return {}; }

    QString search;
    QElapsedTimer answered;
    QElapsedTimer asked;
    int questions = 0;
    int unexpected = 0;
};

// Notes the first paint of a widget with a given name anywhere in the program.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const char* name) : name_(QLatin1String(name)) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == name_)
            painted = true;
        return false;
    }

private:
    QString name_;
};

void waitUntilExposed(QWidget* window) {
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QAbstractButton* button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QLatin1String(name));
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// The results of the SPP report: one for each participant, two of three passed.
StoredValues resultOf(int i) {
    static const char* units[] = {"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"};
    static const char* materials[] = {"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah",
                                      "Bahasa Inggris Dasar", "Kepemimpinan Tingkat IV"};
    auto text = [](const QByteArray& bytes) { return StoredValue::text(bytes); };
    return {text(QByteArray::number(1000000 + i)),
            text("Peserta Pelatihan Nomor " + QByteArray::number(i)),
            text(units[i % 4]),
            text(materials[i % 5]),
            text("02/08/2004"),
            text("2004-08-" + QByteArray::number(10 + i % 18)),
            text(i % 3 != 0 ? "1" : "0")};
}

// The server's copy of a size: Tdnp from the benchmarks' participant file, as many results, the
// units and materials, in a schema of its own, loaded straight into the server (not over the link).
QString loadServer(const QString& directUri, int rows, QString* lastNip) {
    const QString file = QDir::tempPath() + QStringLiteral("/diklat-bench-%1/DIKLAT.mdb").arg(rows);
    makeBigTdnp(file, rows);
    {
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadOnly);
        SqliteStatement last(db, "SELECT NIP FROM Tdnp ORDER BY rowid DESC LIMIT 1");
        last.step();
        *lastNip = last.qtext(0);
    }
    const QByteArray schema = "diklat_kota_" + QByteArray::number(rows);
    PGconn* admin = PQconnectdb(directUri.toUtf8().constData());
    PQclear(PQexec(admin, "DROP SCHEMA IF EXISTS " + schema + " CASCADE"));
    PQclear(PQexec(admin, "CREATE SCHEMA " + schema));
    PQfinish(admin);
    QString query = QStringLiteral("options=-c%20search_path%3D") + QString::fromLatin1(schema);
    const DataSource server = DataSource::server(directUri + QStringLiteral("?") + query);
    Connection::create(server);
    const auto from = Connection::open(DataSource::sqliteFile(file));
    const auto to = Connection::open(server);
    const auto load = to->load();
    load->beginTable(Schema::tdnp());
    std::vector<int> fields(size_t(Schema::tdnp().fieldCount()));
    for (int i = 0; i < Schema::tdnp().fieldCount(); ++i)
        fields[size_t(i)] = i;
    from->read({Schema::tdnp(), fields}, [&](RecordId, const StoredRow& row) { load->append(row); });
    load->beginTable(Schema::tspp());
    for (int i = 0; i < rows; ++i)
        load->append(StoredValuesRow(resultOf(i)));
    load->beginTable(Schema::tunit());
    for (const char* unit : {"Bagian Keuangan", "Bagian SDM", "Bagian Umum", "Teknologi Informasi"})
        load->append(StoredValuesRow({StoredValue::text(QByteArray(unit).left(3)), StoredValue::text(unit)}));
    load->beginTable(Schema::tmateri());
    for (const char* material : {"Pengantar Komputer", "Pelayanan Prima", "Manajemen Keuangan Daerah"})
        load->append(StoredValuesRow({StoredValue::text(QByteArray(material).left(4)), StoredValue::text(material)}));
    load->commit();
    return query;
}

// One measured action: its times and its round trips over the rounds, the last round's in order.
struct Measure {
    BenchFigures ms;
    BenchFigures trips;
    RoundTrips last;
    void add(double milliseconds, RoundTrips roundTrips) {
        ms.add(milliseconds);
        trips.add(double(roundTrips.size()));
        last = std::move(roundTrips);
    }
};

// The whole program of one office, its records on the server behind the link.
class Office {
public:
    Office(const QString& folder, const QString& serverAddress, DelayedLink& link)
        : settings_(folder + QStringLiteral("diklat.ini")), data_(settings_), link_(link),
          app_({settings_, data_, messages_, windows_}) {
        settings_.setValue(Settings::Key::DataFolder, folder);
        settings_.setValue(Settings::Key::DataEngine, QStringLiteral("postgresql"));
        settings_.setValue(Settings::Key::DataServer, serverAddress);
        ReportLayouts::install(folder);
        app_.start();
    }
    ~Office() { closeAll(); }

    // frmdnp until its first record is painted; the browse window stays open.
    QWidget* openParticipants(Measure& first) {
        link_.takeRoundTrips();
        QElapsedTimer timer;
        timer.start();
        QWidget* browse = windows_.open(QStringLiteral("frmdnp"));
        auto* nip = browse->findChild<QLineEdit*>(QStringLiteral("txtnip"));
        waitUntilExposed(browse);
        browse->repaint();
        first.add(msSince(timer), link_.takeRoundTrips());
        if (nip->text().isEmpty())
            std::printf("THE FIRST RECORD DOES NOT SHOW\n");
        readStart_ = timer;
        return browse;
    }
    // Until the whole snapshot of the open frmdnp is there, counted from its opening.
    void readWhole(Measure& whole, const RoundTrips& untilFirst, int rows) {
        RecordSource& participants = data_.shared(SharedSource::Participants);
        participants.waitUntilLoaded();
        RoundTrips trips = untilFirst;
        for (auto& trip : link_.takeRoundTrips())
            trips.push_back(std::move(trip));
        whole.add(msSince(readStart_), std::move(trips));
        if (participants.recordCount() < rows)
            std::printf("WRONG COUNT %d\n", participants.recordCount());
    }
    // CARI of a NIP in the open frmdnp, from the answer to the found record painted.
    void search(QWidget* browse, const QString& nip, Measure& measure) {
        link_.takeRoundTrips();
        messages_.search = nip;
        button(browse, "cmdcari")->click();
        browse->repaint();
        measure.add(msSince(messages_.answered), link_.takeRoundTrips());
        if (data_.shared(SharedSource::Participants).text(Tdnp::NIP) != nip)
            std::printf("CARI DID NOT FIND %s\n", qPrintable(nip));
    }
    // frmbarudnp from TAMBAH until it is painted, its lists of units and materials filled.
    QWidget* openNewParticipant(QWidget* browse, Measure& measure) {
        link_.takeRoundTrips();
        QElapsedTimer timer;
        timer.start();
        button(browse, "cmdtambah")->click();
        QWidget* dialog = windows_.find(QStringLiteral("frmbarudnp"));
        waitUntilExposed(dialog);
        dialog->repaint();
        measure.add(msSince(timer), link_.takeRoundTrips());
        if (dialog->findChild<QComboBox*>(QStringLiteral("cbunit"))->count() == 0)
            std::printf("THE UNITS ARE NOT LISTED\n");
        return dialog;
    }
    // SIMPAN of a new participant in frmbarudnp, from the click to "Masih ada data baru?".
    void save(QWidget* dialog, int number, Measure& measure) {
        auto box = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QLatin1String(name)); };
        box("txtnip")->setText(QStringLiteral("K%1").arg(number, 4, 10, QLatin1Char('0')));
        box("txtnpp")->setText(QStringLiteral("P%1").arg(number));
        box("txtnama")->setText(QStringLiteral("Peserta Cabang %1").arg(number));
        box("txttl")->setText(QStringLiteral("Bandung"));
        dialog->findChild<QComboBox*>(QStringLiteral("cbunit"))->setEditText(QStringLiteral("Bagian Umum"));
        const int questions = messages_.questions;
        link_.takeRoundTrips();
        QElapsedTimer timer;
        timer.start();
        button(dialog, "cmdsimpan")->click();
        const double ms = messages_.questions > questions ? msSince(timer) - msSince(messages_.asked) : -1;
        measure.add(ms, link_.takeRoundTrips());
        if (ms < 0)
            std::printf("SIMPAN DID NOT ASK \"Masih ada data baru?\"\n");
    }
    // CETAK in frmcetak, all results to the preview, until its first page is painted.
    void previewReport(Measure& measure) {
        QWidget* print = windows_.open(QStringLiteral("frmcetak"));
        waitUntilExposed(print);
        button(print, "opsemua")->click();
        button(print, "opprev")->click();
        FirstPaint page("halaman");
        link_.takeRoundTrips();
        QElapsedTimer timer;
        timer.start();
        button(print, "cmdcetak")->click();
        while (!page.painted && timer.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        measure.add(msSince(timer), link_.takeRoundTrips());
        if (!page.painted)
            std::printf("THE PREVIEW SHOWED NO PAGE\n");
    }
    // Every window closes, the previews too, as between two tasks of the clerk.
    void closeAll() {
        windows_.closeAll();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("frmpratinjau"))
                widget->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What a closed window's read left under way ends before the next action is counted.
        QCoreApplication::processEvents();
    }
    // Opens and closes frmdnp until it opens on connections the program kept: those of another
    // size's office or a cut link are gone, or dead, and would be made again in the next action.
    void settle() {
        for (int attempt = 0; attempt < 8; ++attempt) {
            link_.takeRoundTrips();
            windows_.open(QStringLiteral("frmdnp"));
            data_.shared(SharedSource::Participants).waitUntilLoaded();
            closeAll();
            bool connected = false;
            for (const auto& trip : link_.takeRoundTrips())
                connected = connected || trip.sent == std::vector<std::string>{"TCP connect"};
            if (!connected)
                return;
        }
        std::printf("THE PROGRAM KEEPS NO CONNECTION\n");
    }
    int unexpectedBoxes() const { return messages_.unexpected; }

private:
    Settings settings_;
    DataSession data_;
    ClerkAnswers messages_;
    WindowRegistry windows_;
    DelayedLink& link_;
    Application app_;
    QElapsedTimer readStart_;
};

// Every figure of one size.
struct SizeFigures {
    int rows = 0;
    QString lastNip;
    std::unique_ptr<Office> office;
    Measure firstNew, wholeRead, firstKept, searchDuringRead, searchAfterRead, dialog, save, report;
};

struct Action {
    const char* what;
    Measure SizeFigures::*measure;
    double targetMs; // 0: no target
};
const Action actions[] = {
    {"frmdnp: first record, new connections", &SizeFigures::firstNew, 400},
    {"frmdnp: first record, kept connections", &SizeFigures::firstKept, 400},
    {"frmdnp: whole snapshot read", &SizeFigures::wholeRead, 0},
    {"CARI of the last NIP, right after opening", &SizeFigures::searchDuringRead, 200},
    {"CARI of the last NIP, after the read", &SizeFigures::searchAfterRead, 200},
    {"frmbarudnp: opened, its lists filled", &SizeFigures::dialog, 0},
    {"SIMPAN until \"Masih ada data baru?\"", &SizeFigures::save, 300},
    {"SPP report: first preview page", &SizeFigures::report, 500},
};

void printFigures(const std::vector<SizeFigures>& sizes) {
    std::printf("\n%-44s %9s %9s %9s %9s   %-8s %-6s  %s\n", "", "rows", "min", "median", "max", "target", "",
                "round trips min/median/max");
    for (const Action& action : actions) {
        for (const SizeFigures& size : sizes) {
            const Measure& m = size.*action.measure;
            const bool ok = action.targetMs == 0 || m.ms.median() < action.targetMs;
            const QString target =
                action.targetMs == 0 ? QStringLiteral("-") : QStringLiteral("< %1").arg(action.targetMs);
            std::printf("%-44s %9d %9.1f %9.1f %9.1f   %-8s %-6s  %.0f / %.0f / %.0f\n", action.what, size.rows,
                        m.ms.min(), m.ms.median(), m.ms.max(), qPrintable(target), ok ? "OK" : "MISSED", m.trips.min(),
                        m.trips.median(), m.trips.max());
        }
    }
}

// Each action's round trips of the last round, in order, the connections numbered as they appear.
void printBreakdown(const SizeFigures& size) {
    std::printf("\nRound trips of each action at %d participants (last round), in order; c1, c2, ... are the "
                "connections, +ms when the trip began:\n",
                size.rows);
    for (const Action& action : actions) {
        const RoundTrips& trips = (size.*action.measure).last;
        std::printf("\n%s: %zu round trips\n", action.what, trips.size());
        std::map<int, int> numbers;
        const double start = trips.empty() ? 0 : trips.front().startedMs;
        size_t at = 0;
        for (const RoundTripLine& line : foldRoundTrips(trips)) {
            const int number = numbers.emplace(line.connection, int(numbers.size()) + 1).first->second;
            std::printf("  c%d %+8.0f  %s%s\n", number, trips[at].startedMs - start, line.text.c_str(),
                        line.times > 1 ? qPrintable(QStringLiteral("   (%1 times)").arg(line.times)) : "");
            at += size_t(line.times);
        }
    }
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DIKLAT_TEST_POSTGRESQL")) {
        std::printf("No server: run it as scripts/with-postgres %s\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int oneWayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 25;
    QList<int> rowCounts{10'000, 100'000, 1'000'000};
    if (argc > 3) {
        rowCounts.clear();
        for (const QString& count : QString::fromLocal8Bit(argv[3]).split(QLatin1Char(',')))
            rowCounts << count.toInt();
    }
    const int breakdownRows = argc > 4 ? std::atoi(argv[4]) : (rowCounts.contains(100'000) ? 100'000 : rowCounts[0]);

    DistantServer server{std::chrono::milliseconds(oneWayMs)};
    std::vector<SizeFigures> sizes(size_t(rowCounts.size()));
    for (size_t s = 0; s < sizes.size(); ++s) {
        SizeFigures& size = sizes[s];
        size.rows = rowCounts[qsizetype(s)];
        std::printf("Preparing %d participants and %d results on the server ...\n", size.rows, size.rows);
        std::fflush(stdout);
        const QString query = loadServer(server.directAddress(), size.rows, &size.lastNip);
        const QString folder = QDir::tempPath() + QStringLiteral("/diklat-bench-server-%1/").arg(size.rows);
        QDir().mkpath(folder);
        size.office = std::make_unique<Office>(folder, server.address(query), server.link());
    }
    std::printf("The server behind a link of %d ms each way (%d ms a round trip); %d rounds.\n", oneWayMs, 2 * oneWayMs,
                rounds);

    // Each size's actions one after another, as one clerk works; the sizes take turns in each round.
    // A first untimed round loads what every later one finds ready: fonts, layouts, the server's
    // caches.
    int saved = 0;
    for (int round = -1; round < rounds; ++round) {
        for (SizeFigures& size : sizes) {
            Office& office = *size.office;
            SizeFigures warmUp;
            SizeFigures& figures = round < 0 ? warmUp : size;
            office.settle();
            // As through the day: on the connections the program keeps.
            QWidget* browse = office.openParticipants(figures.firstKept);
            office.search(browse, size.lastNip, figures.searchDuringRead);
            QWidget* dialog = office.openNewParticipant(browse, figures.dialog);
            office.save(dialog, ++saved, figures.save);
            office.closeAll();
            office.previewReport(figures.report);
            office.closeAll();

            // The first window of the day: no connection is kept from before.
            server.link().cutConnections();
            browse = office.openParticipants(figures.firstNew);
            office.readWhole(figures.wholeRead, figures.firstNew.last, size.rows);
            office.search(browse, size.lastNip, figures.searchAfterRead);
            office.closeAll();
        }
        if (round < 0)
            continue;
        std::printf("round %d of %d done\n", round + 1, rounds);
        std::fflush(stdout);
    }
    printFigures(sizes);
    for (const SizeFigures& size : sizes) {
        if (size.rows == breakdownRows)
            printBreakdown(size);
    }
    int unexpected = 0;
    for (const SizeFigures& size : sizes)
        unexpected += size.office->unexpectedBoxes();
    sizes.clear();
    return unexpected == 0 ? 0 : 1;
}
