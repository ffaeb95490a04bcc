/*
 * Runs the main menu inside a whole Application and checks what a user would meet there: the first
 * screen, the menu entries, a window that fails to open, the ways to quit, the program icon and
 * the daily copy. Fresh objects are built before every test row by init(), and cleanup() takes the
 * windows down while the registry and application still exist. Tests look windows up in the
 * registry by name and read complaints from the scripted message service, so no real message box
 * is needed. The daily copy needs a database, so its test builds a second set of objects beside
 * the members.
 */
#include "Application.h"
#include "BackupFolder.h"
#include "DailyBackup.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "MainMenu.h"
#include "ProgramIcon.h"
#include "ScriptedMessageService.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs each private slot as a test, except init(), cleanup() and the _data slots; a _data
// slot fills the table whose rows its namesake then runs through, one by one.
class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void showsOnlyTheMainMenuAtStart();
    void menuItemsHaveTheirCaptionsAndShortcuts_data();
    void menuItemsHaveTheirCaptionsAndShortcuts();
    void aWindowThatCannotOpenIsReportedAndTheMenuStays();
    void bothKeluarCommandsCloseEveryWindow_data();
    void bothKeluarCommandsCloseEveryWindow();
    void theDaysCopyIsMadeOnceTheMenuIsOnTheScreen();
    void theProgramIconShowsWhatItsFilesHold_data();
    void theProgramIconShowsWhatItsFilesHold();

private:
    // Declared in order of dependence: members are destroyed in reverse, so app_ goes before the
    // registry, messages, session and folder its context was built from.
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
    // Null when no window is registered as open under this name or it is not a MainMenu, so a test
    // must have the menu open before using the result.
    MainMenu* menu() const { return qobject_cast<MainMenu*>(windows_->find(QStringLiteral("frmutama"))); }
};

void TestMainMenu::init() {
    data_ = std::make_unique<TestDataFolder>(false);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    // The context is built from the four objects above, so they must exist first.
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
}

void TestMainMenu::cleanup() {
    windows_->closeAll();
    // Windows that closed through deleteLater() are destroyed here, before app_ and windows_ go,
    // instead of at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    windows_.reset();
}

void TestMainMenu::showsOnlyTheMainMenuAtStart() {
    QVERIFY(menu());
    QVERIFY(menu()->isVisible());
    QCOMPARE(menu()->windowTitle(), QStringLiteral("MENU UTAMA"));
    QCOMPARE(menu()->palette().color(QPalette::Window), QColor(224, 224, 224));
    const QList<QWidget*> topLevels = QApplication::topLevelWidgets();
    // Hidden top-level widgets and QMenu popups are allowed; anything else on the screen fails the
    // test and is named in the message.
    for (QWidget* widget : topLevels)
        QVERIFY2(widget == menu() || !widget->isVisible() || widget->inherits("QMenu"),
                 qPrintable(widget->objectName()));
    auto* picture = menu()->findChild<QLabel*>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().size(), QSize(186, 189));
    // The label is checked apart from its pixmap because the two differ: at 96 dots per inch a
    // pixel is 15 twips, which makes 3135 x 2895 twips 209 x 193 pixels, against a pixmap of 186 x
    // 189.
    QCOMPARE(picture->size(), Twips::size(3135, 2895));
    auto* label = menu()->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label->text(), QStringLiteral("PT BRANTEL (PERSERO)"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pointSize(), 12);
    // The caption is wider than the picture it lies across, and still shown whole.
    QVERIFY(label->visibleRegion().boundingRect().width() >= label->fontMetrics().horizontalAdvance(label->text()));
    // Both areas are taken in screen coordinates, so they compare correctly whatever the parents
    // of the two labels are.
    const QRect captionArea(label->mapToGlobal(QPoint()), label->size());
    const QRect pictureArea(picture->mapToGlobal(QPoint()), picture->size());
    QVERIFY(captionArea.intersects(pictureArea));
    QCOMPARE(captionArea.bottom(), pictureArea.bottom());
    // No database is touched at start: this data folder has no DIKLAT.mdb and nothing complained.
    QVERIFY(messages_->messages.isEmpty());
}

// The name is what item() looks up; an empty QKeySequence demands that the entry has no shortcut,
// and the ampersand in a caption is part of the compared text.
void TestMainMenu::menuItemsHaveTheirCaptionsAndShortcuts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("dnp") << "dnp"
                         << "DNP" << QKeySequence(QStringLiteral("Ctrl+A"));
    QTest::newRow("spp") << "spp"
                         << "SPP" << QKeySequence(QStringLiteral("Ctrl+B"));
    QTest::newRow("materi") << "materi"
                            << "MATERI" << QKeySequence(QStringLiteral("Ctrl+D"));
    QTest::newRow("unit") << "unit"
                          << "UNIT" << QKeySequence(QStringLiteral("Ctrl+E"));
    QTest::newRow("exit") << "exit"
                          << "KELUAR" << QKeySequence(QStringLiteral("Ctrl+C"));
    QTest::newRow("bdp") << "bdp"
                         << "CETAK BDP" << QKeySequence(QStringLiteral("Ctrl+J"));
    QTest::newRow("cetak") << "cetak"
                           << "Cetak SPP" << QKeySequence(QStringLiteral("Ctrl+G"));
    QTest::newRow("ringkasan") << "ringkasan"
                               << "Ringkasan Hasil Pelatihan" << QKeySequence();
    QTest::newRow("program") << "program"
                             << "PROGRAMER" << QKeySequence();
    QTest::newRow("keluar") << "keluar"
                            << "&KELUAR" << QKeySequence();
}

void TestMainMenu::menuItemsHaveTheirCaptionsAndShortcuts() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QAction* action = menu()->item(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);

    auto* bar = menu()->findChild<QMenuBar*>();
    QStringList entries;
    for (QAction* entry : bar->actions())
        entries << entry->text();
    QCOMPARE(entries, (QStringList{"&File", "&LAPORAN", "&About", "&KELUAR"}));
    // Separators count as actions, so index 4 means four entries stand above the line; adding one
    // there moves it to 5.
    QVERIFY(menu()->findChild<QMenu*>(QStringLiteral("File"))->actions().at(4)->isSeparator());
    QStringList reports;
    for (QAction* item : menu()->findChild<QMenu*>(QStringLiteral("laporan"))->actions())
        reports << item->text();
    QCOMPARE(reports, (QStringList{"CETAK BDP", "Cetak SPP", "Ringkasan Hasil Pelatihan"}));
}

void TestMainMenu::aWindowThatCannotOpenIsReportedAndTheMenuStays() {
    // This data folder holds no DIKLAT.mdb.
    windows_->add(QStringLiteral("frmunit"),
                  [this] { return new StubBrowseWindow(QStringLiteral("frmunit"), *session_, SharedSource::Units); });
    // trigger() returns after the directly connected slots have run, so the outcome can be checked
    // at once without waiting.
    menu()->item(QStringLiteral("unit"))->trigger();
    QCOMPARE(messages_->messages.size(), 1);
    QVERIFY2(messages_->last().text.contains(QStringLiteral("DIKLAT.mdb")), qPrintable(messages_->last().text));
    QVERIFY(!windows_->find(QStringLiteral("frmunit")));
    QVERIFY(menu()->isVisible());
}

void TestMainMenu::bothKeluarCommandsCloseEveryWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("File, KELUAR") << "exit";
    QTest::newRow("KELUAR on the bar") << "keluar";
    QTest::newRow("Ctrl+C") << "shortcut";
}

void TestMainMenu::bothKeluarCommandsCloseEveryWindow() {
    QFETCH(QString, how);
    windows_->add(QStringLiteral("frmcontoh"),
                  [] { return new DiklatWindow(QStringLiteral("frmcontoh"), QStringLiteral("Contoh"), 3000, 2000); });
    // A second window is opened so that the test can tell closing everything from closing the menu
    // alone.
    QPointer<DiklatWindow> other = windows_->open(QStringLiteral("frmcontoh"));
    QPointer<MainMenu> main = menu();
    if (how == QLatin1String("shortcut")) {
        main->activateWindow();
        // Shortcuts are matched against the active window, so the key press would go unanswered if
        // it were sent before activation.
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
    } else {
        main->item(how)->trigger();
    }
    // Both windows must be hidden but not yet destroyed here, as a QPointer to a destroyed window
    // turns null.
    QVERIFY(!other->isVisible());
    QVERIFY(!main->isVisible());
    QVERIFY(messages_->messages.isEmpty());
}

void TestMainMenu::theProgramIconShowsWhatItsFilesHold_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QIcon::Mode>("mode");
    // A size of its own, one between two files, one larger than all, one smaller; greyed and selected.
    for (const int side : {16, 24, 40, 256, 300, 8})
        QTest::addRow("%d normal", side) << QSize(side, side) << QIcon::Normal;
    QTest::newRow("32 disabled") << QSize(32, 32) << QIcon::Disabled;
    QTest::newRow("48 selected") << QSize(48, 48) << QIcon::Selected;
}

// The icon reads its pictures only when asked, and then gives exactly what Qt's own icon of the
// same files gives.
void TestMainMenu::theProgramIconShowsWhatItsFilesHold() {
    QFETCH(QSize, size);
    QFETCH(QIcon::Mode, mode);
    const QIcon program = ProgramIcon::make();
    QIcon files;
    const QDir folder(QStringLiteral(":/icons"));
    // The expected icon is built from whatever the resource folder holds, so a picture added there
    // is covered without changing this test.
    for (const QString& file : folder.entryList(QDir::Files))
        files.addFile(folder.filePath(file));
    QVERIFY(!program.isNull());
    QCOMPARE(program.availableSizes(mode), files.availableSizes(mode));
    QCOMPARE(program.actualSize(size, mode), files.actualSize(size, mode));
    // Compared as images, because QImage's equality looks at the pixels and QPixmap offers no such
    // comparison.
    const QImage shown = program.pixmap(size, mode).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, files.pixmap(size, mode).toImage());
    // Asked again once its pictures are read: the same.
    QCOMPARE(program.availableSizes(mode), files.availableSizes(mode));
    QCOMPARE(QApplication::windowIcon().pixmap(size, mode).toImage(), shown);
}

// The copy's thread starts only once the first window is painted, so it never holds up that
// picture; and the copy is then made.
void TestMainMenu::theDaysCopyIsMadeOnceTheMenuIsOnTheScreen() {
    // A data folder with its database, beside the one of init() that has none.
    TestDataFolder data;
    DataSession session(data.settings());
    ScriptedMessageService messages;
    WindowRegistry windows;
    Application app(WindowContext{data.settings(), session, messages, windows});
    app.start();
    DailyBackup* backup = app.dailyBackup();
    QVERIFY(backup);
    // The spy is attached before any events are handled, so a copy that finishes early is still
    // recorded.
    QSignalSpy finished(backup, &DailyBackup::finished);
    // What start() posted is handled, the window is not on the screen yet.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!backup->running());
    DiklatWindow* shown = windows.find(QStringLiteral("frmutama"));
    QVERIFY(shown);
    // Waiting runs the event loop, which lets the window be painted and with it the copy begin.
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // Two minutes is only the upper limit; the wait ends as soon as the signal arrives.
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.first().first().toString(), QString());
    QVERIFY(QFileInfo::exists(BackupFolder::of(data.folder()) + BackupFolder::dailyName(QDate::currentDate())));
    // These windows belong to the local registry, which cleanup() does not know, so they are
    // closed and destroyed here before the locals go out of scope.
    windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Supplies main() with a QApplication, which the widgets need; the moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
