#include "BoundGrid.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "DataSession.h"
#include "RecordSource.h"
#include "RecordTableModel.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace {
// However busy the machine, a change shows well within this; two seconds is the benchmark's figure.
constexpr int patienceMs = 60000;

void addEngines() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}
} // namespace

// Another DIKLAT on the same computer (a process of its own, through the same settings) saves while
// this one's browse windows are open.
class TestLiveChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void aSecondProgramsSaveShowsAndTheClerksWorkStays_data() { addEngines(); }
    void aSecondProgramsSaveShowsAndTheClerksWorkStays();
    void aWindowWithATableOfItsOwnSeesThemToo();

private:
    void start(DataSource::Engine engine);
    BrowseWindow* open(const BrowseWindowKind& kind) { return qobject_cast<BrowseWindow*>(windows_->open(kind.name)); }
    // Runs the second program to its end; it saves one change.
    void secondProgram(const QStringList& args);

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
};

void TestLiveChanges::start(DataSource::Engine engine) {
    data_ = std::make_unique<TestDataFolder>(true, engine);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    const WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    for (const BrowseWindowKind* kind : BrowseWindowKinds::all())
        windows_->add(kind->name, [context, kind] { return new BrowseWindow(*kind, context); });
}

void TestLiveChanges::cleanup() {
    if (windows_)
        windows_->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
    session_.reset();
    data_.reset();
}

void TestLiveChanges::secondProgram(const QStringList& args) {
    QProcess program;
    const QString settings = QDir(data_->folder()).absoluteFilePath(QStringLiteral("../diklat.ini"));
    program.start(QStringLiteral(DIKLAT_SECOND_PROGRAM), QStringList{settings} + args);
    QVERIFY(program.waitForFinished(120000));
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
}

void TestLiveChanges::aSecondProgramsSaveShowsAndTheClerksWorkStays() {
    QFETCH(int, engine);
    DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
    start(DataSource::Engine(engine));
    data_->insert(QStringLiteral("Tdnp"), {{"10001", "P1", "Ani"}, {"10002", "P2", "Budi"}, {"10003", "P3", "Citra"}});
    BrowseWindow* window = open(BrowseWindowKinds::participants());
    QVERIFY(window);
    RecordSource& participants = window->recordSource();
    QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(participants.currentRow(), 1);
    const RecordId current = participants.currentId();
    // The clerk is typing into Budi's address, not saved yet.
    auto* address = window->findChild<QLineEdit*>(QStringLiteral("txtalamat"));
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("txtnama"));
    QVERIFY(address && name);
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("Jl. Melati 5"));
    QCOMPARE(address->text(), QStringLiteral("Jl. Melati 5"));

    // The other program changes Citra and adds Dedi.
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("change"), QStringLiteral("10003"),
                   QString::number(Tdnp::Nama_Peserta), QStringLiteral("Citra Lestari")});
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("append"), QStringLiteral("10004"), QStringLiteral("P4"),
                   QStringLiteral("Dedi")});
    RecordTableModel* grid = window->grid()->recordModel();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 4, patienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(grid->cellDisplay(2, Tdnp::Nama_Peserta), QStringLiteral("Citra Lestari"), patienceMs);
    QCOMPARE(grid->cellDisplay(3, Tdnp::Nama_Peserta), QStringLiteral("Dedi"));
    // Nothing moved and nothing typed was lost.
    QCOMPARE(participants.currentId(), current);
    QCOMPARE(name->text(), QStringLiteral("Budi"));
    QCOMPARE(address->text(), QStringLiteral("Jl. Melati 5"));
    QVERIFY(messages_->messages.isEmpty());

    // Now it changes the very record the clerk is typing into (and Ani, so the news is seen to have come).
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("change"), QStringLiteral("10002"),
                   QString::number(Tdnp::Nama_Peserta), QStringLiteral("Budi Santoso")});
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("change"), QStringLiteral("10001"),
                   QString::number(Tdnp::Nama_Peserta), QStringLiteral("Ani Rahma")});
    QTRY_COMPARE_WITH_TIMEOUT(grid->cellDisplay(0, Tdnp::Nama_Peserta), QStringLiteral("Ani Rahma"), patienceMs);
    QCOMPARE(name->text(), QStringLiteral("Budi"));
    QCOMPARE(address->text(), QStringLiteral("Jl. Melati 5"));
    QCOMPARE(participants.currentId(), current);

    // Moving on writes what was typed: a conflict, as ever, told once with the typed text to copy.
    QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.contains(QStringLiteral("sudah diubah")), qPrintable(messages_->last().text));
    QVERIFY(messages_->last().detail.contains(QStringLiteral("Jl. Melati 5")));
    QCOMPARE(participants.currentId(), current);
    QCOMPARE(name->text(), QStringLiteral("Budi Santoso"));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).at(1).at(Tdnp::Nama_Peserta), QStringLiteral("Budi Santoso"));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).at(1).at(Tdnp::Alamat), QStringLiteral("<NULL>"));

    // And when the clerk types nothing, a change of the current record shows in its boxes at once.
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("change"), QStringLiteral("10002"),
                   QString::number(Tdnp::Alamat), QStringLiteral("Jl. Kenanga 1")});
    QTRY_COMPARE_WITH_TIMEOUT(address->text(), QStringLiteral("Jl. Kenanga 1"), patienceMs);
    QCOMPARE(participants.currentId(), current);
    // A record deleted elsewhere leaves the grid; the clerk's record stays current.
    secondProgram({QStringLiteral("Tdnp"), QStringLiteral("remove"), QStringLiteral("10001")});
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 3, patienceMs);
    QCOMPARE(participants.currentId(), current);
    QCOMPARE(participants.currentRow(), 0);
    QCOMPARE(messages_->messages.size(), 1);
}

void TestLiveChanges::aWindowWithATableOfItsOwnSeesThemToo() {
    start(DataSource::Engine::Sqlite);
    data_->insert(QStringLiteral("Tspp"), {{"10001", "Ani"}});
    BrowseWindow* window = open(BrowseWindowKinds::results());
    QVERIFY(window);
    secondProgram({QStringLiteral("Tspp"), QStringLiteral("append"), QStringLiteral("10002"), QStringLiteral("Budi")});
    QTRY_COMPARE_WITH_TIMEOUT(window->grid()->recordModel()->rowCount(), 2, patienceMs);
    QCOMPARE(window->recordSource().currentRow(), 0);
}

QTEST_MAIN(TestLiveChanges)
#include "tst_livechanges.moc"
