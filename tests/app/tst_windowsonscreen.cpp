// Every window of the program on a small screen at a large scale (run at QT_SCALE_FACTOR=2 on a
// 1600 x 1000 screen, see CMakeLists.txt): it opens with its whole frame on the screen, title bar
// included, and its buttons inside it; and it shows the program's icon.

#include "Application.h"
#include "DiklatWindow.h"
#include "ReportLayouts.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <algorithm>

class TestWindowsOnScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void everyWindowOpensInsideTheScreen_data();
    void everyWindowOpensInsideTheScreen();
    void thePreviewOpensInsideTheScreen();

private:
    void start();
    static QString describe(const QRect& rect) {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    static void verifyInside(QWidget* window);

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
};

void TestWindowsOnScreen::initTestCase() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QCOMPARE(screen->availableGeometry().size(), QSize(800, 500));
}

void TestWindowsOnScreen::start() {
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    data_->insert(QStringLiteral("Tdnp"), {{"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01",
                                            "Jl. Mawar 1", "022-1", "S1", "Keuangan", "Akuntansi"}});
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *messages_, *windows_});
    app_->start();
}

void TestWindowsOnScreen::cleanup() {
    if (windows_)
        windows_->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    windows_.reset();
}

void TestWindowsOnScreen::verifyInside(QWidget* window) {
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2 outside %3")
                            .arg(window->objectName(), describe(window->frameGeometry()), describe(available))));
    // Shrunk to fit, the window must still hold its buttons whole.
    const QRect inner = window->rect();
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (const QAbstractButton* button : buttons) {
        if (!button->isVisibleTo(window))
            continue;
        const QRect area(button->mapTo(window, QPoint()), button->size());
        QVERIFY2(inner.contains(area),
                 qPrintable(QStringLiteral("%1: %2 at %3 outside %4")
                                .arg(window->objectName(), button->objectName(), describe(area), describe(inner))));
    }
}

void TestWindowsOnScreen::everyWindowOpensInsideTheScreen_data() {
    QTest::addColumn<QString>("name");
    WindowRegistry registry;
    ScriptedMessageService messages;
    TestDataFolder data(false);
    Application application({data.settings(), messages, registry});
    application.start();
    QStringList names = registry.names();
    registry.closeAll();
    names.sort();
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowsOnScreen::everyWindowOpensInsideTheScreen() {
    QFETCH(QString, name);
    start();
    DiklatWindow* window = windows_->open(name);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    verifyInside(window);
    // And it carries the program's icon, in the sizes of the menu entry's icon theme.
    QList<QSize> sizes = window->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

void TestWindowsOnScreen::thePreviewOpensInsideTheScreen() {
    start();
    DiklatWindow* print = windows_->open(QStringLiteral("frmcetbdp"));
    print->findChild<QRadioButton*>(QStringLiteral("opprev"))->click();
    print->findChild<QAbstractButton*>(QStringLiteral("cmdcetak"))->click();
    QVERIFY2(messages_->messages.isEmpty(), qPrintable(messages_->texts().join(QLatin1Char('\n'))));
    QWidget* preview = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau") && widget->isVisible())
            preview = widget;
    }
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    verifyInside(preview);
    preview->close();
}

QTEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
