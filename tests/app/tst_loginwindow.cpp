/*
 * Runs a whole Application with stored credentials and drives its login window by keys and clicks,
 * checking what a user would see: messages, focus, enabled buttons and open windows. Before each
 * test, init() builds a new data folder, session, message recorder, window registry and
 * application; stop() takes them down again. The tests share nothing else and reach windows by
 * name through the registry, where a closed window is no longer found. Most tests first pass
 * through unlockWithEnter(), because OK stays disabled until both boxes have been accepted.
 */
#include "Application.h"
#include "Credentials.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// The capital letter and the inner blank matter to the rows below, which change only case or add a
// trailing blank and expect a refusal.
const QString user = QStringLiteral("admin");
const QString password = QStringLiteral("Rahasia 7");
} // namespace

class TestLoginWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsOnTheLoginWindowOnlyWhenConfigured_data();
    void startsOnTheLoginWindowOnlyWhenConfigured();
    void opensLockedWithTheFocusInTheUserBox();
    void checksAnswerTheEnterKey_data();
    void checksAnswerTheEnterKey();
    void tabMovesThroughBoxesAndButtons();
    void unlockedStateSurvivesLaterFailures();
    void enterOnOkOpensTheMainMenuAndKeepsTheLogin();
    void tutupEndsTheProgram();
    void closeBoxClosesTheLoginAlone();

private:
    // These stay out of the slots section, because Qt Test would run a private slot without
    // arguments, such as stop(), as a test of its own.
    void start(bool configured);
    void stop();
    void type(const char* box, const QString& text, bool enter);
    void unlockWithEnter();

    // Looked up anew on each call. Once the login is closed this gives null, so box(), button()
    // and focusName(), which use the result unchecked, may be called only while it is open.
    DiklatWindow* login() const { return windows_->find(QStringLiteral("frmpassword")); }
    DiklatWindow* mainMenu() const { return windows_->find(QStringLiteral("frmutama")); }
    QLineEdit* box(const char* name) const { return login()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QAbstractButton* button(const char* name) const {
        return login()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // Asks the window for its own focus child, which it remembers even while it is not the active
    // window. QApplication::focusWidget() would be null then.
    QString focusName() const { return login()->focusWidget() ? login()->focusWidget()->objectName() : QString(); }

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    // Built from the objects declared above it, so it comes last and is destroyed first.
    std::unique_ptr<Application> app_;
};

void TestLoginWindow::init() {
    start(true);
}

void TestLoginWindow::cleanup() {
    stop();
}

void TestLoginWindow::start(bool configured) {
    data_ = std::make_unique<TestDataFolder>(false);
    // Must happen before app_->start(), which picks the first window: frmpassword when credentials
    // are stored, frmutama when not.
    if (configured)
        Credentials::store(data_->settings(), user, password);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
    // Without credentials there is no login window to wait for. With one, the wait is needed
    // because QApplication::focusWidget() names a box only once its window is active.
    if (login())
        QVERIFY(QTest::qWaitForWindowActive(login()));
}

void TestLoginWindow::stop() {
    // After a previous stop() the registry is null, so a second call in a row does no harm.
    if (windows_)
        windows_->closeAll();
    // No event loop runs between tests, so deletions that closing has put off are carried out
    // here, while the registry and the session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    windows_.reset();
    messages_.reset();
    session_.reset();
    data_.reset();
}

// Sends the keys straight to the named box without giving it the focus. A focus change seen
// afterwards is therefore the window's own doing: a wrong password typed into txtpass while
// txtuser has the focus must end with the focus in txtpass.
void TestLoginWindow::type(const char* name, const QString& text, bool enter) {
    QLineEdit* target = box(name);
    target->clear();
    QTest::keyClicks(target, text);
    if (enter)
        QTest::keyClick(target, Qt::Key_Return);
}

// Leaves OK enabled, the focus on cmdok and no message recorded, so callers can compare the
// message list from empty.
void TestLoginWindow::unlockWithEnter() {
    type("txtuser", user, true);
    type("txtpass", password, true);
    QVERIFY(button("cmdok")->isEnabled());
    QVERIFY(messages_->messages.isEmpty());
}

void TestLoginWindow::startsOnTheLoginWindowOnlyWhenConfigured_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("absent");
    QTest::newRow("credentials configured") << true << "frmpassword"
                                            << "frmutama";
    QTest::newRow("no credentials") << false << "frmutama"
                                    << "frmpassword";
}

void TestLoginWindow::startsOnTheLoginWindowOnlyWhenConfigured() {
    QFETCH(bool, configured);
    QFETCH(QString, shown);
    QFETCH(QString, absent);
    // init() has already started a configured application; it has to go before the row's own
    // setting can count.
    stop();
    start(configured);
    QVERIFY(windows_->find(shown));
    QVERIFY(windows_->find(shown)->isVisible());
    QVERIFY(!windows_->find(absent));
}

void TestLoginWindow::opensLockedWithTheFocusInTheUserBox() {
    QCOMPARE(login()->windowTitle(), QStringLiteral("Form1"));
    // At 1440 twips to the inch and 96 dots per inch, 3660 by 2340 twips come to 244 by 156
    // pixels.
    QCOMPARE(login()->size(), Twips::size(3660, 2340));
    QCOMPARE(QApplication::focusWidget(), box("txtuser"));
    QVERIFY(box("txtuser")->text().isEmpty());
    QVERIFY(box("txtpass")->text().isEmpty());
    QCOMPARE(button("cmdok")->text(), QStringLiteral("OK"));
    QVERIFY(!button("cmdok")->isEnabled());
    QCOMPARE(button("cmdtutup")->text(), QStringLiteral("TUTUP"));
    QVERIFY(button("cmdtutup")->isEnabled());
    QStringList captions;
    // Labels come in child order, so the comparison below fixes their order and number as well as
    // their texts.
    for (const QLabel* label : login()->findChildren<QLabel*>())
        captions << label->text();
    QCOMPARE(captions, (QStringList{"USER", "PASSWORD"}));

    QLineEdit* pass = box("txtpass");
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pass, QStringLiteral("abc"));
    QCOMPARE(pass->text(), QStringLiteral("abc"));
    // text() holds what was typed, displayText() what is drawn: three keys give three mask
    // characters and no letter a.
    QVERIFY(!pass->displayText().contains(QLatin1Char('a')));
    QCOMPARE(pass->displayText().size(), 3);
}

// Each row fills both boxes and presses Enter in the one named by enterIn. Enter in txtuser judges
// the user alone; Enter in txtpass judges the password first and the user only if the password is
// right. The focus then goes to the box at fault, or onward when nothing is wrong.
void TestLoginWindow::checksAnswerTheEnterKey_data() {
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("enterIn");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("okEnabled");
    const QStringList none;
    const QStringList wrongUser{"User salah"};
    const QStringList wrongPassword{"Password salah"};
    QTest::newRow("empty user box") << ""
                                    << ""
                                    << "txtuser" << wrongUser << "txtuser" << false;
    QTest::newRow("user in other case") << "Admin"
                                        << ""
                                        << "txtuser" << wrongUser << "txtuser" << false;
    QTest::newRow("user with trailing blank") << "admin "
                                              << ""
                                              << "txtuser" << wrongUser << "txtuser" << false;
    // A right user moves the focus on but does not enable OK by itself.
    QTest::newRow("right user") << "admin"
                                << ""
                                << "txtuser" << none << "txtpass" << false;
    QTest::newRow("right user, wrong password") << "admin"
                                                << "rahasia 7"
                                                << "txtpass" << wrongPassword << "txtpass" << false;
    QTest::newRow("password with trailing blank") << "admin"
                                                  << "Rahasia 7 "
                                                  << "txtpass" << wrongPassword << "txtpass" << false;
    QTest::newRow("empty password box") << "admin"
                                        << ""
                                        << "txtpass" << wrongPassword << "txtpass" << false;
    // One message, not two: the check ends at the password and never reaches the user.
    QTest::newRow("both wrong: the password is checked first") << "x"
                                                               << "y"
                                                               << "txtpass" << wrongPassword << "txtpass" << false;
    // The user box never got its own Enter, yet OK is enabled, because Enter in txtpass reads the
    // user box as well.
    QTest::newRow("right password, right user without Enter there") << "admin"
                                                                    << "Rahasia 7"
                                                                    << "txtpass" << none << "cmdok" << true;
    QTest::newRow("right password, empty user") << ""
                                                << "Rahasia 7"
                                                << "txtpass" << wrongUser << "txtuser" << false;
    QTest::newRow("right password, wrong user") << "admin "
                                                << "Rahasia 7"
                                                << "txtpass" << wrongUser << "txtuser" << false;
}

void TestLoginWindow::checksAnswerTheEnterKey() {
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(QString, enterIn);
    QFETCH(QStringList, shown);
    QFETCH(QString, focus);
    QFETCH(bool, okEnabled);
    // The user goes in first, since Enter in txtpass judges both boxes. In rows with Enter in
    // txtuser the password is empty, so the second call types nothing.
    type("txtuser", typedUser, enterIn == QLatin1String("txtuser"));
    type("txtpass", typedPassword, enterIn == QLatin1String("txtpass"));
    QCOMPARE(messages_->texts(), shown);
    for (const Message& message : messages_->messages) {
        QCOMPARE(message.icon, MessageIcon::None);
        QVERIFY(message.title.isEmpty());
        QCOMPARE(message.buttons, MessageButtons::Ok);
    }
    QCOMPARE(focusName(), focus);
    QCOMPARE(button("cmdok")->isEnabled(), okEnabled);
    // Nothing typed is lost.
    QCOMPARE(box("txtuser")->text(), typedUser);
    QCOMPARE(box("txtpass")->text(), typedPassword);
    // Holds for the accepted row too: a right login only enables OK, and the menu waits for OK to
    // be pressed.
    QVERIFY(!mainMenu());
}

void TestLoginWindow::tabMovesThroughBoxesAndButtons() {
    // Tab skips disabled widgets, so cmdok would be missing from the round if the login were still
    // locked.
    unlockWithEnter();
    box("txtuser")->setFocus();
    // Four presses starting from txtuser go once round and end where they began.
    const QStringList order{"txtpass", "cmdok", "cmdtutup", "txtuser"};
    for (const QString& next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
}

// After unlocking, a wrong password, a wrong user and then the right password beside that wrong
// user give three messages. Emptying the user box without Enter adds none. OK stays enabled
// through all of it.
void TestLoginWindow::unlockedStateSurvivesLaterFailures() {
    unlockWithEnter();
    type("txtpass", QStringLiteral("salah"), true);
    type("txtuser", QStringLiteral("orang lain"), true);
    type("txtpass", password, true);
    type("txtuser", QString(), false);
    QCOMPARE(messages_->texts(), (QStringList{"Password salah", "User salah", "User salah"}));
    QVERIFY(button("cmdok")->isEnabled());
}

void TestLoginWindow::enterOnOkOpensTheMainMenuAndKeepsTheLogin() {
    unlockWithEnter();
    QCOMPARE(QApplication::focusWidget(), button("cmdok"));
    QTest::keyClick(button("cmdok"), Qt::Key_Return);
    // Turns null if the menu is deleted, so the comparison after the second press also shows that
    // the first menu was kept and not replaced.
    QPointer<DiklatWindow> menu = mainMenu();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QVERIFY(login()->isVisible());
    QVERIFY(button("cmdok")->isEnabled());
    // Each press shows the one main menu.
    button("cmdok")->click();
    QCOMPARE(mainMenu(), menu.data());
    int menus = 0;
    // Counts the actual widgets, because find() returns a single window and could not reveal a
    // second one of the same name. Hidden widgets are listed too, hence the visibility test.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        menus += widget->objectName() == QLatin1String("frmutama") && widget->isVisible() ? 1 : 0;
    QCOMPARE(menus, 1);
}

void TestLoginWindow::tutupEndsTheProgram() {
    unlockWithEnter();
    button("cmdok")->click();
    // Both pointers are taken before TUTUP, since the registry no longer finds the windows
    // afterwards. The visibility checks read the closed windows themselves, whose deferred
    // deletion is not carried out before stop().
    QPointer<DiklatWindow> menu = mainMenu();
    QPointer<DiklatWindow> window = login();
    button("cmdtutup")->click();
    QVERIFY(!menu->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(!login());
    QVERIFY(!mainMenu());
}

void TestLoginWindow::closeBoxClosesTheLoginAlone() {
    unlockWithEnter();
    button("cmdok")->click();
    // Unlike TUTUP, which takes the main menu down as well, closing the login by itself removes
    // just that window.
    login()->close();
    QVERIFY(!login());
    QVERIFY(mainMenu());
    QVERIFY(mainMenu()->isVisible());
}

QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
