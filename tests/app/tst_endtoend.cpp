// The whole program, driven as the clerk drives it: menu items, buttons and keys on shown windows,
// against a real data folder. The windows' own behaviour is tested with each window; these cases
// test how the windows meet.

#include "AddressSpaceLimit.h"
#include "Application.h"
#include "ClerkInput.h"
#include "DailyBackup.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "FieldText.h"
#include "MainMenu.h"
#include "MemoryLimit.h"
#include "RecordSource.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {
// Rows are given in the table's column order, code then name. The combo lists are compared with
// the names in this order, and one case expects exactly two entries, so a row added here or in
// `materials` also changes those expected lists.
const QList<QVariantList> units{{"U1", "Keuangan"}, {"U2", "Umum"}};
const QList<QVariantList> materials{{"M1", "Akuntansi"}, {"M2", "K3"}};
// The tests address these columns by position: 0 is the NIP that rows are looked up by, 2 the
// name, 5 the date set in dt2, 9 the unit and 10 the material. Ani comes first, so frmdnp opens on
// her; Budi is the one to look up when a test must see the current record move.
const QList<QVariantList> participants{
    {"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01", "Jl. Mawar 1", "022-1", "S1", "Keuangan",
     "Akuntansi"},
    {"10002", "P0002", "Budi", "Garut", "1981-05-06", "2004-09-02", "Jl. Kenanga 2", "022-2", "SMA", "Umum", "K3"},
};
// Not part of the standard rows that start() inserts: a test that needs a result puts this into a
// folder of its own, and the others begin with Tspp empty.
const QList<QVariantList> results{{"10001", "Ani", "Keuangan", "Akuntansi", "2004-09-01", "2004-10-01", true}};

} // namespace

// Each test calls start() once, then reaches windows, buttons and boxes by their object names and
// checks three things: what the windows show, what messages_ recorded, and what data_ reads back
// from the tables. A test holds no window across a close except in a QPointer, since a closed
// window is deleted by the next settle(). Qt Test pairs a slot with the one of the same name
// ending in _data and runs it once per row, with cleanup() after each run.
class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void registerAParticipantThenRecordItsResult_data();
    void registerAParticipantThenRecordItsResult();
    void choosingAnOpenWindowAgainShowsItUnchanged();
    void aBrowseWindowOpenedAfterADialogShowsWhatTheDialogLeftCurrent();
    void aClosedBrowseWindowIsLoadedAfreshForItsDialog_data();
    void aClosedBrowseWindowIsLoadedAfreshForItsDialog();
    void anAddedUnitOrMaterialReachesANewlyOpenedRegistration_data();
    void anAddedUnitOrMaterialReachesANewlyOpenedRegistration();
    void editDialogsChangeTheRecordTheirBrowseWindowShows_data();
    void editDialogsChangeTheRecordTheirBrowseWindowShows();
    void aRecordDeletedInTheBrowseWindowIsNotWrittenBackByItsEditDialog_data();
    void aRecordDeletedInTheBrowseWindowIsNotWrittenBackByItsEditDialog();
    void keluarClosesEveryWindowWithTypedInputLost_data();
    void keluarClosesEveryWindowWithTypedInputLost();
    void tambahInSppTakesMemoryByTheRecordsAndTellsWhenThereIsNone();
    void aBadDataFolderIsToldOncePerMenuItem_data();
    void aBadDataFolderIsToldOncePerMenuItem();

private:
    // Starts the program on a data folder; without one, on the standard rows on `engine`.
    void start(std::unique_ptr<TestDataFolder> folder = {}, DataSource::Engine engine = DataSource::Engine::Sqlite);
    // Null before start() and once the main menu has been closed and deleted. choose() uses the
    // result without a check, so it may be called only in between.
    MainMenu* menu() const { return qobject_cast<MainMenu*>(windows_->find(QStringLiteral("frmutama"))); }
    void choose(const QString& item) { menu()->item(item)->trigger(); }
    DiklatWindow* window(const QString& name) const { return windows_->find(name); }
    DiklatWindow* activeWindow(const QString& name);
    void click(const QString& windowName, const QString& button);
    void type(const QString& windowName, const QString& box, const QString& text, bool enter = false);
    QString text(const QString& windowName, const QString& box) const;
    QStringList entries(const QString& windowName, const QString& combo) const;
    // The text a browse window's grid shows in a column for the row whose first column is `key`,
    // or "<no row>".
    QString gridText(const QString& windowName, const QString& key, int column) const;
    int gridRows(const QString& windowName) const;
    static QString focusName();
    // A window deleted with deleteLater() stays registered as an object until the event loop
    // handles it, and a test function runs without returning to that loop. Sending the pending
    // deletions here, for all objects, lets a test check right after a close that window(name) is
    // null.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The order of these members matters: app_ is built from the four above it, so it stands last
    // and is destroyed first. cleanup() resets them in the same reverse order.
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
};

// A given folder is used exactly as the test filled it, and `engine` then has no effect. The
// standard rows fill Tunit, Tmateri and Tdnp but leave Tspp empty, so frmgaya opens with no rows.
void TestEndToEnd::start(std::unique_ptr<TestDataFolder> folder, DataSource::Engine engine) {
    if (folder) {
        data_ = std::move(folder);
    } else {
        data_ = std::make_unique<TestDataFolder>(true, engine);
        data_->insert(QStringLiteral("Tunit"), units);
        data_->insert(QStringLiteral("Tmateri"), materials);
        data_->insert(QStringLiteral("Tdnp"), participants);
    }
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    // The settings, session, messages and registry handed over here are the same objects the test
    // keeps, which is how it can set answers before a click and read the messages after it.
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
    // The day's copy runs on a thread of its own; what follows (a memory limit, the messages counted)
    // begins once it is made, however busy the machine.
    if (DailyBackup* backup = app_->dailyBackup()) {
        QSignalSpy copied(backup, &DailyBackup::finished);
        // wait() runs the event loop and returns as soon as the signal arrives; the 120000 ms are
        // only an upper bound of two minutes, after which the test fails. Without a backup object
        // there is nothing to wait for.
        QVERIFY(copied.wait(120000));
    }
}

// Runs after failed and skipped tests too, so any of the members may still be null. The windows go
// first, while the session, messages and data they work with still exist.
void TestEndToEnd::cleanup() {
    // A test that is skipped before start() has no registry yet.
    if (windows_)
        windows_->closeAll();
    // Closing only schedules the deletion of windows that use deleteLater(). They must really be
    // gone before the objects below are destroyed, or their destructors could run after the
    // session has ended.
    settle();
    app_.reset();
    windows_.reset();
    messages_.reset();
    session_.reset();
    data_.reset();
}

// Gives null when no such window is open. When activation fails it only warns and still returns
// the window, so the warning in the log explains a focus check that fails later.
DiklatWindow* TestEndToEnd::activeWindow(const QString& name) {
    DiklatWindow* shown = window(name);
    if (shown && !ClerkInput::activate(shown))
        qWarning("window %s did not become active", qPrintable(name));
    return shown;
}

// The window is looked up again on each call, so after a close and reopen the click lands on the
// new window. Unlike type(), it does not activate the window itself.
void TestEndToEnd::click(const QString& windowName, const QString& button) {
    ClerkInput::click(window(windowName), windowName, button);
}

// Types as the clerk would: activates the window, gives the box the focus, replaces what it holds,
// and with `enter` presses Return, which in the dialogs' key boxes starts the lookup. A window or
// box that is missing fails with its name in the report, e.g. "frmbarudnp.txtnip".
void TestEndToEnd::type(const QString& windowName, const QString& box, const QString& text, bool enter) {
    DiklatWindow* shown = activeWindow(windowName);
    QVERIFY2(shown, qPrintable(windowName));
    QWidget* target = shown->findChild<QWidget*>(box);
    QVERIFY2(target, qPrintable(windowName + QLatin1Char('.') + box));
    // The keys must go to the widget returned here, which need not be the named box: a combo box,
    // for instance, has a line edit inside it that takes the typing.
    QWidget* receiver = ClerkInput::focusToTypeOver(target);
    // keyClicks() with an empty string sends no key at all, so emptying a box needs a key press of
    // its own.
    if (text.isEmpty())
        QTest::keyClick(receiver, Qt::Key_Delete);
    else
        QTest::keyClicks(receiver, text);
    if (enter)
        QTest::keyClick(receiver, Qt::Key_Return);
}

QString TestEndToEnd::text(const QString& windowName, const QString& box) const {
    return ClerkInput::text(window(windowName), box);
}

// Lists the entries in the order the combo box shows them. A missing window or combo box gives an
// empty list, the same as a combo box without entries, so compare with a list that is not empty.
QStringList TestEndToEnd::entries(const QString& windowName, const QString& combo) const {
    QStringList list;
    if (DiklatWindow* shown = window(windowName)) {
        if (auto* box = shown->findChild<QComboBox*>(combo)) {
            for (int i = 0; i < box->count(); ++i)
                list << box->itemText(i);
        }
    }
    return list;
}

// Reads the view's model, not the table, so it tells what the clerk sees even when the stored rows
// have changed since. A missing window or grid gives "<no grid>", so a failed comparison shows
// whether the window or only the row was absent. The first row with the key is taken.
QString TestEndToEnd::gridText(const QString& windowName, const QString& key, int column) const {
    DiklatWindow* shown = window(windowName);
    auto* grid = shown ? shown->findChild<QTableView*>(QStringLiteral("DataGrid1")) : nullptr;
    if (!grid)
        return QStringLiteral("<no grid>");
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == key)
            return model->index(row, column).data().toString();
    }
    return QStringLiteral("<no row>");
}

// Without a window or grid the result is -1, so a check for 0 rows passes only when an empty grid
// is really there.
int TestEndToEnd::gridRows(const QString& windowName) const {
    DiklatWindow* shown = window(windowName);
    auto* grid = shown ? shown->findChild<QTableView*>(QStringLiteral("DataGrid1")) : nullptr;
    return grid ? grid->model()->rowCount() : -1;
}

// The name of the nearest named widget, starting from the one with the focus and going up through
// its parents. Empty when nothing has the focus or no parent has a name.
QString TestEndToEnd::focusName() {
    QWidget* focus = QApplication::focusWidget();
    // The line edit inside a combo box or a date picker stands for its box.
    while (focus && focus->objectName().isEmpty())
        focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
}

// The engine travels through the data table as an int and is cast back to DataSource::Engine in
// the test.
void TestEndToEnd::registerAParticipantThenRecordItsResult_data() {
    QTest::addColumn<int>("engine");
    QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
    QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
}

// Follows one new participant, 20001, through the program: registered in frmbarudnp, shown in
// frmdnp, looked up by frmaddspp, stored as a result in Tspp and listed in frmgaya. Each part
// relies on what the one before it stored, so the steps cannot be reordered.
void TestEndToEnd::registerAParticipantThenRecordItsResult() {
    QFETCH(int, engine);
    // Must come before start(), which already creates the data on the chosen engine.
    DIKLAT_NEED_SERVER_FOR(DataSource::Engine(engine) == DataSource::Engine::Postgresql);
    start({}, DataSource::Engine(engine));
    choose(QStringLiteral("dnp"));
    QVERIFY(window(QStringLiteral("frmdnp"))->isVisible());
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnama")), QStringLiteral("Ani"));

    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
    QVERIFY(window(QStringLiteral("frmbarudnp")));
    // The parentheses around the list are needed: QCOMPARE is a macro, and the comma inside the
    // braces would otherwise split the list into two macro arguments.
    QCOMPARE(entries(QStringLiteral("frmbarudnp"), QStringLiteral("cbunit")), (QStringList{"Keuangan", "Umum"}));
    QCOMPARE(entries(QStringLiteral("frmbarudnp"), QStringLiteral("cbmateri")), (QStringList{"Akuntansi", "K3"}));

    // A registered NIP is only told, and frmdnp moves to that participant.
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnip"), QStringLiteral("10002"), true);
    QCOMPARE(messages_->texts(), QStringList{"Data Sudah ada"});
    // The focus stays on the key box, so the clerk can type another NIP at once.
    QCOMPARE(focusName(), QStringLiteral("txtnip"));
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnama")), QStringLiteral("Budi"));

    messages_->clear();
    // No participant has 20001, so the same Return that was refused before now passes without a
    // message and moves the focus on to the next box.
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnip"), QStringLiteral("20001"), true);
    QVERIFY(messages_->texts().isEmpty());
    QCOMPARE(focusName(), QStringLiteral("txtnpp"));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnpp"), QStringLiteral("P2001"), true);
    QCOMPARE(focusName(), QStringLiteral("txtnama"));
    // Goes to whatever has the focus; the check just before makes sure that this is txtnama.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dewi"));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txttl"), QStringLiteral("Depok"));
    // Set through the widget because typed digits would depend on the date format the box
    // displays.
    window(QStringLiteral("frmbarudnp"))->findChild<QDateEdit*>(QStringLiteral("dt2"))->setDate(QDate(2005, 3, 14));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtalamat"), QStringLiteral("Jl. Dahlia 4"));
    type(QStringLiteral("frmbarudnp"), QStringLiteral("cbunit"), QStringLiteral("Umum"));
    // Not one of the two entries in the list. The combo box takes free text, and the stored row
    // below must hold it as typed.
    type(QStringLiteral("frmbarudnp"), QStringLiteral("cbmateri"), QStringLiteral("Materi baru"));

    // The answer has to be waiting before the click, because the question is asked and answered
    // while the click is being handled. No means there is no further participant to enter, and the
    // dialog closes.
    messages_->answerNext(MessageAnswer::No);
    click(QStringLiteral("frmbarudnp"), QStringLiteral("cmdsimpan"));
    // The proof cannot be printed yet; the participant is stored all the same and the dialog goes on.
    QCOMPARE(messages_->messages.size(), 2);
    QCOMPARE(messages_->messages[0].icon, MessageIcon::Critical);
    QCOMPARE(messages_->messages[1].text, QStringLiteral("Masih ada data baru?"));
    QCOMPARE(messages_->messages[1].title, QStringLiteral("Perhatian"));
    settle();
    QVERIFY(!window(QStringLiteral("frmbarudnp")));
    // Saving leaves frmdnp on the new record, without the window being opened again.
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnip")), QStringLiteral("20001"));
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnama")), QStringLiteral("Dewi"));
    QCOMPARE(data_->count(QStringLiteral("Tdnp")), 3);
    // The new row is expected after the two standard ones. value() gives an empty string for a
    // column that is not there, so a row that is too short fails the comparison instead of
    // stopping the program.
    const QStringList stored = data_->rows(QStringLiteral("Tdnp")).last();
    QCOMPARE(stored.value(0), QStringLiteral("20001"));
    QCOMPARE(stored.value(1), QStringLiteral("P2001"));
    QCOMPARE(stored.value(2), QStringLiteral("Dewi"));
    QCOMPARE(stored.value(3), QStringLiteral("Depok"));
    QCOMPARE(stored.value(5), QStringLiteral("2005-03-14"));
    QCOMPARE(stored.value(9), QStringLiteral("Umum"));
    QCOMPARE(stored.value(10), QStringLiteral("Materi baru"));

    messages_->clear();
    choose(QStringLiteral("spp"));
    QCOMPARE(gridRows(QStringLiteral("frmgaya")), 0);
    click(QStringLiteral("frmgaya"), QStringLiteral("cmdtambah"));
    // The NIP stored a moment ago must be found. The lookup fills name, unit, material and
    // training date from Tdnp, so these boxes are checked rather than typed.
    type(QStringLiteral("frmaddspp"), QStringLiteral("txtnip"), QStringLiteral("20001"), true);
    QVERIFY(messages_->texts().isEmpty());
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txtnama")), QStringLiteral("Dewi"));
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txtunit")), QStringLiteral("Umum"));
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txtmateri")), QStringLiteral("Materi baru"));
    // The dialog shows the stored 2005-03-14 in display form. That text is what column 4 of Tspp
    // receives, while the date picked in dt1 is stored as 2005-04-01 in column 5; the two columns
    // are therefore compared in different forms.
    const QString trainingDate = FieldText::displayDateFromStored(QStringLiteral("2005-03-14"));
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txttgl")), trainingDate);
    QCOMPARE(focusName(), QStringLiteral("dt1"));
    window(QStringLiteral("frmaddspp"))->findChild<QDateEdit*>(QStringLiteral("dt1"))->setDate(QDate(2005, 4, 1));
    type(QStringLiteral("frmaddspp"), QStringLiteral("cbo1"), QStringLiteral("LULUS"));
    messages_->answerNext(MessageAnswer::No);
    click(QStringLiteral("frmaddspp"), QStringLiteral("cmdok"));
    QCOMPARE(messages_->texts(), QStringList{"Masih ada data baru?"});
    settle();
    QVERIFY(!window(QStringLiteral("frmaddspp")));

    QCOMPARE(data_->rows(QStringLiteral("Tspp")).size(), 1);
    const QStringList result = data_->rows(QStringLiteral("Tspp")).first();
    QCOMPARE(result.mid(0, 4), (QStringList{"20001", "Dewi", "Umum", "Materi baru"}));
    QCOMPARE(result.value(4), trainingDate);
    QCOMPARE(result.value(5), QStringLiteral("2005-04-01"));
    // The choice LULUS in cbo1 is stored as a flag, which reads back as the text "1".
    QCOMPARE(result.value(6), QStringLiteral("1"));
    // frmgaya read Tspp when it opened; it shows the result only once opened again.
    QCOMPARE(gridRows(QStringLiteral("frmgaya")), 0);
    // Choosing the item of a window that is open reads nothing again, so the grid still has 0
    // rows. Only after cmdtutup, and settle() to delete the window, does the same item build a new
    // one that reads Tspp.
    choose(QStringLiteral("spp"));
    QCOMPARE(gridRows(QStringLiteral("frmgaya")), 0);
    click(QStringLiteral("frmgaya"), QStringLiteral("cmdtutup"));
    settle();
    choose(QStringLiteral("spp"));
    QCOMPARE(gridText(QStringLiteral("frmgaya"), QStringLiteral("20001"), 1), QStringLiteral("Dewi"));
}

// Leaves frmdnp in a state reached by a click and checks that the menu item neither replaces the
// window nor changes the record it shows.
void TestEndToEnd::choosingAnOpenWindowAgainShowsItUnchanged() {
    start();
    choose(QStringLiteral("dnp"));
    DiklatWindow* first = window(QStringLiteral("frmdnp"));
    click(QStringLiteral("frmdnp"), QStringLiteral("Command3"));
    const QString last = text(QStringLiteral("frmdnp"), QStringLiteral("txtnip"));
    choose(QStringLiteral("dnp"));
    // Comparing the pointers shows that it is the same window object and not a new one under the
    // same name.
    QCOMPARE(window(QStringLiteral("frmdnp")), first);
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnip")), last);
    // The registry gives back one window per name, so a second frmdnp beside it would go unnoticed
    // there. Counting the application's top-level widgets by object name finds it.
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->objectName() == QLatin1String("frmdnp") ? 1 : 0;
    QCOMPARE(shown, 1);
    QVERIFY(messages_->messages.isEmpty());
}

// The dialog's lookup moves the current record of a table held by the session. frmdnp, opened
// later, starts from that position: it shows 10002 although a fresh start would show the first
// record, 10001.
void TestEndToEnd::aBrowseWindowOpenedAfterADialogShowsWhatTheDialogLeftCurrent() {
    start();
    choose(QStringLiteral("spp"));
    click(QStringLiteral("frmgaya"), QStringLiteral("cmdtambah"));
    QVERIFY(!window(QStringLiteral("frmdnp")));
    type(QStringLiteral("frmaddspp"), QStringLiteral("txtnip"), QStringLiteral("10002"), true);
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txtnama")), QStringLiteral("Budi"));
    // The dialog worked on the participants' table that the session keeps; no window was made for it.
    QVERIFY(!window(QStringLiteral("frmdnp")));

    choose(QStringLiteral("dnp"));
    // A QPointer turns null if the window is deleted, so the check that follows never reads a
    // deleted object.
    QPointer<DiklatWindow> participants = window(QStringLiteral("frmdnp"));
    QVERIFY(participants && participants->isVisible());
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnip")), QStringLiteral("10002"));
    QCOMPARE(text(QStringLiteral("frmdnp"), QStringLiteral("txtnama")), QStringLiteral("Budi"));
    QVERIFY(messages_->texts().isEmpty());
}

// `copiedBox` is the dialog's box to read after the lookup and `copied` the text it must hold. For
// the two adding dialogs that is the key itself, which stays in its box; for the two edit dialogs
// it is a field taken from the new record. `row` must have as many values as `table` has columns,
// with the key first.
void TestEndToEnd::aClosedBrowseWindowIsLoadedAfreshForItsDialog_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("browse");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("keyBox");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("copiedBox");
    QTest::addColumn<QString>("copied");
    QTest::newRow("frmbarudnp") << "dnp"
                                << "frmdnp"
                                << "frmbarudnp"
                                << "txtnip"
                                << "Tdnp" << QVariantList{"30003", "P3", "Eka", "Bogor", "1985-01-01", "2004-09-09", "",
                                                          "",      "",   "",    ""}
                                << "txtnip"
                                << "30003";
    QTest::newRow("frmeditdnp") << "dnp"
                                << "frmdnp"
                                << "frmeditdnp"
                                << "txtnip"
                                << "Tdnp" << QVariantList{"30003", "P3", "Eka", "Bogor", "1985-01-01", "2004-09-09", "",
                                                          "",      "",   "",    ""}
                                << "txtnama"
                                << "Eka";
    QTest::newRow("frmedit") << "materi"
                             << "frmmateri"
                             << "frmedit"
                             << "txtkode"
                             << "Tmateri" << QVariantList{"M9", "Keselamatan"} << "txtunit"
                             << "Keselamatan";
    QTest::newRow("frmaddunit") << "unit"
                                << "frmunit"
                                << "frmaddunit"
                                << "txtkode"
                                << "Tunit" << QVariantList{"U9", "Gudang"} << "txtkode"
                                << "U9";
}

// With its browse window closed, a dialog that is still open must read its table again, or it
// would miss a record added in the meantime.
void TestEndToEnd::aClosedBrowseWindowIsLoadedAfreshForItsDialog() {
    QFETCH(QString, item);
    QFETCH(QString, browse);
    QFETCH(QString, dialog);
    QFETCH(QString, keyBox);
    QFETCH(QString, table);
    QFETCH(QVariantList, row);
    QFETCH(QString, copiedBox);
    QFETCH(QString, copied);
    start();
    choose(item);
    // The kind of dialog is taken from its name: one containing "edit" is opened with cmdedit and
    // must find the key in silence, the others with cmdtambah and must report it as taken. A new
    // data row has to fit this.
    click(browse, dialog.contains(QLatin1String("edit")) ? QStringLiteral("cmdedit") : QStringLiteral("cmdtambah"));
    QVERIFY(window(dialog));
    // The browse window is closed while its dialog stays open, and settle() makes sure that it is
    // deleted and not merely hidden.
    click(browse, QStringLiteral("cmdtutup"));
    settle();
    QVERIFY(!window(browse));

    // Another program adds a record; only a table read afresh sees it, and the dialog needs no window for it.
    data_->insert(table, {row});
    type(dialog, keyBox, row.first().toString(), true);
    QVERIFY(!window(browse));
    if (dialog.contains(QLatin1String("edit"))) {
        // The lookup found the new record: no "Data Tidak Ada".
        QVERIFY2(messages_->texts().isEmpty(), qPrintable(messages_->texts().join(QLatin1Char('|'))));
    } else {
        QCOMPARE(messages_->texts(), QStringList{"Data Sudah ada"});
    }
    QCOMPARE(text(dialog, copiedBox), copied);

    // Choosing the menu item shows the window on the record the dialog found.
    choose(item);
    QPointer<DiklatWindow> loaded = window(browse);
    QVERIFY(loaded && loaded->isVisible());
    auto* grid = loaded->findChild<QTableView*>(QStringLiteral("DataGrid1"));
    // The added record is the last one, e.g. in Tunit row index 2 of 3. A window that started
    // again from the first record would stand on row 0.
    QCOMPARE(grid->currentIndex().row(), grid->model()->rowCount() - 1);
    QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), row.first().toString());
}

// `nameBox` is the dialog's box for the name and `list` the combo box in frmbarudnp that offers
// those names.
void TestEndToEnd::anAddedUnitOrMaterialReachesANewlyOpenedRegistration_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("browse");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("list");
    QTest::newRow("unit") << "unit"
                          << "frmunit"
                          << "frmaddunit"
                          << "txtunit"
                          << "cbunit";
    QTest::newRow("material") << "materi"
                              << "frmmateri"
                              << "frmadd"
                              << "txtmateri"
                              << "cbmateri";
}

// Compares a registration dialog opened before the entry was added with one opened after it. The
// names in the combo box are read once, when the dialog opens.
void TestEndToEnd::anAddedUnitOrMaterialReachesANewlyOpenedRegistration() {
    QFETCH(QString, item);
    QFETCH(QString, browse);
    QFETCH(QString, dialog);
    QFETCH(QString, nameBox);
    QFETCH(QString, list);
    start();
    choose(QStringLiteral("dnp"));
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
    const QStringList before = entries(QStringLiteral("frmbarudnp"), list);
    QCOMPARE(before.size(), 2);

    choose(item);
    click(browse, QStringLiteral("cmdtambah"));
    // X7 is in neither table, so the same code serves both data rows: the key is accepted and the
    // focus moves to the name box, where the next keys go.
    type(dialog, QStringLiteral("txtkode"), QStringLiteral("X7"), true);
    QCOMPARE(focusName(), nameBox);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pengadaan"));
    messages_->answerNext(MessageAnswer::No);
    click(dialog, QStringLiteral("cmdok"));
    QCOMPARE(messages_->texts(), QStringList{"Masih ada data baru?"});
    settle();
    QVERIFY(!window(dialog));
    // The browse window was open all along and shows the new entry without being opened again.
    QCOMPARE(gridText(browse, QStringLiteral("X7"), 1), QStringLiteral("Pengadaan"));

    // The open registration keeps the list it filled when it opened; a newly opened one has the entry.
    QCOMPARE(entries(QStringLiteral("frmbarudnp"), list), before);
    // The open registration has to be closed and deleted first, so that cmdtambah builds a new one
    // that fills its lists again.
    click(QStringLiteral("frmbarudnp"), QStringLiteral("cmdtutup"));
    settle();
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
    // The entry is expected at the end, e.g. Keuangan, Umum, Pengadaan for units.
    QCOMPARE(entries(QStringLiteral("frmbarudnp"), list), before + QStringList{"Pengadaan"});
}

// `nameField` serves twice, as the column in the grid and as the position in the stored row.
// `showsAtOnce` is false for frmgaya, which reads Tspp apart from its dialog and so keeps the old
// name until it is opened again.
void TestEndToEnd::editDialogsChangeTheRecordTheirBrowseWindowShows_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("browse");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("keyBox");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("nameField");
    QTest::addColumn<bool>("showsAtOnce");
    QTest::newRow("frmeditdnp") << "dnp"
                                << "frmdnp"
                                << "frmeditdnp"
                                << "txtnip"
                                << "10002"
                                << "txtnama"
                                << "cmdsimpan"
                                << "Tdnp" << 2 << true;
    QTest::newRow("frmeditspp") << "spp"
                                << "frmgaya"
                                << "frmeditspp"
                                << "txtnip"
                                << "10001"
                                << "txtnama"
                                << "cmdok"
                                << "Tspp" << 1 << false;
    QTest::newRow("frmedit") << "materi"
                             << "frmmateri"
                             << "frmedit"
                             << "txtkode"
                             << "M2"
                             << "txtunit"
                             << "cmdok"
                             << "Tmateri" << 1 << true;
}

// Changes the name in the dialog and then looks for it in three places: the table, the browse
// window that stayed open, and that window opened afresh.
void TestEndToEnd::editDialogsChangeTheRecordTheirBrowseWindowShows() {
    QFETCH(QString, item);
    QFETCH(QString, browse);
    QFETCH(QString, dialog);
    QFETCH(QString, keyBox);
    QFETCH(QString, key);
    QFETCH(QString, nameBox);
    QFETCH(QString, save);
    QFETCH(QString, table);
    QFETCH(int, nameField);
    QFETCH(bool, showsAtOnce);
    // The standard rows contain no result to edit, so this test fills a folder of its own.
    auto folder = std::make_unique<TestDataFolder>();
    folder->insert(QStringLiteral("Tunit"), units);
    folder->insert(QStringLiteral("Tmateri"), materials);
    folder->insert(QStringLiteral("Tdnp"), participants);
    folder->insert(QStringLiteral("Tspp"), results);
    start(std::move(folder));

    choose(item);
    const QString before = gridText(browse, key, nameField);
    click(browse, QStringLiteral("cmdedit"));
    type(dialog, keyBox, key, true);
    // The dialog must have found the very record the grid shows under this key before anything is
    // typed over it.
    QCOMPARE(text(dialog, nameBox), before);
    type(dialog, nameBox, QStringLiteral("Diubah"));
    messages_->answerNext(MessageAnswer::No);
    click(dialog, save);
    QCOMPARE(messages_->texts(), QStringList{"Masih ada data baru?"});
    settle();
    QVERIFY(!window(dialog));

    // All rows with the key are collected, not just the first. Comparing with a list of one entry
    // shows both that the record was changed and that no second row with the same key was
    // appended.
    QStringList changed;
    for (const QStringList& row : data_->rows(table)) {
        if (row.first() == key)
            changed << row.value(nameField);
    }
    QCOMPARE(changed, QStringList{"Diubah"});
    QCOMPARE(gridText(browse, key, nameField), showsAtOnce ? QStringLiteral("Diubah") : before);
    // frmdnp shows the current record in boxes as well as in the grid, and both have to follow the
    // change.
    if (browse == QLatin1String("frmdnp"))
        QCOMPARE(text(browse, QStringLiteral("txtnama")), QStringLiteral("Diubah"));
    click(browse, QStringLiteral("cmdtutup"));
    settle();
    choose(item);
    QCOMPARE(gridText(browse, key, nameField), QStringLiteral("Diubah"));
}

// The keys fit the way cmdhapus chooses its record. In Tdnp and Tunit the second record is used,
// so the deletion hits it only if the lookup has moved the shared position there; Tspp holds the
// single result 10001.
void TestEndToEnd::aRecordDeletedInTheBrowseWindowIsNotWrittenBackByItsEditDialog_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("browse");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("keyBox");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("table");
    // frmgaya and frmeditspp read Tspp through record sources of their own; the others share one.
    QTest::newRow("frmeditspp") << "spp"
                                << "frmgaya"
                                << "frmeditspp"
                                << "txtnip"
                                << "10001"
                                << "txtnama"
                                << "cmdok"
                                << "Tspp";
    QTest::newRow("frmeditdnp") << "dnp"
                                << "frmdnp"
                                << "frmeditdnp"
                                << "txtnip"
                                << "10002"
                                << "txtnama"
                                << "cmdsimpan"
                                << "Tdnp";
    QTest::newRow("frmeditunit") << "unit"
                                 << "frmunit"
                                 << "frmeditunit"
                                 << "txtkode"
                                 << "U2"
                                 << "txtunit"
                                 << "cmdok"
                                 << "Tunit";
}

// The dialog has already looked up the record when the browse window deletes it. Saving must then
// neither bring the row back nor put the typed name into another one.
void TestEndToEnd::aRecordDeletedInTheBrowseWindowIsNotWrittenBackByItsEditDialog() {
    QFETCH(QString, item);
    QFETCH(QString, browse);
    QFETCH(QString, dialog);
    QFETCH(QString, keyBox);
    QFETCH(QString, key);
    QFETCH(QString, nameBox);
    QFETCH(QString, save);
    QFETCH(QString, table);
    auto folder = std::make_unique<TestDataFolder>();
    folder->insert(QStringLiteral("Tunit"), units);
    folder->insert(QStringLiteral("Tdnp"), participants);
    folder->insert(QStringLiteral("Tspp"), results);
    start(std::move(folder));
    choose(item);
    click(browse, QStringLiteral("cmdedit"));
    // The lookup comes before the deletion, so that the dialog is left holding a record that no
    // longer exists.
    type(dialog, keyBox, key, true);
    QVERIFY(messages_->texts().isEmpty());
    const int before = data_->count(table);

    // frmgaya deletes its own current record, the first; the shared record source deletes the one found.
    messages_->answerNext(MessageAnswer::Yes);
    click(browse, QStringLiteral("cmdhapus"));
    QCOMPARE(data_->count(table), before - 1);
    // Drops the question asked before deleting, so that the count below covers only what saving
    // reports.
    messages_->clear();
    type(dialog, nameBox, QStringLiteral("Diubah"));
    click(dialog, save);
    // Told once (how is the dialog's own), and nothing is written or appended.
    QCOMPARE(messages_->messages.size(), 1);
    // Only an OK button: the clerk is told and not asked, so no answer is set up for this message.
    QVERIFY(messages_->last().buttons == MessageButtons::Ok);
    QCOMPARE(data_->count(table), before - 1);
    // Looks through every field of the rows that are left, which also catches the name landing in
    // a neighbouring record.
    for (const QStringList& row : data_->rows(table))
        QVERIFY(!row.contains(QStringLiteral("Diubah")));
    // The dialog stays open with the typed text, so the clerk's input is not lost along with the
    // record.
    QVERIFY(window(dialog)->isVisible());
    QCOMPARE(text(dialog, nameBox), QStringLiteral("Diubah"));
}

// The menu offers KELUAR in two places under two item names, and both have to end the program in
// the same way.
void TestEndToEnd::keluarClosesEveryWindowWithTypedInputLost_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("File, KELUAR") << "exit";
    QTest::newRow("KELUAR on the bar") << "keluar";
}

// Leaves input pending in two windows, then ends the program and checks that nothing was asked and
// nothing was written.
void TestEndToEnd::keluarClosesEveryWindowWithTypedInputLost() {
    QFETCH(QString, item);
    start();
    choose(QStringLiteral("dnp"));
    click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
    // Without Return the NIP is not looked up; it remains plain text in a dialog that has not been
    // saved.
    type(QStringLiteral("frmbarudnp"), QStringLiteral("txtnip"), QStringLiteral("40004"));
    // Typed into frmdnp's own bound box as well: it is written only when the record source moves on.
    type(QStringLiteral("frmdnp"), QStringLiteral("txtnama"), QStringLiteral("Tidak disimpan"));
    choose(QStringLiteral("cetak"));
    // The windows are noted before KELUAR, because afterwards they can no longer be looked up by
    // name. Each QPointer turns null when its window is deleted.
    const QList<QPointer<DiklatWindow>> open{window(QStringLiteral("frmutama")), window(QStringLiteral("frmdnp")),
                                             window(QStringLiteral("frmbarudnp")), window(QStringLiteral("frmcetak"))};

    choose(item);
    settle();
    // A window may be either deleted or merely hidden by now; both count as closed.
    for (const QPointer<DiklatWindow>& shown : open)
        QVERIFY(!shown || !shown->isVisible());
    QVERIFY(messages_->messages.isEmpty());
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).size(), participants.size());
    // The name typed over Ani's in the bound box must not have reached the table.
    QCOMPARE(data_->rows(QStringLiteral("Tdnp")).first().value(2), QStringLiteral("Ani"));
}

// Two cases in one run: a table with a huge row number but a single record, which must open within
// a small allowance, and a table that really is too large, which must fail with a message and
// leave the program usable.
void TestEndToEnd::tambahInSppTakesMemoryByTheRecordsAndTellsWhenThereIsNone() {
    // Where the address space cannot be limited there is nothing to provoke, so the test is
    // skipped before any data is made.
    if (!addressSpaceLimitsWork)
        QSKIP(addressSpaceLimitsSkipped);
    auto folder = std::make_unique<TestDataFolder>();
    folder->insert(QStringLiteral("Tdnp"), participants);
    // One result entered after forty-nine million others were deleted.
    folder->exec(QStringLiteral("INSERT INTO \"Tspp\" (rowid, \"NIP\", \"Nama\", \"Keterangan\") "
                                "VALUES (49999999, '10001', 'Ani', 1)"));
    start(std::move(folder));
    choose(QStringLiteral("spp"));
    QCOMPARE(gridRows(QStringLiteral("frmgaya")), 1);
    {
        // 256 << 20 is 268,435,456 bytes. The limit ends with the block, so the checks after it
        // and the closing of the dialog run without it.
        const MemoryLimit limit(rlim_t(256) << 20);
        click(QStringLiteral("frmgaya"), QStringLiteral("cmdtambah"));
    }
    QVERIFY2(messages_->messages.isEmpty(), qPrintable(messages_->texts().join(QLatin1Char('|'))));
    QVERIFY(window(QStringLiteral("frmaddspp"))->isVisible());
    click(QStringLiteral("frmaddspp"), QStringLiteral("cmdtutup"));
    settle();

    // 120 MB of results, far more than the process may take: the dialog shows its first records, the
    // rest cannot be read, and the clerk is told so once, in words. The limit holds until the read
    // has ended.
    QList<QVariantList> many;
    // 30,000 characters in each of 4,000 rows make the 120 MB. QString shares its data between
    // copies, so the list built here holds the name only once; the full size arises in the table
    // and when it is read back.
    const QString name(30000, QLatin1Char('n'));
    // The NIPs run from 20000 to 23999 and so stay clear of 10001 and 10002, which are used
    // elsewhere in this test.
    for (int i = 0; i < 4000; ++i)
        many.append({QString::number(20000 + i), name, "Umum", "K3", "01/08/2004", "2004-08-11", true});
    // Inserted before the second limit is set, so that only the program's reading runs short of
    // memory and not the preparation.
    data_->insert(QStringLiteral("Tspp"), many);
    {
        // 64 << 20 is 67,108,864 bytes, about half of the text stored in the names alone.
        const MemoryLimit limit(rlim_t(64) << 20);
        click(QStringLiteral("frmgaya"), QStringLiteral("cmdtambah"));
        QVERIFY(window(QStringLiteral("frmaddspp")));
        // The dialog's record source is reached as a child object because reading goes on after
        // the click has returned. Within this block the name hides the rows of the same name at
        // the top.
        const auto* results = window(QStringLiteral("frmaddspp"))->findChild<RecordSource*>(QStringLiteral("Adodc1"));
        QVERIFY(results);
        // Runs the event loop until the reading has ended, for at most 60 seconds. Leaving the
        // block sooner would lift the limit and could let the rest be read after all.
        QTRY_VERIFY_WITH_TIMEOUT(!results->isReading(), 60000);
    }
    QCOMPARE(messages_->messages.size(), 1);
    const QString told = messages_->last().text;
    // The message has to name the cause in words and the table concerned; the name of the C++
    // exception must not reach the clerk.
    QVERIFY2(told.contains(QStringLiteral("Memori komputer tidak cukup")) && told.contains(QStringLiteral("Tspp")) &&
                 !told.contains(QStringLiteral("bad_alloc")),
             qPrintable(told));

    // The dialog stays usable on what it has: what needs the whole table is refused with the same
    // reason, the typed boxes stay, and it closes as always.
    messages_->clear();
    type(QStringLiteral("frmaddspp"), QStringLiteral("txtnip"), QStringLiteral("10002"), true);
    type(QStringLiteral("frmaddspp"), QStringLiteral("txtnama"), QStringLiteral("Budi"));
    click(QStringLiteral("frmaddspp"), QStringLiteral("cmdok"));
    // Two refusals with the same text: one for the lookup started by Return in txtnip, one for
    // cmdok. Typing the name in between needs no table and adds nothing.
    QCOMPARE(messages_->texts(), QStringList(2, told));
    QCOMPARE(text(QStringLiteral("frmaddspp"), QStringLiteral("txtnama")), QStringLiteral("Budi"));
    click(QStringLiteral("frmaddspp"), QStringLiteral("cmdtutup"));
    settle();
    QVERIFY(!window(QStringLiteral("frmaddspp")));
    messages_->clear();
    // The browse window is used once more, to show that the dialog's shortage of memory has not
    // affected it.
    click(QStringLiteral("frmgaya"), QStringLiteral("Command3"));
    QVERIFY(window(QStringLiteral("frmgaya"))->isVisible());
    QVERIFY(messages_->messages.isEmpty());
    // The one early result plus the 4,000 inserted here: the refused save has added nothing.
    QCOMPARE(data_->count(QStringLiteral("Tspp")), 4001);
}

// `folder` is a keyword that the test turns into a damaged folder, `failing` lists the menu items
// that must report it, and `told` is a part of the expected text. With only Tunit missing, the
// other three windows must still open.
void TestEndToEnd::aBadDataFolderIsToldOncePerMenuItem_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("told");
    const QStringList all{"dnp", "spp", "materi", "unit"};
    QTest::newRow("no DIKLAT.mdb") << "missing" << all << "tidak ditemukan";
    QTest::newRow("Jet file") << "jet" << all << "diklat-admin import-mdb";
    QTest::newRow("Tunit missing") << "notunit" << QStringList{"unit"} << "Tunit";
}

// Goes through all four browse items on one damaged folder. An item that fails must give exactly
// one message and leave no window behind; an item that does not need the damaged part must open in
// silence.
void TestEndToEnd::aBadDataFolderIsToldOncePerMenuItem() {
    QFETCH(QString, folder);
    QFETCH(QStringList, failing);
    QFETCH(QString, told);
    // False leaves the folder without a database file. The "missing" case needs just that, and so
    // does "jet", because QFile::copy() does not overwrite an existing file.
    auto data = std::make_unique<TestDataFolder>(folder != QLatin1String("missing") && folder != QLatin1String("jet"));
    if (folder == QLatin1String("jet")) {
        QVERIFY(QFile::copy(QStringLiteral(DIKLAT_TESTDATA "/jet/DIKLAT-jet4.mdb"), data->databasePath()));
    } else if (folder == QLatin1String("notunit")) {
        data->exec(QStringLiteral("DROP TABLE Tunit"));
    }
    start(std::move(data));

    // Matched by position with `items` below: items[i] opens browseWindows[i], so the two lists
    // must be kept in the same order.
    const QStringList browseWindows{"frmdnp", "frmgaya", "frmmateri", "frmunit"};
    const QStringList items{"dnp", "spp", "materi", "unit"};
    for (int i = 0; i < items.size(); ++i) {
        // Cleared for each item, so that a count of 1 means once for this item and not once for
        // the whole run.
        messages_->clear();
        choose(items[i]);
        if (failing.contains(items[i])) {
            QCOMPARE(messages_->messages.size(), 1);
            const QString shown = messages_->last().text;
            QVERIFY2(shown.contains(QLatin1String("DIKLAT.mdb")) && shown.contains(told), qPrintable(shown));
            // No half-built window may remain registered, or choosing the item again would show it
            // instead of trying afresh.
            QVERIFY(!window(browseWindows[i]));
        } else {
            QVERIFY2(messages_->messages.isEmpty(), qPrintable(messages_->texts().join(QLatin1Char('|'))));
            QVERIFY(window(browseWindows[i])->isVisible());
        }
    }
    if (folder == QLatin1String("notunit")) {
        // The registration needs Tunit for its list; frmdnp tells it and stays.
        messages_->clear();
        // frmdnp is open here because "dnp" is not among the failing items of this row.
        click(QStringLiteral("frmdnp"), QStringLiteral("cmdtambah"));
        QCOMPARE(messages_->messages.size(), 1);
        QVERIFY2(messages_->last().text.contains(QLatin1String("Tunit")), qPrintable(messages_->last().text));
        QVERIFY(!window(QStringLiteral("frmbarudnp")));
        QVERIFY(window(QStringLiteral("frmdnp"))->isVisible());
    }

    // The menu stays usable: a window that needs no table opens, and KELUAR still ends the program.
    messages_->clear();
    choose(QStringLiteral("cetak"));
    QVERIFY(window(QStringLiteral("frmcetak"))->isVisible());
    QVERIFY(menu()->isVisible());
    QVERIFY(messages_->messages.isEmpty());
    // Held in a QPointer because KELUAR may delete the main menu. settle() is not called here, so
    // a menu that is hidden but not yet deleted passes as well.
    QPointer<MainMenu> main = menu();
    choose(QStringLiteral("keluar"));
    QVERIFY(!main || !main->isVisible());
}

// Supplies main() with the QApplication that the windows need and runs the private slots in the
// order they are declared. The moc output is included below because the class with Q_OBJECT is
// defined in a .cpp file.
QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
