// Every window of the program on a small screen at a large scale (run at QT_SCALE_FACTOR=2 on a
// 1600 x 1000 screen, see CMakeLists.txt): it opens with its whole frame on the screen, title bar
// included, and its buttons inside it; and it shows the program's icon.

#include "DiklatWindow.h"
#include "WholeProgram.h"

#include <QAbstractButton>
#include <QApplication>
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
    static QString describe(const QRect& rect) {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    static void verifyInside(QWidget* window);

    std::unique_ptr<WholeProgram> program_;
};

void TestWindowsOnScreen::initTestCase() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QCOMPARE(screen->availableGeometry().size(), QSize(683, 384));
}

void TestWindowsOnScreen::cleanup() {
    program_.reset();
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
    for (const QString& name : WholeProgram::windowNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowsOnScreen::everyWindowOpensInsideTheScreen() {
    QFETCH(QString, name);
    program_ = std::make_unique<WholeProgram>();
    DiklatWindow* window = program_->windows().open(name);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    verifyInside(window);
    // And it carries the program's icon, in the sizes of the menu entry's icon theme.
    QList<QSize> sizes = window->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

void TestWindowsOnScreen::thePreviewOpensInsideTheScreen() {
    program_ = std::make_unique<WholeProgram>();
    QWidget* preview = program_->openPreview();
    QVERIFY2(preview, qPrintable(program_->messages().texts().join(QLatin1Char('\n'))));
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    verifyInside(preview);
}

QTEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
