// The window thread waiting for a server that is slow or silent. The server's socket stands in as a
// descriptor that becomes readable when the test says so (an eventfd): until then the windows stay
// alive, the window that waits takes no input, "Mohon tunggu" shows after about a second, and Batal
// gives the errand up.
#include "DiklatWindow.h"
#include "ResponsiveWait.h"
#include "ServerWaits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
QProgressDialog* shownDialog() {
    return ServerWaits::dialog();
}

// Runs `step` every 20 ms while the wait goes on, until it returns true.
[[nodiscard]] std::unique_ptr<QTimer> whileWaiting(const std::function<bool()>& step) {
    return ServerWaits::meanwhile(step);
}

// A window of the program with a button and a box.
struct Window {
    explicit Window(const QString& name) : window(name, name, 4000, 2000) {
        button = new QPushButton(QStringLiteral("OK"), &window);
        box = new QLineEdit(&window);
        box->move(0, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    DiklatWindow window;
    QPushButton* button;
    QLineEdit* box;
    int clicks = 0;
};
} // namespace

class TestResponsiveWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anAnswerWithinTheSecondShowsNothing();
    void aLongWaitKeepsTheOtherWindowsWorking();
    void batalGivesTheErrandUp();
    void cleanup();
};

void TestResponsiveWait::cleanup() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestResponsiveWait::anAnswerWithinTheSecondShowsNothing() {
    ResponsiveWait wait;
    WakeUp server;
    bool dialogSeen = false;
    QTimer::singleShot(150, [&server] { server.signal(); });
    const auto watching = whileWaiting([&dialogSeen] {
        dialogSeen = dialogSeen || shownDialog();
        return false;
    });
    QElapsedTimer waited;
    waited.start();
    wait.begin(QStringLiteral("Menunggu jawaban server untuk menyimpan data baru."));
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(60'000)), AnswerWait::Outcome::Ready);
    wait.end();
    QVERIFY(waited.elapsed() >= 100);
    QVERIFY(!dialogSeen);
    // An answer that is there already is taken without waiting at all.
    wait.begin(QString());
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(0)), AnswerWait::Outcome::Ready);
    wait.end();
    // And a deadline is kept.
    server.drain();
    wait.begin(QString());
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(100)), AnswerWait::Outcome::TimedOut);
    wait.end();
}

void TestResponsiveWait::aLongWaitKeepsTheOtherWindowsWorking() {
    ResponsiveWait wait;
    WakeUp server;
    Window waiting(QStringLiteral("frmbarudnp"));
    Window other(QStringLiteral("frmunit"));
    QVERIFY(QTest::qWaitForWindowExposed(&other.window));
    QVERIFY(QTest::qWaitForWindowExposed(&waiting.window));
    QApplication::setActiveWindow(&waiting.window);
    QVERIFY(QTest::qWaitForWindowActive(&waiting.window));
    auto* doomed = new QObject;
    QPointer<QObject> held(doomed);
    QElapsedTimer waited;
    qint64 shownAfter = -1;
    bool meanwhileOk = false;
    QStringList seen;
    bool overWaiting = false;
    const auto clerk = whileWaiting([&] {
        if (!meanwhileOk) {
            // In the first second: the waiting window ignores the clerk, the other one answers.
            QTest::mouseClick(waiting.button, Qt::LeftButton);
            QTest::mouseClick(other.button, Qt::LeftButton);
            QTest::keyClicks(other.box, QStringLiteral("Umum"));
            waiting.window.close();
            doomed->deleteLater();
            meanwhileOk = true;
            return false;
        }
        QProgressDialog* dialog = shownDialog();
        if (!dialog)
            return false;
        shownAfter = waited.elapsed();
        seen = {dialog->windowTitle(), dialog->labelText(), dialog->findChild<QPushButton*>()->text()};
        overWaiting = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() == &waiting.window;
        // The other window still takes the clerk's keys with the dialog up.
        QTest::keyClicks(other.box, QStringLiteral(" Baru"));
        server.signal();
        return true;
    });
    waited.start();
    wait.begin(QStringLiteral("Menunggu jawaban server untuk menyimpan data baru."));
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(QDeadlineTimer::Forever)),
             AnswerWait::Outcome::Ready);
    QVERIFY(meanwhileOk);
    QVERIFY2(shownAfter >= 900, qPrintable(QString::number(shownAfter)));
    QCOMPARE(seen.value(0), QStringLiteral("Mohon tunggu"));
    QVERIFY2(seen.value(1).contains(QStringLiteral("menyimpan data baru")), qPrintable(seen.value(1)));
    QCOMPARE(seen.value(2), QStringLiteral("Batal"));
    QVERIFY(overWaiting);
    QCOMPARE(waiting.clicks, 0);
    QCOMPARE(other.clicks, 1);
    QCOMPARE(other.box->text(), QStringLiteral("Umum Baru"));
    QVERIFY(waiting.window.isVisible());
    // What was to be taken down waits for the errand's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(held);
    wait.end();
    QVERIFY(!shownDialog());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!held);
    QTest::mouseClick(waiting.button, Qt::LeftButton);
    QCOMPARE(waiting.clicks, 1);
}

void TestResponsiveWait::batalGivesTheErrandUp() {
    ResponsiveWait wait(std::chrono::milliseconds(0));
    WakeUp server;
    const auto clerk = whileWaiting([] {
        QProgressDialog* dialog = shownDialog();
        if (!dialog)
            return false;
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        return true;
    });
    wait.begin(QStringLiteral("Menunggu jawaban server untuk tersambung."));
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(QDeadlineTimer::Forever)),
             AnswerWait::Outcome::GivenUp);
    // Every later wait of the same errand ends at once, even one whose answer has come.
    server.signal();
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(QDeadlineTimer::Forever)),
             AnswerWait::Outcome::GivenUp);
    wait.end();
    QVERIFY(!shownDialog());
    // The next errand waits afresh.
    wait.begin(QString());
    QCOMPARE(wait.waitFor(server.descriptor(), false, QDeadlineTimer(QDeadlineTimer::Forever)),
             AnswerWait::Outcome::Ready);
    wait.end();
}

QTEST_MAIN(TestResponsiveWait)
#include "tst_responsivewait.moc"
