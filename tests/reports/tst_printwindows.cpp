/*
 * Opens the two print windows, clicks their options, arrows and buttons, and checks what reaches
 * the report component. `init` registers both windows with a factory that makes a
 * TrackedComponent, which appends its calls to the shared `log_`; `madeFor_` collects the file
 * each component was made for. A test normally goes through `open` and `act`, then compares `log_`
 * with the expected run. Failures are injected through the component's fields or `factoryFailure_`
 * and read back from the scripted message service. Closed windows are deleted only when deferred
 * deletes are delivered, so `cleanup` does that before it drops the registry.
 */
#include "Application.h"
#include "DataError.h"
#include "DataSession.h"
#include "PrintWindows.h"
#include "RecordingReportComponent.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "UpDown.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
// Records like its base and also when it is discarded; fails its run with a DataError on request.
class TrackedComponent : public RecordingReportComponent {
public:
    // The list is borrowed and must outlive the component, since the destructor still writes to
    // it.
    TrackedComponent(const QString& file, QStringList* log) : RecordingReportComponent(file, log), log_(log) {}
    ~TrackedComponent() override { log_->append(QStringLiteral("discarded")); }
    // The base runs first, so the call is recorded even when the run then fails with a DataError.
    void printReport() override {
        RecordingReportComponent::printReport();
        if (!dataFailure.isEmpty())
            throw DataError(DataError::Kind::Other, dataFailure);
    }
    // Empty means the run does not fail with a DataError. The base's failWith is the separate
    // switch for the other kind of failure.
    QString dataFailure;

private:
    QStringList* log_;
};

// What one press of CETAK logs in a freshly opened window: no formula and no destination, because
// no option is chosen, and one copy.
const QStringList startingRun{"prepare", "windowState:2", "copies:1", "print"};
} // namespace

// One object serves every test, so its fields outlive each slot; `init` has to reset whatever a
// test may have changed.
class TestPrintWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithNothingChosen_data();
    void opensWithNothingChosen();
    void cetakPassesTheChoicesMade_data();
    void cetakPassesTheChoicesMade();
    void optionGroupsAreIndependent();
    void typingIntoTheCopiesBoxChangesNothing();
    void arrowsAtEitherEndLeaveTheBoxAlone();
    void failedRunIsReportedAndTheWindowKeepsItsChoices_data();
    void failedRunIsReportedAndTheWindowKeepsItsChoices();
    void componentThatCannotBeMadeIsReportedOnCetak();
    void tabOrderAndOpeningFocus_data();
    void tabOrderAndOpeningFocus();
    void accessKeysPressTheButtons();
    void cancelDiscardsTheComponentAndReopeningStartsAfresh_data();
    void cancelDiscardsTheComponentAndReopeningStartsAfresh();
    void menuItemsOpenThePrintWindows_data();
    void menuItemsOpenThePrintWindows();

private:
    PrintWindow* open(const QString& name);
    void act(PrintWindow* window, const QString& action);
    // Null when the window holds no component, as after a factory failure, so use it only where
    // the factory succeeded.
    TrackedComponent* component(PrintWindow* window) { return dynamic_cast<TrackedComponent*>(window->component()); }

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    QStringList log_;
    // Filled only when the factory succeeds, so its size is the number of components made during
    // the test.
    QStringList madeFor_;
    // While this is not empty the factory throws a ReportError with this text instead of making a
    // component.
    QString factoryFailure_;
};

void TestPrintWindows::init() {
    data_ = std::make_unique<TestDataFolder>(false);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    log_.clear();
    madeFor_.clear();
    factoryFailure_.clear();
    // Captures `this` and reads factoryFailure_ at each call, so a test can switch the failure on
    // or off after the windows are registered.
    ReportComponentFactory factory = [this](const QString& file) -> std::unique_ptr<ReportComponent> {
        if (!factoryFailure_.isEmpty())
            throw ReportError(factoryFailure_);
        madeFor_.append(file);
        return std::make_unique<TrackedComponent>(file, &log_);
    };
    const WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    // Only the way to make the window is registered here; the window and its component come into
    // being when a test opens it.
    windows_->add(QStringLiteral("frmcetak"), [context, factory] { return new SppPrintWindow(context, factory); });
    windows_->add(QStringLiteral("frmcetbdp"), [context, factory] { return new BdpPrintWindow(context, factory); });
}

void TestPrintWindows::cleanup() {
    windows_->closeAll();
    // The test body runs outside an event loop that would deliver deferred deletes, so they are
    // sent by hand. This has to happen while the registry and `log_` still exist, because a dying
    // component writes "discarded" to the log.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
}

// Gives null if the registered window is not a PrintWindow.
PrintWindow* TestPrintWindows::open(const QString& name) {
    return qobject_cast<PrintWindow*>(windows_->open(name));
}

// "opsemua" and the like click that option; "cetak", "up" and "down" press the button or arrow.
void TestPrintWindows::act(PrintWindow* window, const QString& action) {
    // Buttons are found by object name: "up" becomes "upArrow", and a name that is not one of the
    // three special words is looked up as a radio button.
    QAbstractButton* button = nullptr;
    if (action == QLatin1String("cetak"))
        button = window->findChild<QPushButton*>(QStringLiteral("cmdcetak"));
    else if (action == QLatin1String("up") || action == QLatin1String("down"))
        button = window->findChild<QToolButton*>(action + QLatin1String("Arrow"));
    else
        button = window->findChild<QRadioButton*>(action);
    // A failed check returns from this helper only; the test is marked as failed, but the calling
    // slot goes on.
    QVERIFY2(button, qPrintable(action));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestPrintWindows::opensWithNothingChosen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("frmcetak") << "frmcetak"
                              << "CETAK DATA SPP"
                              << "spp.rpt" << QStringList{"opsemua", "oplulus", "optidak", "opprev", "opprint"};
    QTest::newRow("frmcetbdp") << "frmcetbdp"
                               << "CETAK DATA BDP"
                               << "crbukti.rpt" << QStringList{"opprev", "opprint"};
}

// Checks the look and starting state of a new window, then presses CETAK to prove that an
// untouched window runs with the defaults.
void TestPrintWindows::opensWithNothingChosen() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    PrintWindow* window = open(name);
    QCOMPARE(window->windowTitle(), QStringLiteral("Form1"));
    // The component is made as the window opens, not at the first CETAK.
    QCOMPARE(madeFor_, QStringList{data_->settings().dataFile(file)});
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label1"))->text(), title);
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("txtcopy"))->text(), QStringLiteral("1"));
    QCOMPARE(window->findChild<UpDown*>(QStringLiteral("up1"))->value(), 1);
    QStringList present;
    for (const QRadioButton* option : window->findChildren<QRadioButton*>()) {
        present.append(option->objectName());
        QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));
    }
    // The comparison is ordered, so the order in which the window's options are found matters as
    // well as their names.
    QCOMPARE(present, options);
    // Only frmcetak has the frame, along with the three result options.
    QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Frame1")) != nullptr, name == QLatin1String("frmcetak"));
    for (const char* label : {"Label1", "Label12", "Label13"}) {
        const QLabel* shown = window->findChild<QLabel*>(QString::fromLatin1(label));
        QVERIFY2(shown->autoFillBackground() && shown->font().bold(), label);
        QCOMPARE(shown->palette().color(QPalette::Window), QColor(0, 128, 0));
    }
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label13"))->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::HighlightedText));
    for (const char* button : {"cmdcetak", "Command1"})
        QCOMPARE(window->findChild<QPushButton*>(QString::fromLatin1(button))->palette().color(QPalette::Button),
                 QColor(0, 192, 0));
    QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("txtcopy"))->alignment() & Qt::AlignRight);

    // With no option checked the run must not make up a formula or a destination; the component
    // keeps its own settings.
    act(window, QStringLiteral("cetak"));
    QCOMPARE(log_, startingRun);
    QVERIFY(messages_->messages.isEmpty());
}

// Each expected log lists the calls in order: formula and destination first, each only if an
// option of that group is chosen, then prepare, window state, copies and print.
void TestPrintWindows::cetakPassesTheChoicesMade_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("LULUS to the printer")
        << "frmcetak" << QStringList{"oplulus", "opprint", "cetak"}
        << QStringList{
               "formula:{Tspp.Keterangan} = True", "destination:1", "prepare", "windowState:2", "copies:1", "print"};
    QTest::newRow("TIDAK LULUS with no destination")
        << "frmcetak" << QStringList{"optidak", "cetak"}
        << QStringList{"formula:{Tspp.Keterangan} = False", "prepare", "windowState:2", "copies:1", "print"};
    // Both presses use the same component, which still holds the LULUS formula from the first run.
    // SEMUA must therefore send an empty formula to clear it; sending nothing would print the
    // passed records again.
    QTest::newRow("LULUS then SEMUA sets the empty formula")
        << "frmcetak" << QStringList{"oplulus", "cetak", "opsemua", "cetak"}
        << QStringList{"formula:{Tspp.Keterangan} = True",
                       "prepare",
                       "windowState:2",
                       "copies:1",
                       "print",
                       "formula:",
                       "prepare",
                       "windowState:2",
                       "copies:1",
                       "print"};
    // One step down from 1 gives 0, and that 0 is passed on rather than raised to 1.
    QTest::newRow("0 copies to the preview")
        << "frmcetak" << QStringList{"down", "opprev", "cetak"}
        << QStringList{"destination:0", "prepare", "windowState:2", "copies:0", "print"};
    // The counter goes 1, 2, 3, 4 and back to 3.
    QTest::newRow("3 copies, the counter's value") << "frmcetak" << QStringList{"up", "up", "up", "down", "cetak"}
                                                   << QStringList{"prepare", "windowState:2", "copies:3", "print"};
    // Two runs in one window: choices are read anew at each press, so the destination changes from
    // 1 to 0 and the copies from 1 to 0.
    QTest::newRow("frmcetbdp never sets a formula")
        << "frmcetbdp" << QStringList{"opprint", "cetak", "down", "opprev", "cetak"}
        << QStringList{"destination:1", "prepare", "windowState:2", "copies:1", "print",
                       "destination:0", "prepare", "windowState:2", "copies:0", "print"};
    QTest::newRow("frmcetbdp with no destination")
        << "frmcetbdp" << QStringList{"up", "cetak"} << QStringList{"prepare", "windowState:2", "copies:2", "print"};
}

void TestPrintWindows::cetakPassesTheChoicesMade() {
    QFETCH(QString, name);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, log);
    PrintWindow* window = open(name);
    for (const QString& action : actions)
        act(window, action);
    QCOMPARE(log_, log);
    // However often CETAK is pressed, the window keeps the component it was opened with.
    QCOMPARE(madeFor_.size(), 1);
}

// Result and destination options exclude each other only within their own group; a choice in one
// must not clear the other.
void TestPrintWindows::optionGroupsAreIndependent() {
    PrintWindow* window = open(QStringLiteral("frmcetak"));
    auto option = [window](const char* name) { return window->findChild<QRadioButton*>(QString::fromLatin1(name)); };
    act(window, QStringLiteral("oplulus"));
    act(window, QStringLiteral("opprint"));
    QVERIFY(option("oplulus")->isChecked());
    QVERIFY(option("opprint")->isChecked());
    act(window, QStringLiteral("optidak"));
    QVERIFY(option("opprint")->isChecked());
    QVERIFY(!option("oplulus")->isChecked());
    act(window, QStringLiteral("opprev"));
    QVERIFY(option("optidak")->isChecked());
    QVERIFY(!option("opprint")->isChecked());
    // An option once chosen stays chosen: clicking it again does not clear it.
    act(window, QStringLiteral("optidak"));
    QVERIFY(option("optidak")->isChecked());
    QVERIFY(!option("opsemua")->isChecked());
}

// The counter, not the text box, holds the number of copies. A typed 7 stays visible, yet the run
// uses 1, and the next arrow click counts on from 1 and overwrites the 7 with 2.
void TestPrintWindows::typingIntoTheCopiesBoxChangesNothing() {
    PrintWindow* window = open(QStringLiteral("frmcetak"));
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("txtcopy"));
    // Selecting the text first makes the typed 7 replace the "1" instead of giving "17".
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("7"));
    QCOMPARE(box->text(), QStringLiteral("7"));
    act(window, QStringLiteral("cetak"));
    QCOMPARE(log_.filter(QStringLiteral("copies")), QStringList{"copies:1"});
    QCOMPARE(window->findChild<UpDown*>(QStringLiteral("up1"))->value(), 1);
    act(window, QStringLiteral("up"));
    QCOMPARE(box->text(), QStringLiteral("2"));
}

// The counter runs from 0 to 10 and writes to the box only when its value changes. Foreign text
// placed in the box shows the difference: a click at a limit leaves it standing, while a real step
// replaces it.
void TestPrintWindows::arrowsAtEitherEndLeaveTheBoxAlone() {
    PrintWindow* window = open(QStringLiteral("frmcetbdp"));
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("txtcopy"));
    auto* counter = window->findChild<UpDown*>(QStringLiteral("up1"));
    // Nine clicks take the counter from 1 to its upper limit of 10.
    for (int i = 0; i < 9; ++i)
        act(window, QStringLiteral("up"));
    QCOMPARE(box->text(), QStringLiteral("10"));
    box->setText(QStringLiteral("12"));
    act(window, QStringLiteral("up"));
    QCOMPARE(counter->value(), 10);
    QCOMPARE(box->text(), QStringLiteral("12"));

    // The first of these clicks moves 10 to 9 and so overwrites the "12"; the tenth reaches 0.
    for (int i = 0; i < 10; ++i)
        act(window, QStringLiteral("down"));
    QCOMPARE(box->text(), QStringLiteral("0"));
    box->setText(QStringLiteral("-1"));
    act(window, QStringLiteral("down"));
    QCOMPARE(counter->value(), 0);
    QCOMPARE(box->text(), QStringLiteral("-1"));
    // The box shows -1, but the run gets the counter's 0.
    act(window, QStringLiteral("cetak"));
    QCOMPARE(log_.filter(QStringLiteral("copies")), QStringList{"copies:0"});
}

// Both ways a run can fail must end in the same message and leave the window in the same state.
void TestPrintWindows::failedRunIsReportedAndTheWindowKeepsItsChoices_data() {
    QTest::addColumn<bool>("dataError");
    QTest::newRow("report error") << false;
    QTest::newRow("data error") << true;
}

void TestPrintWindows::failedRunIsReportedAndTheWindowKeepsItsChoices() {
    QFETCH(bool, dataError);
    PrintWindow* window = open(QStringLiteral("frmcetak"));
    const QString failure = QStringLiteral("Berkas laporan tidak dapat dibaca.");
    // The failure is set on the component the window already holds, so it takes effect at the next
    // CETAK.
    if (dataError)
        component(window)->dataFailure = failure;
    else
        component(window)->failWith = failure;
    act(window, QStringLiteral("oplulus"));
    act(window, QStringLiteral("opprint"));
    act(window, QStringLiteral("up"));
    act(window, QStringLiteral("cetak"));

    // Exactly one message with the error's own text: the window must neither swallow the failure
    // nor report it twice.
    QCOMPARE(messages_->texts(), QStringList{failure});
    QCOMPARE(messages_->last().icon, MessageIcon::Critical);
    QCOMPARE(windows_->find(QStringLiteral("frmcetak")), window);
    QVERIFY(window->isVisible());
    QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("oplulus"))->isChecked());
    QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("opprint"))->isChecked());
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("txtcopy"))->text(), QStringLiteral("2"));
}

// A factory failure at opening is kept quiet: the window opens without a component, and the
// message appears only when CETAK needs one.
void TestPrintWindows::componentThatCannotBeMadeIsReportedOnCetak() {
    // Must be set before `open`, because opening already calls the factory.
    factoryFailure_ = QStringLiteral("Komponen laporan belum tersedia.");
    PrintWindow* window = open(QStringLiteral("frmcetbdp"));
    QVERIFY(!window->component());
    QVERIFY(messages_->messages.isEmpty());
    act(window, QStringLiteral("opprint"));
    act(window, QStringLiteral("cetak"));
    QCOMPARE(messages_->texts(), QStringList{factoryFailure_});
    QVERIFY(window->isVisible());
    // Once it can be made, the next CETAK runs with the choices still standing.
    factoryFailure_.clear();
    act(window, QStringLiteral("cetak"));
    // Still the one message from the first press, so the second attempt reported nothing.
    QCOMPARE(messages_->messages.size(), 1);
    // The destination chosen before the failed press reaches the new component.
    QCOMPARE(log_, (QStringList{"destination:1", "prepare", "windowState:2", "copies:1", "print"}));
}

void TestPrintWindows::tabOrderAndOpeningFocus_data() {
    QTest::addColumn<QString>("name");
    // Options clicked before going round; each option stays a stop of its own even once chosen.
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("order");
    // The first name in each list is also the widget that has the focus when the window opens.
    const QStringList spp{"cmdcetak", "txtcopy", "Command1", "up1",    "opsemua",
                          "oplulus",  "optidak", "opprev",   "opprint"};
    const QStringList bdp{"Command1", "txtcopy", "cmdcetak", "up1", "opprev", "opprint"};
    QTest::newRow("frmcetak") << "frmcetak" << QStringList{} << spp;
    QTest::newRow("frmcetak, options chosen") << "frmcetak" << QStringList{"oplulus", "opprint"} << spp;
    QTest::newRow("frmcetbdp") << "frmcetbdp" << QStringList{} << bdp;
    QTest::newRow("frmcetbdp, option chosen") << "frmcetbdp" << QStringList{"opprev"} << bdp;
}

void TestPrintWindows::tabOrderAndOpeningFocus() {
    QFETCH(QString, name);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, order);
    PrintWindow* window = open(name);
    // Qt reports a focus widget only for the active window, so the test waits for activation
    // before it looks at the focus.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (!chosen.isEmpty()) {
        for (const QString& option : chosen)
            act(window, option);
        // Clicking the options moved the focus away, so it is put back at the start of the chain;
        // without chosen options the opening focus itself is tested.
        window->findChild<QWidget*>(order.first())->setFocus(Qt::TabFocusReason);
    }
    QStringList visited;
    // Runs one step more than there are names: nine stops give ten visits, the last being the
    // first widget again.
    for (qsizetype i = 0; i <= order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        visited.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Round the whole chain and back to where the window opened.
    QCOMPARE(visited, order + QStringList{order.first()});
}

void TestPrintWindows::accessKeysPressTheButtons() {
    PrintWindow* window = open(QStringLiteral("frmcetak"));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key goes to the window and not to a button, so only the access key can trigger the
    // action.
    QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::AltModifier);
    // A button pressed by its access key shows itself pressed for a moment before it acts.
    QTRY_COMPARE(log_, startingRun);
    QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::AltModifier);
    // The press takes effect after a delay, so the check is retried until the registry no longer
    // knows the window.
    QTRY_VERIFY(!windows_->find(QStringLiteral("frmcetak")));
}

void TestPrintWindows::cancelDiscardsTheComponentAndReopeningStartsAfresh_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("option");
    QTest::newRow("frmcetak") << "frmcetak"
                              << "oplulus";
    QTest::newRow("frmcetbdp") << "frmcetbdp"
                               << "opprint";
}

// Leaves a window with an option chosen, two copies and one run behind it, closes it, and expects
// none of that in the next one.
void TestPrintWindows::cancelDiscardsTheComponentAndReopeningStartsAfresh() {
    QFETCH(QString, name);
    QFETCH(QString, option);
    PrintWindow* window = open(name);
    act(window, option);
    act(window, QStringLiteral("up"));
    act(window, QStringLiteral("cetak"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // The registry forgets the window at once, although the object itself still awaits its
    // deferred delete.
    QVERIFY(!windows_->find(name));
    // Destroys the window and its component; the old `window` pointer must not be used from here
    // until it is assigned again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(log_.last(), QStringLiteral("discarded"));

    log_.clear();
    window = open(name);
    // Reopening calls the factory a second time instead of reviving the first component.
    QCOMPARE(madeFor_.size(), 2);
    QVERIFY(!window->findChild<QRadioButton*>(option)->isChecked());
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("txtcopy"))->text(), QStringLiteral("1"));
    act(window, QStringLiteral("cetak"));
    // No formula and one copy: the earlier choice and the step to 2 are gone.
    QCOMPARE(log_, startingRun);
}

void TestPrintWindows::menuItemsOpenThePrintWindows_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::newRow("Cetak SPP") << "cetak"
                               << "frmcetak";
    QTest::newRow("CETAK BDP") << "bdp"
                               << "frmcetbdp";
}

// Uses a registry of its own, filled by registerWindows, so the application's real registrations
// are tested and not those made in `init`.
void TestPrintWindows::menuItemsOpenThePrintWindows() {
    QFETCH(QString, item);
    QFETCH(QString, window);
    WindowRegistry windows;
    // Refers to the local registry, which is declared before the application object and therefore
    // outlives it.
    const WindowContext context{data_->settings(), *session_, *messages_, windows};
    Application application(context);
    registerWindows(context, application);
    QWidget* menu = windows.open(QStringLiteral("frmutama"));
    QVERIFY(menu);
    // trigger() runs the connected slots directly, so the window can be looked up on the next
    // line.
    menu->findChild<QAction*>(item)->trigger();
    QVERIFY(windows.find(window) && windows.find(window)->isVisible());
    QVERIFY(qobject_cast<PrintWindow*>(windows.find(window)));
    // Windows have to be closed and deleted here, while the local registry and application still
    // exist; `cleanup` only handles the registry from `init`.
    windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Widgets need a QApplication, which this macro creates when widgets are in use.
QTEST_MAIN(TestPrintWindows)
#include "tst_printwindows.moc"
