/*
 * Drives browse windows as a clerk would, with clicks, keystrokes and menu actions, and then
 * compares the window, the messages it raised and the rows in the database. init() builds a new
 * data folder, session, scripted message service and window registry for each run, and cleanup()
 * closes the windows before those services go. A test first puts rows in through data_, then opens
 * a window, which becomes window_, the one that click(), box() and source() act on. Answers to
 * questions are queued in messages_ before the click that asks them, since the question comes up
 * during that click.
 */
#include "BoundGrid.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "DataSession.h"
#include "RecordSource.h"
#include "ScriptedMessageService.h"
#include "Settings.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// QTest::addColumn() and QFETCH need the pointer type known to Qt's metatype system. The macro has
// to stand outside a namespace and before the first use of the type as a test column.
Q_DECLARE_METATYPE(const BrowseWindowKind*)

namespace {
// A record of any table whose first field, the key of every browse window, is `key`.
QVariantList sampleRecord(const TableSchema& table, const QString& key) {
    QVariantList values;
    for (const FieldSchema& field : table.fields) {
        // The list is empty only in the first pass, so the first field gets the bare key whatever
        // its kind. For key N1 in Tdnp this gives NIP = N1, Nama_Peserta = N1-Nama_Peserta and
        // 2004-08-17 for the two dates, values that the tests below spell out.
        if (values.isEmpty())
            values << key;
        else if (field.kind == FieldKind::Date)
            values << QStringLiteral("2004-08-17");
        else if (field.kind == FieldKind::Boolean)
            values << true;
        else
            values << key + QLatin1Char('-') + QLatin1String(field.name);
    }
    return values;
}

// Keeps the order of the keys. The tests rely on that: the key at index i is expected at row i of
// the window.
QList<QVariantList> sampleRecords(const TableSchema& table, const QStringList& keys) {
    QList<QVariantList> rows;
    for (const QString& key : keys)
        rows << sampleRecord(table, key);
    return rows;
}
} // namespace

// Qt Test calls the private slots by itself: a slot ending in _data fills a table once, and the
// slot of the same name without the ending runs for each of its rows. The helpers stand under
// plain private so that they are not run as tests.
class TestBrowseWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well as before each test, so rows of one test never see records
    // or messages left by another.
    void init();
    void cleanup();

    void eachMemberShowsItsOwnTexts_data();
    void eachMemberShowsItsOwnTexts();
    void anEmptyTableOnlyReports_data();
    void anEmptyTableOnlyReports();
    void navigationStaysAtTheEnds_data();
    void navigationStaysAtTheEnds();
    void theNavigationBarStaysAtTheEndsSilently();
    void searchMatchesTheWholeKeyFromTheFirstRecord_data();
    void searchMatchesTheWholeKeyFromTheFirstRecord();
    void deleteRemovesTheCurrentRecordAndStays();
    void gridFollowsTheCurrentRecordBothWays();
    void participantTabShowsTheCurrentRecord();
    void typedTextIsWrittenOnTheNextMove();
    void aDateThatIsNotADateIsReportedAndKept();
    void aRefusedWriteIsToldOnceAndTheWindowGoesOn_data();
    void aRefusedWriteIsToldOnceAndTheWindowGoesOn();
    void aMoveByADialogWritesWhatWasTyped();
    void tutupWritesWhatWasTypedAndCloses();
    void addAndEditOpenTheirDialogsWhenTheyExist_data();
    void addAndEditOpenTheirDialogsWhenTheyExist();
    void openingAWindowAfterADialogsLookupShowsWhatItFound();
    void theGridMenuExportsTheTable_data();
    void theGridMenuExportsTheTable();
    void theGridMenuImportsAFileAndTheGridShowsIt();
    void aFailedExportIsReportedAndTheWindowStays();
    void givenCommandsFollowTheExports();
    void theKeyboardLeavesTheGrid_data();
    void theKeyboardLeavesTheGrid();

private:
    BrowseWindow* open(const BrowseWindowKind& member);
    void click(const char* name);
    // Dereferences window_, so it may be used only after open(), or after a test has set window_
    // itself.
    RecordSource& source() { return window_->recordSource(); }
    // Gives null when the window has no line edit of that name.
    QLineEdit* box(const char* name) { return window_->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Writes straight to the table, past any window. The tests call it before the table's first
    // read by a window or the session, so the rows are there when that read happens.
    void insert(const BrowseWindowKind& member, const QStringList& keys) {
        data_->insert(QLatin1String(member.table->name), sampleRecords(*member.table, keys));
    }
    void addMembers();

    // Members are destroyed in reverse order of declaration, so the registry goes first and the
    // data folder last. The context handed to the windows is built from these four, so keep this
    // order.
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    // A plain pointer that this class never deletes. A second open() in the same test replaces it,
    // and the helpers then act on the new window.
    BrowseWindow* window_ = nullptr;
};

// The folder comes first because the session is built from its settings, and the context comes
// last because it needs all four objects.
void TestBrowseWindow::init() {
    data_ = std::make_unique<TestDataFolder>();
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    const WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    // The factories run after init() has returned, so they capture the context and the kind by
    // copy; a reference to either local would dangle.
    for (const BrowseWindowKind* member : BrowseWindowKinds::all())
        windows_->add(member->name, [context, member] { return new BrowseWindow(*member, context); });
    window_ = nullptr;
}

void TestBrowseWindow::cleanup() {
    windows_->closeAll();
    // Objects handed to deleteLater() normally wait for an event loop. Delivering their events
    // here destroys them at once, while the session, the messages and the data folder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
}

// The cast gives null for anything that is not a BrowseWindow, and window_ is then null too. Tests
// that wrap the call in QVERIFY stop there instead of going on with a null window.
BrowseWindow* TestBrowseWindow::open(const BrowseWindowKind& member) {
    window_ = qobject_cast<BrowseWindow*>(windows_->open(member.name));
    return window_;
}

// A real mouse click on the button, so it must be on screen. QVERIFY2 returns from this helper
// only: the test is marked as failed, but its next lines still run.
void TestBrowseWindow::click(const char* name) {
    auto* button = window_->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isVisible(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Gives a test one row for each kind of browse window, named after the window, so that a failure
// tells which window it came from.
void TestBrowseWindow::addMembers() {
    QTest::addColumn<const BrowseWindowKind*>("member");
    for (const BrowseWindowKind* member : BrowseWindowKinds::all())
        QTest::newRow(qPrintable(member->name)) << member;
}

void TestBrowseWindow::eachMemberShowsItsOwnTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    // Sizes are given in twips, 1440 to the inch. At 96 dpi that is 15 to the pixel, so 11835 x
    // 7860 would be 789 x 524 pixels.
    QTest::addColumn<QSize>("twips");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("confirmationTitle");
    // The expected texts are written out here instead of being read from the window kind, so a
    // change there makes the test fail. They are compared character by character: the spelling
    // PEERHATIAN and the two spaces in "Yakin  mau" count.
    QTest::newRow("frmdnp") << "frmdnp"
                            << "Tdnp"
                            << "Form1" << QSize(11835, 7860) << "Ketikan NIP"
                            << "Yakin Mau di hapus"
                            << "PEERHATIAN";
    QTest::newRow("frmgaya") << "frmgaya"
                             << "Tspp"
                             << "Form1" << QSize(9570, 6345) << "Ketikan NIP"
                             << "Yakin  mau Dihapus ?"
                             << "PERHATIAN";
    QTest::newRow("frmmateri") << "frmmateri"
                               << "Tmateri"
                               << "MATERI" << QSize(6585, 5550) << "Ketikan Kode materi"
                               << "Yakin Mau Dihapus ?"
                               << "PERHATIAN";
    QTest::newRow("frmunit") << "frmunit"
                             << "Tunit"
                             << "UNIT" << QSize(6930, 4365) << "Ketikan Kode Unit"
                             << "Yakin  mau Dihapus ?"
                             << "PERHATIAN";
}

void TestBrowseWindow::eachMemberShowsItsOwnTexts() {
    QFETCH(QString, name);
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QFETCH(QSize, twips);
    QFETCH(QString, prompt);
    QFETCH(QString, confirmation);
    QFETCH(QString, confirmationTitle);
    // The result is dereferenced at once, so each table name in the data rows must be one that
    // Schema knows.
    const TableSchema& schema = *Schema::table(table);
    data_->insert(table, sampleRecords(schema, {"K1", "K2", "K3"}));
    // The rows carry a window name and not a kind, so the window is opened through the registry
    // directly. window_ then has to be set by hand, because click() and source() use it.
    auto* window = qobject_cast<BrowseWindow*>(windows_->open(name));
    QVERIFY(window);
    window_ = window;
    QCOMPARE(window->objectName(), name);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), Twips::size(twips.width(), twips.height()));
    QCOMPARE(source().objectName(), QStringLiteral("Adodc1"));
    QCOMPARE(QString::fromLatin1(source().table().name), table);

    const QStringList captions{"TAMBAH", "EDIT", "CARI", "HAPUS", "TUTUP"};
    const char* actions[] = {"cmdtambah", "cmdedit", "cmdcari", "cmdhapus", "cmdtutup"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(window->findChild<QAbstractButton*>(QString::fromLatin1(actions[i]))->text(), captions[i]);
    // These buttons show only an icon, so the accessible name is the one text a screen reader can
    // give for them.
    for (const char* navigation : {"cmdup", "Command1", "Command2", "Command3"}) {
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(navigation));
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        QVERIFY(!button->accessibleName().isEmpty());
    }
    BoundGrid* grid = window->grid();
    QCOMPARE(grid->model()->rowCount(), 3);
    // Column i of the grid must be field i of the schema. Other tests use the field constants of
    // Tdnp as column numbers and depend on this.
    for (int column = 0; column < schema.fieldCount(); ++column)
        QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(),
                 QLatin1String(schema.fields[column].name));

    // The search asks with the window's prompt and finds by the window's key.
    messages_->answerNextInput(QStringLiteral("K2"));
    // K2 is the second of three keys, so the search must end on row 1. The question is recorded in
    // inputs and not in messages, which is why messages is still empty after a search that found
    // its record.
    click("cmdcari");
    QCOMPARE(messages_->inputs.size(), 1);
    QCOMPARE(messages_->inputs.last().prompt, prompt);
    QCOMPARE(messages_->inputs.last().title, QStringLiteral("PENCARIAN"));
    QCOMPARE(source().currentRow(), 1);
    QVERIFY(messages_->messages.isEmpty());

    // HAPUS asks the window's question under its title, with Tidak as the button Enter presses (a
    // stray Enter deletes nothing); No keeps the record.
    messages_->answerNext(MessageAnswer::No);
    click("cmdhapus");
    QCOMPARE(messages_->messages.size(), 1);
    QCOMPARE(messages_->last().text, confirmation);
    QCOMPARE(messages_->last().title, confirmationTitle);
    QCOMPARE(messages_->last().buttons, MessageButtons::YesNo);
    QCOMPARE(messages_->last().defaultAnswer, MessageAnswer::No);
    QCOMPARE(messages_->last().icon, MessageIcon::None);
    // Counted in the database and not in the grid, so a record that only stayed on screen would
    // not pass.
    QCOMPARE(data_->count(table), 3);
}

void TestBrowseWindow::anEmptyTableOnlyReports_data() {
    addMembers();
}

void TestBrowseWindow::anEmptyTableOnlyReports() {
    QFETCH(const BrowseWindowKind*, member);
    open(*member);
    // On an empty table the four buttons are silent, unlike the steps past an end in
    // navigationStaysAtTheEnds(), which raise a message.
    for (const char* navigation : {"cmdup", "Command1", "Command2", "Command3"})
        click(navigation);
    QVERIFY(messages_->messages.isEmpty());
    // Before the first and after the last record at the same time: both flags together mean that
    // there is no record at all.
    QVERIFY(source().bof() && source().eof());

    click("cmdhapus");
    // One answer is queued for two searches. The first click uses X1 and ends with notFound; the
    // second finds no answer waiting and ends with nothingSearched.
    messages_->answerNextInput(QStringLiteral("X1"));
    click("cmdcari");
    click("cmdcari");
    // The order of the texts follows the clicks: HAPUS gives the window's own empty-table message,
    // then come the two searches. HAPUS asks no question here, since there is nothing to delete.
    QCOMPARE(messages_->texts(),
             QStringList({member->emptyTableMessage, BrowseTexts::notFound, BrowseTexts::nothingSearched}));
    for (const Message& message : messages_->messages) {
        QCOMPARE(message.title, QString());
        QCOMPARE(message.icon, MessageIcon::None);
        QCOMPARE(message.buttons, MessageButtons::Ok);
    }
    QCOMPARE(data_->count(QLatin1String(member->table->name)), 0);
}

void TestBrowseWindow::navigationStaysAtTheEnds_data() {
    QTest::addColumn<const BrowseWindowKind*>("member");
    QTest::addColumn<int>("records");
    for (const BrowseWindowKind* member : BrowseWindowKinds::all()) {
        // With a single record, row 0 is the first and the last at once, so both ends are reached
        // without moving.
        QTest::addRow("%s, one record", qPrintable(member->name)) << member << 1;
        QTest::addRow("%s, three records", qPrintable(member->name)) << member << 3;
    }
}

void TestBrowseWindow::navigationStaysAtTheEnds() {
    QFETCH(const BrowseWindowKind*, member);
    QFETCH(int, records);
    QStringList keys;
    for (int i = 1; i <= records; ++i)
        keys << QStringLiteral("K%1").arg(i);
    insert(*member, keys);
    open(*member);
    // Rows count from 0: the last row is 0 for one record and 2 for three.
    const int last = records - 1;

    // Command1 steps back, Command2 steps forward, Command3 goes to the last record and cmdup to
    // the first. Only a step past an end raises a message; a jump to the row that is already
    // current stays silent.
    click("Command1");
    QCOMPARE(messages_->texts(), QStringList{BrowseTexts::atFirst});
    QCOMPARE(source().currentRow(), 0);
    click("Command3");
    QCOMPARE(source().currentRow(), last);
    click("Command2");
    QCOMPARE(messages_->texts(), QStringList({BrowseTexts::atFirst, BrowseTexts::atLast}));
    QCOMPARE(source().currentRow(), last);
    QCOMPARE(messages_->last().title, QString());
    QCOMPARE(messages_->last().icon, MessageIcon::None);
    click("cmdup");
    QCOMPARE(source().currentRow(), 0);
    // With one record these two steps would run into the ends again and raise two more messages,
    // and the count of 2 below would not hold.
    if (records > 1) {
        click("Command2");
        QCOMPARE(source().currentRow(), 1);
        click("Command1");
        QCOMPARE(source().currentRow(), 0);
    }
    QCOMPARE(messages_->messages.size(), 2);
}

// The bar under the grid makes the same moves as the window's own buttons, but says nothing when a
// step would pass an end.
void TestBrowseWindow::theNavigationBarStaysAtTheEndsSilently() {
    insert(BrowseWindowKinds::results(), {"K1", "K2", "K3"});
    open(BrowseWindowKinds::results());
    auto* bar = window_->findChild<QWidget*>(QStringLiteral("Adodc1"));
    QVERIFY(bar && bar->isVisible());
    // The bar must lie below the grid and begin in the left quarter of the window.
    QVERIFY(bar->geometry().top() > window_->grid()->geometry().bottom());
    QVERIFY(bar->geometry().left() < window_->width() / 4);
    const auto press = [bar](const char* name) {
        QTest::mouseClick(bar->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    // The presses take the row from 0 to 0, 2, 2, 1 and 0: the first "previous" and the "next" on
    // the last record have nowhere to go.
    press("previous");
    QCOMPARE(source().currentRow(), 0);
    press("last");
    QCOMPARE(source().currentRow(), 2);
    press("next");
    QCOMPARE(source().currentRow(), 2);
    press("previous");
    QCOMPARE(source().currentRow(), 1);
    press("first");
    QCOMPARE(source().currentRow(), 0);
    QVERIFY(messages_->messages.isEmpty());
}

void TestBrowseWindow::searchMatchesTheWholeKeyFromTheFirstRecord_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown");
    // The keys are N1, N2, N30 and O'B on rows 0 to 3, and the search begins with row 3 current. A
    // search that finds nothing leaves the window on row 0, not on the row it came from.
    QTest::newRow("found") << "N30" << 2 << QStringList();
    QTest::newRow("found from the first record") << "N1" << 0 << QStringList();
    QTest::newRow("a quote is part of the key") << "O'B" << 3 << QStringList();
    QTest::newRow("not found") << "N9" << 0 << QStringList{BrowseTexts::notFound};
    // N3 is only the beginning of N30, so it must not match.
    QTest::newRow("first characters of a key") << "N3" << 0 << QStringList{BrowseTexts::notFound};
    QTest::newRow("other letter case") << "o'b" << 0 << QStringList{BrowseTexts::notFound};
    QTest::newRow("cancelled") << "" << 0 << QStringList{BrowseTexts::nothingSearched};
}

void TestBrowseWindow::searchMatchesTheWholeKeyFromTheFirstRecord() {
    QFETCH(QString, answer);
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    insert(BrowseWindowKinds::participants(), {"N1", "N2", "N30", "O'B"});
    open(BrowseWindowKinds::participants());
    // Starting on the last record shows that the search does not just go on from the current one:
    // N1 lies before it and must still be found.
    click("Command3");
    messages_->answerNextInput(answer);
    // The first record is current already while the question is asked.
    int rowWhileAsking = -2;
    // Keeps the row that is current when the first message comes up. -2 means that none has come
    // yet; -1 could not serve for that, because it is a real result, no current record.
    messages_->onShow = [&](const Message&) {
        if (rowWhileAsking == -2)
            rowWhileAsking = source().currentRow();
    };
    click("cmdcari");
    QCOMPARE(messages_->texts(), shown);
    // A key that is not there leaves no record current (-1) while notFound is on screen. A
    // cancelled search never looks for a key, so it is still on row 0. A key that is found raises
    // no message and leaves nothing to compare.
    if (!shown.isEmpty())
        QCOMPARE(rowWhileAsking, answer.isEmpty() ? 0 : -1);
    QCOMPARE(source().currentRow(), row);
    // The boxes, the record source and the grid must agree on the record after a search, whether
    // or not it found anything.
    QCOMPARE(box("txtnip")->text(), source().text(Tdnp::NIP));
    QCOMPARE(window_->grid()->currentIndex().row(), row);
    // A search only reads. With O'B this also shows that the quote in the key did no harm to the
    // table.
    QCOMPARE(data_->count(QStringLiteral("Tdnp")), 4);
}

void TestBrowseWindow::deleteRemovesTheCurrentRecordAndStays() {
    insert(BrowseWindowKinds::materials(), {"M1", "M2", "M3"});
    open(BrowseWindowKinds::materials());
    // Goes to M2, a record with neighbours on both sides, so that the order of what is left can be
    // checked.
    click("Command2");
    messages_->answerNext(MessageAnswer::Yes);
    click("cmdhapus");
    QCOMPARE(messages_->texts(), QStringList{QStringLiteral("Yakin Mau Dihapus ?")});
    QCOMPARE(data_->rows(QStringLiteral("Tmateri")),
             QList<QStringList>({{"M1", "M1-Nama_Materi"}, {"M3", "M3-Nama_Materi"}}));
    QCOMPARE(source().recordCount(), 2);
    QCOMPARE(window_->grid()->model()->rowCount(), 2);
    // The window does not move: no record is current until the next move, which goes on from there.
    QCOMPARE(source().currentRow(), -1);
    QVERIFY(!window_->grid()->selectionModel()->hasSelection());
    messages_->clear();
    // With no record current, a second HAPUS must delete nothing. No answer is queued for it, and
    // the count stays at 2.
    click("cmdhapus");
    QCOMPARE(data_->count(QStringLiteral("Tmateri")), 2);
    // M3 moved up from row 2 to row 1 when M2 went. The step forward must land on it there and not
    // skip it by counting on from the deleted row.
    click("Command2");
    QCOMPARE(source().text(Tmateri::Kode_Materi), QStringLiteral("M3"));
    QCOMPARE(window_->grid()->currentIndex().row(), 1);
}

void TestBrowseWindow::gridFollowsTheCurrentRecordBothWays() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2", "N3", "N4"});
    open(BrowseWindowKinds::participants());
    auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    // The grid of this window is on the second tab and is hidden at first. It has to be on screen
    // before a cell can be clicked.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Browse"));
    BoundGrid* grid = window_->grid();
    QVERIFY(grid->isVisible());
    QCOMPARE(grid->currentIndex().row(), 0);

    click("Command3");
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid->selectionModel()->selectedRows().first().row(), 3);
    // The vertical header marks the current row with a triangle, and the headers of other rows are
    // empty.
    QCOMPARE(grid->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QVERIFY(grid->model()->headerData(0, Qt::Vertical).toString().isEmpty());

    const QModelIndex second = grid->model()->index(1, 2);
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
    QCOMPARE(source().currentRow(), 1);
    QCOMPARE(box("txtnip")->text(), QStringLiteral("N2"));
    QCOMPARE(grid->model()->data(second).toString(), QStringLiteral("N2-Nama_Peserta"));
    // The model hands out dates as day/month/year, while the table holds 2004-08-17.
    QCOMPARE(grid->model()->data(grid->model()->index(1, Tdnp::Tanggal_Lahir)).toString(),
             QStringLiteral("17/08/2004"));
    QVERIFY(messages_->messages.isEmpty());
}

void TestBrowseWindow::participantTabShowsTheCurrentRecord() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2"});
    open(BrowseWindowKinds::participants());
    auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Nama Peserta"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Browse"));
    QCOMPARE(tabs->currentIndex(), 0);
    const QStringList labels{"NIP",    "NPP",  "NAMA",       "TEMPAT LAHIR", "TANGGAL LAHIR", "TANGGAL PELATIHAN",
                             "ALAMAT", "TELP", "PENDIDIKAN", " UNIT",        " MATERI"};
    // One index ties together a label, a box and a field of Tdnp. The box names do not follow the
    // order at the end: UNIT, index 9, is in Text4 and MATERI, index 10, is in Text3.
    const char* boxes[] = {"txtnip",    "txtnpp",  "txtnama", "txttl", "Text1", "Text2",
                           "txtalamat", "txttelp", "txtpend", "Text4", "Text3"};
    const QStringList fields = Schema::tdnp().fieldNames();
    // Moves to N2, so that the boxes must have followed a move and not just shown what was loaded
    // on opening.
    click("Command2");
    for (int i = 0; i < 11; ++i) {
        QLineEdit* edit = box(boxes[i]);
        QVERIFY2(edit && edit->isVisible() && !edit->isReadOnly(), boxes[i]);
        auto* label = window_->findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
        QCOMPARE(label->text(), labels[i]);
        QCOMPARE(label->buddy(), edit);
        // The loop index is compared with the field constants, so the boxes must be listed in the
        // order of the table's fields.
        const bool date = i == Tdnp::Tanggal_Lahir || i == Tdnp::Tanggal_Pelatihan;
        const QString expected = i == 0 ? QStringLiteral("N2") : QStringLiteral("N2-") + fields[i];
        QCOMPARE(edit->text(), date ? QStringLiteral("17/08/2004") : expected);
        // Each box must start lower than the one before it, which keeps the form in the order of
        // the fields from top to bottom.
        if (i > 0)
            QVERIFY(edit->geometry().top() > box(boxes[i - 1])->geometry().top());
    }
}

void TestBrowseWindow::typedTextIsWrittenOnTheNextMove() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2"});
    open(BrowseWindowKinds::participants());
    // Selecting everything first makes the typed text replace the old name instead of being added
    // to it.
    box("txtnama")->selectAll();
    QTest::keyClicks(box("txtnama"), QStringLiteral("Siti "));
    box("Text1")->selectAll();
    QTest::keyClicks(box("Text1"), QStringLiteral("01/02/1990"));
    box("Text2")->clear();
    click("Command2");
    QCOMPARE(source().currentRow(), 1);
    const QStringList first = data_->rows(QStringLiteral("Tdnp")).first();
    // The space at the end is kept: names are stored as typed, without trimming.
    QCOMPARE(first[Tdnp::Nama_Peserta], QStringLiteral("Siti "));
    // Typed dates are read day first, so 01/02/1990 is the first of February and is stored as
    // 1990-02-01.
    QCOMPARE(first[Tdnp::Tanggal_Lahir], QStringLiteral("1990-02-01"));
    // A date box that was emptied is stored as NULL and not as an empty text.
    QCOMPARE(first[Tdnp::Tanggal_Pelatihan], QStringLiteral("<NULL>"));
    QCOMPARE(first[Tdnp::Alamat], QStringLiteral("N1-Alamat"));
    // The text belongs to the record that was left. Had the move come before the write, N2 would
    // have got N1's new name.
    QCOMPARE(data_->rows(QStringLiteral("Tdnp"))[1][Tdnp::Nama_Peserta], QStringLiteral("N2-Nama_Peserta"));
    QCOMPARE(box("txtnama")->text(), QStringLiteral("N2-Nama_Peserta"));
    // A box the clerk left alone is not written: the record is untouched by a move away.
    click("Command1");
    QCOMPARE(data_->rows(QStringLiteral("Tdnp"))[1][Tdnp::Nama_Peserta], QStringLiteral("N2-Nama_Peserta"));
    QCOMPARE(box("Text1")->text(), QStringLiteral("01/02/1990"));
    QCOMPARE(window_->grid()->model()->data(window_->grid()->model()->index(0, Tdnp::Nama_Peserta)).toString(),
             QStringLiteral("Siti "));
    QVERIFY(messages_->messages.isEmpty());
}

void TestBrowseWindow::aDateThatIsNotADateIsReportedAndKept() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2"});
    open(BrowseWindowKinds::participants());
    box("Text2")->selectAll();
    QTest::keyClicks(box("Text2"), QStringLiteral("kemarin"));
    // A click on a navigation button can be refused: the message names the box by its label and
    // quotes the text, the row stays 0, and the box and the table keep what they had.
    click("Command2");
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.contains(QStringLiteral("TANGGAL PELATIHAN")), qPrintable(messages_->last().text));
    QVERIFY(messages_->last().text.contains(QStringLiteral("kemarin")));
    QCOMPARE(source().currentRow(), 0);
    QCOMPARE(box("Text2")->text(), QStringLiteral("kemarin"));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first()[Tdnp::Tanggal_Pelatihan], QStringLiteral("2004-08-17"));
    // Corrected, it goes through.
    box("Text2")->selectAll();
    QTest::keyClicks(box("Text2"), QStringLiteral("20/08/2004"));
    click("Command2");
    QCOMPARE(source().currentRow(), 1);
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first()[Tdnp::Tanggal_Pelatihan], QStringLiteral("2004-08-20"));
}

void TestBrowseWindow::aRefusedWriteIsToldOnceAndTheWindowGoesOn_data() {
    QTest::addColumn<QString>("elsewhere"); // what another program does after this window read the table
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("storedName"); // N1's name afterwards; empty when N1 is gone
    QTest::newRow("the file held by another program: the typed text stays for the next move")
        << "lock"
        << "sedang dipakai oleh program lain"
        << "N1-Nama_Peserta";
    // The other program changes Alamat while the clerk types a name. The write is still refused,
    // so a change to any part of the record counts and not just one to the field being typed.
    QTest::newRow("the record changed elsewhere: read afresh")
        << "UPDATE Tdnp SET Alamat = 'Jalan Baru' WHERE NIP = 'N1'"
        << "sudah diubah di tempat lain"
        << "N1-Nama_Peserta";
    QTest::newRow("the record deleted elsewhere: gone from the window") << "DELETE FROM Tdnp WHERE NIP = 'N1'"
                                                                        << "sudah dihapus di tempat lain"
                                                                        << "";
}

void TestBrowseWindow::aRefusedWriteIsToldOnceAndTheWindowGoesOn() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, told);
    QFETCH(QString, storedName);
    const bool locked = elsewhere == QLatin1String("lock");
    // Shortens the wait for the held lock, so that the refused write fails quickly.
    data_->settings().setValue(Settings::Key::BusyTimeoutMs, 200);
    insert(BrowseWindowKinds::participants(), {"N1", "N2"});
    open(BrowseWindowKinds::participants());
    if (locked)
        data_->holdWriteLock();
    else
        data_->exec(elsewhere);
    // Taken after the other program has done its work, so the comparison further down shows
    // whether the refused write changed anything on top of that.
    const QList<QStringList> before = data_->rows(QStringLiteral("Tdnp"));
    box("txtnama")->selectAll();
    QTest::keyClicks(box("txtnama"), QStringLiteral("Budi"));
    click("Command2");
    QCOMPARE(messages_->messages.size(), 1);
    QCOMPARE(messages_->last().icon, MessageIcon::Critical);
    QVERIFY2(messages_->last().text.contains(told), qPrintable(messages_->last().text));
    // When the record changed or went, the boxes are filled afresh and the typed text would be
    // lost, so the message carries it in its detail. With a lock the text is still in the box.
    if (!locked) {
        QVERIFY2(
            messages_->last().detail.startsWith(QStringLiteral("Yang Anda ketik, tidak disimpan:\nNama_Peserta: Budi")),
            qPrintable(messages_->last().detail));
    }
    // A deleted record leaves no row current (-1); otherwise the window is still on row 0, because
    // the move did not go through.
    QCOMPARE(window_->grid()->currentIndex().row(), storedName.isEmpty() ? -1 : 0);
    // The lock has to be released before the next click, whose write is expected to succeed.
    if (locked)
        data_->releaseWriteLock();
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")), before);

    messages_->clear();
    if (locked) {
        // Nothing was written, nothing lost: the box keeps what was typed, and the next move writes it.
        QCOMPARE(box("txtnama")->text(), QStringLiteral("Budi"));
        click("Command2");
        QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first()[Tdnp::Nama_Peserta], QStringLiteral("Budi"));
    } else {
        // What was typed is in the message's detail to copy; the boxes show what is stored now, so the
        // next move writes nothing and goes, and TUTUP closes.
        QVERIFY2(messages_->messages.isEmpty(), "told more than once");
        QVERIFY(data_->rows(QStringLiteral("Tdnp")) == before);
        QCOMPARE(box("txtnama")->text(), storedName);
        QCOMPARE(box("txtalamat")->text(), storedName.isEmpty() ? QString() : QStringLiteral("Jalan Baru"));
        click("Command2");
        QCOMPARE(box("txtnip")->text(), QStringLiteral("N2"));
        click("cmdtutup");
        QVERIFY(!window_->isVisible());
        QCOMPARE(data_->rows(QStringLiteral("Tdnp")), before);
    }
    QVERIFY2(messages_->messages.isEmpty(), qPrintable(messages_->texts().join(QLatin1Char('|'))));
}

void TestBrowseWindow::aMoveByADialogWritesWhatWasTyped() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2", "N3"});
    open(BrowseWindowKinds::participants());
    // The open window works on this same shared record source, so a move made here moves the
    // window as well.
    RecordSource& shared = session_->shared(SharedSource::Participants);
    box("txtalamat")->selectAll();
    QTest::keyClicks(box("txtalamat"), QStringLiteral("Jl. Kenari 5"));
    // A dialog's lookup moves the shared record source; the typed address goes with that move.
    shared.moveFirst();
    QVERIFY(shared.find(Tdnp::NIP, QStringLiteral("N2")));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first()[Tdnp::Alamat], QStringLiteral("Jl. Kenari 5"));
    QCOMPARE(box("txtnip")->text(), QStringLiteral("N2"));
    QVERIFY(messages_->messages.isEmpty());

    // Such a move cannot wait for a date to be corrected: the clerk is told it was not stored.
    box("Text1")->selectAll();
    QTest::keyClicks(box("Text1"), QStringLiteral("31/02/2004"));
    // 31 February does not exist. A click would be refused and leave the text to be corrected, but
    // this move comes from outside and goes on: N2 keeps its old date and the boxes show N3.
    shared.moveNext();
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.contains(QStringLiteral("tidak disimpan")), qPrintable(messages_->last().text));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp"))[1][Tdnp::Tanggal_Lahir], QStringLiteral("2004-08-17"));
    QCOMPARE(box("txtnip")->text(), QStringLiteral("N3"));
}

// With only one record there is no move that could write the text, so closing has to do it.
void TestBrowseWindow::tutupWritesWhatWasTypedAndCloses() {
    insert(BrowseWindowKinds::participants(), {"N1"});
    open(BrowseWindowKinds::participants());
    box("txtpend")->selectAll();
    QTest::keyClicks(box("txtpend"), QStringLiteral("S1"));
    click("cmdtutup");
    QVERIFY(!windows_->find(QStringLiteral("frmdnp")));
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first()[Tdnp::Pendidikan], QStringLiteral("S1"));
    QVERIFY(messages_->messages.isEmpty());
}

void TestBrowseWindow::addAndEditOpenTheirDialogsWhenTheyExist_data() {
    addMembers();
}

void TestBrowseWindow::addAndEditOpenTheirDialogsWhenTheyExist() {
    QFETCH(const BrowseWindowKind*, member);
    const QString addDialog = member->addDialog;
    // A plain DiklatWindow under the dialog's name is enough to show that the button opens it
    // through the registry. The name of the edit dialog is left unregistered on purpose for the
    // second half of the test.
    windows_->add(addDialog, [addDialog] { return new DiklatWindow(addDialog, addDialog, 3000, 2000); });
    open(*member);
    click("cmdtambah");
    DiklatWindow* dialog = windows_->find(addDialog);
    QVERIFY(dialog && dialog->isVisible());
    // The edit dialog is not there yet: EDIT does nothing.
    click("cmdedit");
    QVERIFY(!windows_->find(member->editDialog));
    QVERIFY(messages_->messages.isEmpty());
    QVERIFY(window_->isVisible());
}

void TestBrowseWindow::openingAWindowAfterADialogsLookupShowsWhatItFound() {
    insert(BrowseWindowKinds::participants(), {"N1", "N2", "N3"});
    // A dialog's lookup needs no browse window: the session keeps the table and its current record.
    RecordSource& shared = session_->shared(SharedSource::Participants);
    QVERIFY(!windows_->find(QStringLiteral("frmdnp")));
    QVERIFY(shared.find(Tdnp::NIP, QStringLiteral("N2")));
    open(BrowseWindowKinds::participants());
    QVERIFY(window_->isVisible());
    // Opening must not go back to the first record: the lookup left N2 current in the session, and
    // the window takes over at row 1.
    QCOMPARE(source().currentRow(), 1);
    QCOMPARE(box("txtnip")->text(), QStringLiteral("N2"));
    QCOMPARE(window_->grid()->currentIndex().row(), 1);
    QCOMPARE(window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 0);

    // A grid that was moved while hidden shows its current record once it is on screen.
    QStringList keys;
    // 200 records are far more than the window can show, so the last one is in view only if the
    // grid has scrolled to it.
    for (int i = 0; i < 200; ++i)
        keys << QStringLiteral("U%1").arg(i);
    insert(BrowseWindowKinds::units(), keys);
    // The move comes before the window exists, so the grid cannot react to it and must pick up the
    // current row when it is shown.
    session_->shared(SharedSource::Units).moveLast();
    open(BrowseWindowKinds::units());
    BoundGrid* grid = window_->grid();
    QCOMPARE(grid->currentIndex().row(), 199);
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
}

void TestBrowseWindow::theGridMenuExportsTheTable_data() {
    addMembers();
}

void TestBrowseWindow::theGridMenuExportsTheTable() {
    QFETCH(const BrowseWindowKind*, member);
    insert(*member, {"K1", "K2"});
    QVERIFY(open(*member));
    // Only a window with tabs needs this: its grid is on the second tab and must be in front to
    // take the events below.
    if (auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("SSTab1")))
        tabs->setCurrentIndex(1);
    BoundGrid* grid = window_->grid();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Right-click in the grid, and the Menu key on it, open the same menu.
    const QPoint inside = grid->viewport()->rect().center();
    // The mouse event goes to the viewport with a position inside it, and the keyboard one further
    // down goes to the grid, which has the focus when the Menu key is pressed.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, grid->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(grid->viewport(), &rightClick);
    QMenu* menu = window_->gridMenu();
    // Keeps trying while events are processed, because the menu may not be visible at once.
    QTRY_VERIFY(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    // The exports and the import, then (after a separator) the history of the current record and of the table.
    QCOMPARE(captions, (QStringList{"Ekspor ke Excel (.xlsx)...", "Ekspor ke CSV...", "Impor dari Excel/CSV...", "",
                                    "Riwayat...", "Riwayat Semua..."}));
    // Hidden before the second event, so that a menu still open from the first cannot pass for a
    // new one.
    menu->hide();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), grid->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(grid, &menuKey);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();

    // The dialog and the file are named by what they hold and the day, never by the table.
    const QString table = QLatin1String(member->table->name);
    // The proposed name is the export name, a space and the day in ISO form, for example "<name>
    // 2004-08-17".
    const QString named = member->exportName + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate);
    const QString folder = data_->filePath(QStringLiteral("ekspor"));
    QVERIFY(QDir().mkpath(folder));
    // Read before the first export, because a successful save changes the folder that the next
    // dialog starts in.
    const QString start = data_->settings().saveFolder();
    messages_->answerNextSave(folder + QLatin1Char('/') + table); // the extension is added
    menu->findChild<QAction*>(QStringLiteral("mnucsv"))->trigger();
    QCOMPARE(messages_->saveQuestions.size(), 1);
    QCOMPARE(messages_->saveQuestions[0].title, QStringLiteral("Ekspor %1 ke CSV").arg(member->exportName));
    QCOMPARE(messages_->saveQuestions[0].proposedPath, QDir(start).filePath(named + ".csv"));
    QCOMPARE(messages_->saveQuestions[0].filter, QStringLiteral("Berkas CSV (*.csv)"));
    QFile csv(folder + QLatin1Char('/') + table + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The header and two records each end in a line break, so splitting gives three lines and an
    // empty fourth part.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 4);
    // The file begins with the UTF-8 byte order mark and separates fields with semicolons. Lines
    // end in CR LF; the split removes only the LF, so the CR is still there.
    QCOMPARE(lines[0], "\xEF\xBB\xBF" + member->table->fieldNames().join(';').toUtf8() + '\r');
    QVERIFY(lines[1].startsWith("K1;") && lines[2].startsWith("K2;"));
    // The window says where the file went, without a box to close.
    QCOMPARE(messages_->notices.size(), 1);
    QCOMPARE(messages_->notices[0].text,
             QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(csv.fileName())));
    QCOMPARE(messages_->notices[0].window, window_);

    // The next dialog starts in the folder saved into.
    messages_->answerNextSave(folder + QLatin1Char('/') + table + QStringLiteral(".xlsx"));
    menu->findChild<QAction*>(QStringLiteral("mnuexcel"))->trigger();
    QCOMPARE(messages_->saveQuestions[1].title, QStringLiteral("Ekspor %1 ke Excel").arg(member->exportName));
    QCOMPARE(messages_->saveQuestions[1].proposedPath, folder + QLatin1Char('/') + named + QStringLiteral(".xlsx"));
    QCOMPARE(messages_->saveQuestions[1].filter, QStringLiteral("Berkas Excel (*.xlsx)"));
    QVERIFY(QFileInfo(folder + QLatin1Char('/') + table + QStringLiteral(".xlsx")).size() > 0);
    QVERIFY(messages_->messages.isEmpty());
    QCOMPARE(messages_->notices.size(), 2);
    // A cancelled dialog writes nothing and says nothing.
    menu->findChild<QAction*>(QStringLiteral("mnuexcel"))->trigger();
    // No answer is queued for this third dialog, which makes it a cancelled one. The folder still
    // holds just the .csv and the .xlsx; hidden files are listed too, so a leftover temporary file
    // would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(messages_->messages.isEmpty());
    QCOMPARE(messages_->notices.size(), 2);
}

void TestBrowseWindow::theGridMenuImportsAFileAndTheGridShowsIt() {
    insert(BrowseWindowKinds::units(), {"U1"});
    QVERIFY(open(BrowseWindowKinds::units()));
    const QString path = data_->filePath(QStringLiteral("unit-baru.csv"));
    {
        // The inner block closes the file at its end, so its text is on disk before the import
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The columns are headed with captions and separated by commas, whereas the exports use
        // field names and semicolons.
        file.write("KODE UNIT,NAMA UNIT\r\nU2,Bagian Hukum\r\nU3,Bagian Humas\r\n");
    }
    messages_->answerNextOpen(path);
    window_->gridMenu()->findChild<QAction*>(QStringLiteral("mnuimpor"))->trigger();
    // trigger() has returned while the dialog is still open, so the test can go on and work in it.
    auto* dialog = window_->findChild<QDialog*>(QStringLiteral("frmimpor"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // This button asks for the file and gets the path queued above, so the answer has to be there
    // before the click.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdpilih")), Qt::LeftButton);
    // The dialogs' captions map by themselves; the clerk presses Impor with the keyboard.
    auto* importButton = dialog->findChild<QPushButton*>(QStringLiteral("cmdimpor"));
    QVERIFY(importButton->isEnabled());
    importButton->setFocus();
    QTest::keyClick(importButton, Qt::Key_Space);
    QCOMPARE(messages_->texts(), (QStringList{"2 data masuk ke tabel Tunit."}));
    // U1 was there and two came in. Row 2 is U3, and column 1 is its second field, the name.
    QCOMPARE(window_->recordSource().recordCount(), 3);
    QCOMPARE(window_->recordSource().cellText(2, 1), QStringLiteral("Bagian Humas"));
    // The grid heard of them through the table, without a read of its own, and the record the clerk
    // stood on stays the current one.
    QCOMPARE(window_->grid()->model()->rowCount(), 3);
    QCOMPARE(window_->grid()->model()->index(2, 1).data().toString(), QStringLiteral("Bagian Humas"));
    QCOMPARE(window_->recordSource().currentRow(), 0);
    // What the database holds is what the grid shows.
    QCOMPARE(data_->count("Tunit"), 3);
}

void TestBrowseWindow::aFailedExportIsReportedAndTheWindowStays() {
    insert(BrowseWindowKinds::units(), {"U1"});
    QVERIFY(open(BrowseWindowKinds::units()));
    // The folder tidak-ada is never created, so the file cannot be opened for writing.
    const QString missing = data_->filePath(QStringLiteral("tidak-ada/Tunit.csv"));
    messages_->answerNextSave(missing);
    window_->gridMenu()->findChild<QAction*>(QStringLiteral("mnucsv"))->trigger();
    QCOMPARE(messages_->messages.size(), 1);
    QCOMPARE(messages_->last().icon, MessageIcon::Critical);
    QVERIFY2(messages_->last().text.contains(missing) && messages_->last().text.contains(QStringLiteral("tidak ada")),
             qPrintable(messages_->last().text));
    QVERIFY(window_->isVisible());
    QCOMPARE(source().recordCount(), 1);
    // The notice that tells where a file was saved must not appear after a failure.
    QVERIFY(messages_->notices.isEmpty());
}

void TestBrowseWindow::givenCommandsFollowTheExports() {
    int runs = 0;
    const WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    // Built directly, because the factories in init() pass no extra commands. The counter is
    // declared before the window, and so outlives the command that refers to it.
    BrowseWindow window(BrowseWindowKinds::results(), context,
                        {{.name = QStringLiteral("mnuringkasan"),
                          .caption = QStringLiteral("Ringkasan..."),
                          .run = [&runs] { ++runs; }}});
    const QList<QAction*> actions = window.gridMenu()->actions();
    // Six standard entries, counting the separator at index 3, then a second separator at index 6
    // and the given command at index 7.
    QCOMPARE(actions.size(), 8);
    QVERIFY(actions[3]->isSeparator());
    QVERIFY(actions[6]->isSeparator());
    QCOMPARE(actions[7]->text(), QStringLiteral("Ringkasan..."));
    actions[7]->trigger();
    QCOMPARE(runs, 1);
}

void TestBrowseWindow::theKeyboardLeavesTheGrid_data() {
    addMembers();
}

// Tab and Shift+Tab go on from the grid as from any box, the arrows move within it, and Escape
// closes the window as TUTUP does.
void TestBrowseWindow::theKeyboardLeavesTheGrid() {
    QFETCH(const BrowseWindowKind*, member);
    insert(*member, {"K1", "K2", "K3"});
    QVERIFY(open(*member));
    // Key presses and focus checks depend on the active window, so the test waits for it first.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    if (tabs)
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    BoundGrid* grid = window_->grid();
    QTRY_VERIFY(grid->isVisible());
    // The click puts both the focus and the current cell at row 0, column 0, the starting point
    // for the arrow keys: Down leads to row 1 and Right to column 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(source().currentRow(), 1);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));

    // By default a Qt table view uses Tab to go to the next cell. Here it has to leave the grid
    // for the first button instead.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdtambah"));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    // Which widget comes before the grid depends on the window, so it is only checked that the
    // focus left the grid, stayed in this window and moved no record.
    QVERIFY(QApplication::focusWidget() != grid);
    QVERIFY(window_->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(source().currentRow(), 1);
    // Ctrl+Tab turns frmdnp's tab, as in any tabbed window, and moves no cell.
    grid->setFocus();
    // Where there are two tabs, the second is in front, so going forward wraps round to index 0.
    // In a window without tabs only the unchanged cell is checked.
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
    if (tabs)
        QCOMPARE(tabs->currentIndex(), 0);

    // Sent to whatever has the focus now, since Ctrl+Tab may have hidden the grid. The window must
    // close from there too, and without a message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!windows_->find(member->name));
    QVERIFY(messages_->messages.isEmpty());
}

// Creates the QApplication that widgets need and runs the test class. The class is declared in a
// source file, so the output of moc for it has to be included after it.
QTEST_MAIN(TestBrowseWindow)
#include "tst_browsewindow.moc"
