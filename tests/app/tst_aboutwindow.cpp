/*
 * Tests the about window: its design state, the author rows read from settings, and the title that
 * moves right in steps of 100 twips while changing between red and yellow. The stepping is checked
 * on three levels: TitleMotion alone without a window, then stepRed() and turnYellow() called by
 * hand on an open window, and last the running timers with real paint events. init() builds a
 * fresh data folder, session, message service and registry for each test, and the window itself
 * comes from the registry through open(). label() looks inside the window that is open at that
 * moment, so a test has to call open() first.
 */
#include "AboutWindow.h"
#include "DataSession.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor darkBlue(0, 0, 192);

// Reads the colour the palette holds now, which may not have reached the screen yet. What was
// really painted is counted by PaintedColours.
QColor textColour(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Counts the colours a label's text has each time the label is really painted.
class PaintedColours : public QObject {
public:
    explicit PaintedColours(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    int count(const QColor& colour) const { return counts_.value(colour.rgb()); }

protected:
    // The filter runs before the label handles its paint event, so the palette still holds the
    // colour about to be drawn. Two colour changes with no paint between them count once, for the
    // later colour.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++counts_[textColour(widget_).rgb()];
        // False passes the event on; true would stop the label from painting at all.
        return false;
    }

private:
    QWidget* widget_;
    // Keyed by QRgb. A colour never seen reads as 0 in count(), and the first paint in a colour
    // starts its entry from 0.
    QHash<QRgb, int> counts_;
};
} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so
    // settings written for one row are gone in the next.
    void init();
    void cleanup();
    // Qt Test pairs a function with the slot of the same name plus _data, and runs it once per
    // row. Renaming one without the other breaks the pair.
    void leftEdgeCrawlsAndStartsAgain_data();
    void leftEdgeCrawlsAndStartsAgain();
    void opensInTheDesignState();
    void rowsShowTheAuthorDetails_data();
    void rowsShowTheAuthorDetails();
    void eachKindOfTickSetsItsColour();
    void widthIsReadAtEachTick();
    void timersRunWhileOpenAndEachOpeningStartsAfresh();
    void theRunningTitleIsPaintedRedAndYellow();

private:
    AboutWindow* open();
    // Looked up afresh on each call instead of being kept, so after a close and a second open()
    // the helpers reach the new window.
    AboutWindow* window() const { return qobject_cast<AboutWindow*>(windows_->find(QStringLiteral("frmabot"))); }
    QLabel* label(const QString& name) const { return window()->findChild<QLabel*>(name); }

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
};

void TestAboutWindow::init() {
    data_ = std::make_unique<TestDataFolder>(false);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    WindowContext context{data_->settings(), *session_, *messages_, *windows_};
    // The lambda runs only when a window is opened, after init() has returned, so it must hold its
    // own copy of the local context.
    windows_->add(QStringLiteral("frmabot"), [context] { return new AboutWindow(context); });
}

void TestAboutWindow::cleanup() {
    windows_->closeAll();
    // Closed windows wait for deferred deletion, which normally needs the event loop. Sending
    // those events here destroys them while the registry and the services still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windows_.reset();
}

AboutWindow* TestAboutWindow::open() {
    return qobject_cast<AboutWindow*>(windows_->open(QStringLiteral("frmabot")));
}

void TestAboutWindow::leftEdgeCrawlsAndStartsAgain_data() {
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("left");
    // The left edge starts at 1440 and gains 100 a tick. After 53 ticks it is 1440 + 5300 = 6740,
    // still below 6795; tick 54 would give 6840, so it becomes 0 in that same tick, and two more
    // ticks give 200.
    QTest::newRow("first tick") << 6795 << 1 << 1540;
    QTest::newRow("last step inside") << 6795 << 53 << 6740;
    QTest::newRow("reaching past the width") << 6795 << 54 << 0;
    QTest::newRow("counting up from 0") << 6795 << 56 << 200;
    // The second round starts from 0, not 1440, so it is longer: 67 ticks give 6700, and the 68th
    // would give 6800 and resets.
    QTest::newRow("second round inside") << 6795 << 54 + 67 << 6700;
    QTest::newRow("second round reset") << 6795 << 54 + 68 << 0;
    // 52 ticks give 1440 + 5200 = 6640. Equal to the width already resets; the position stays only
    // while it is strictly below the width.
    QTest::newRow("exactly the width resets") << 6640 << 52 << 0;
    QTest::newRow("one twip more does not") << 6641 << 52 << 6640;
}

void TestAboutWindow::leftEdgeCrawlsAndStartsAgain() {
    QFETCH(int, outerWidth);
    QFETCH(int, ticks);
    QFETCH(int, left);
    TitleMotion motion;
    QCOMPARE(motion.leftTwips, 1440);
    for (int tick = 0; tick < ticks; ++tick)
        motion.stepRed(outerWidth);
    QCOMPARE(motion.leftTwips, left);
}

// Nothing after open() here runs the event loop, so no timer tick can move or recolour the title
// between these checks.
void TestAboutWindow::opensInTheDesignState() {
    AboutWindow* about = open();
    QCOMPARE(about->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(about->size(), Twips::size(6675, 4575));
    QCOMPARE(about->palette().color(QPalette::Window), QColor(255, 192, 128));
    QVERIFY(about->autoFillBackground());

    QLabel* title = label(QStringLiteral("lbl"));
    QCOMPARE(title->text(), QStringLiteral("BIODATA KU"));
    QCOMPARE(title->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(title->font().pointSizeF(), 26.25);
    QVERIFY(!title->font().bold());
    QVERIFY(!title->font().italic());
    QCOMPARE(title->geometry(), Twips::rect(1440, 240, 3615, 495));
    QCOMPARE(textColour(title), black);
    // An unfilled label lets the window's own background colour show through around its text.
    for (const QLabel* each : about->findChildren<QLabel*>())
        QVERIFY2(!each->autoFillBackground(), qPrintable(each->objectName()));
}

void TestAboutWindow::rowsShowTheAuthorDetails_data() {
    QTest::addColumn<int>("row");
    // The settings key travels as an int column and is cast back in the test. The positions in
    // captionAt are twips, converted before they are compared with pixels.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("captionAt");
    using Key = Settings::Key;
    QTest::newRow("Nama") << 1 << int(Key::AuthorName) << "Nama    :" << QPoint(720, 1320);
    QTest::newRow("Nim") << 2 << int(Key::AuthorNim) << "Nim       :" << QPoint(720, 1680);
    QTest::newRow("Kelas") << 3 << int(Key::AuthorClass) << "Kelas    :" << QPoint(720, 2160);
    QTest::newRow("Jurusan") << 4 << int(Key::AuthorMajor) << "Jurusan  :" << QPoint(720, 2640);
    QTest::newRow("Ttl") << 5 << int(Key::AuthorBirth) << "Ttl         :" << QPoint(720, 3120);
    QTest::newRow("Alamat") << 6 << int(Key::AuthorAddress) << "Alamat   :" << QPoint(720, 3600);
}

void TestAboutWindow::rowsShowTheAuthorDetails() {
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QString, caption);
    QFETCH(QPoint, captionAt);
    // The double space and the trailing space are deliberate test input: the value label must show
    // the text exactly as stored, neither trimmed nor collapsed.
    const QString detail = QStringLiteral("Isian  baris %1 ").arg(row);
    // Only this row's detail is configured: the others stay empty.
    data_->settings().setValue(static_cast<Settings::Key>(key), detail);
    open();
    const QString number = QString::number(row);
    const QList<QPair<QLabel*, QString>> expected{
        {label(QStringLiteral("caption") + number), caption},
        {label(QStringLiteral("colon") + number), QStringLiteral(":")},
        {label(QStringLiteral("value") + number), detail},
    };
    for (const auto& [shown, text] : expected) {
        // Stops the test when a name finds no label, before the pointer is used below.
        QVERIFY(shown);
        QCOMPARE(shown->text(), text);
        QCOMPARE(textColour(shown), darkBlue);
        QVERIFY(shown->font().bold());
        QCOMPARE(shown->font().family(), QStringLiteral("MS Sans Serif"));
    }
    QLabel* captionLabel = expected[0].first;
    QLabel* colon = expected[1].first;
    QLabel* value = expected[2].first;
    QCOMPARE(captionLabel->font().pointSizeF(), 12.0);
    QCOMPARE(colon->font().pointSizeF(), 13.5);
    QCOMPARE(value->font().pointSizeF(), 12.0);
    QCOMPARE(captionLabel->pos(), Twips::point(captionAt.x(), captionAt.y()));
    // The colons line up in one column right of every caption's word, the values in one column right
    // of them, and each stands on its caption's line, whatever font stands in for MS Sans Serif.
    const auto baseline = [](const QLabel* shown) { return shown->y() + QFontMetrics(shown->font()).ascent(); };
    // The part before the colon without its padding: "Nama    :" gives "Nama".
    const QString word = caption.section(QLatin1Char(':'), 0, 0).trimmed();
    for (int other = 1; other <= 6; ++other) {
        const QString n = QString::number(other);
        QCOMPARE(label(QStringLiteral("colon") + n)->x(), colon->x());
        QCOMPARE(label(QStringLiteral("value") + n)->x(), value->x());
        if (other != row)
            QVERIFY(label(QStringLiteral("value") + n)->text().isEmpty());
    }
    // 1800 and 2520 twips are lower limits, not exact places: a wider font may push the columns
    // further right, as long as they still clear the text before them.
    QVERIFY(colon->x() >= Twips::toPixelsX(1800));
    QVERIFY(colon->x() > captionLabel->x() + QFontMetrics(captionLabel->font()).horizontalAdvance(word));
    QVERIFY(value->x() >= Twips::toPixelsX(2520));
    QVERIFY(value->x() > colon->x() + QFontMetrics(colon->font()).horizontalAdvance(QLatin1Char(':')));
    QCOMPARE(baseline(colon), baseline(captionLabel));
    QCOMPARE(baseline(value), baseline(captionLabel));
    // Only one colon shows on the row: the caption draws its word, its colon is the column's.
    const QImage drawn = captionLabel->grab().toImage();
    // The width of everything before the colon, padding included, is where the caption's own colon
    // would begin. From there to the right edge no pixel may have the text colour.
    const int colonStart = QFontMetrics(captionLabel->font()).horizontalAdvance(caption.left(caption.indexOf(':')));
    for (int x = colonStart; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y)
            QVERIFY2(drawn.pixelColor(x, y) != darkBlue, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    }
}

void TestAboutWindow::eachKindOfTickSetsItsColour() {
    AboutWindow* about = open();
    QLabel* title = label(QStringLiteral("lbl"));
    // A yellow tick changes the colour only; the position moves in stepRed() alone.
    about->turnYellow();
    QCOMPARE(textColour(title), yellow);
    QCOMPARE(about->titleMotion().leftTwips, 1440);
    QCOMPARE(title->x(), Twips::toPixelsX(1440));
    about->stepRed();
    QCOMPARE(textColour(title), red);
    QCOMPARE(about->titleMotion().leftTwips, 1540);
    QCOMPARE(title->pos(), Twips::point(1540, 240));
    // Timer2 fires twice as often as Timer1, so yellow ticks can follow each other. A repeated one
    // must leave colour and position as they are.
    about->turnYellow();
    about->turnYellow();
    QCOMPARE(textColour(title), yellow);
    QCOMPARE(about->titleMotion().leftTwips, 1540);
}

void TestAboutWindow::widthIsReadAtEachTick() {
    AboutWindow* about = open();
    // The limit the title runs against is the outer width, which may exceed the client width by
    // the window frame but is never smaller.
    QVERIFY(about->outerWidthTwips() >= Twips::fromPixelsX(about->width()));
    // Up to 6640, the last position inside the design width.
    for (int tick = 0; tick < 52; ++tick)
        about->stepRed();
    QCOMPARE(about->titleMotion().leftTwips, 6640);
    // Widened, the title travels further.
    about->resize(Twips::size(9000, 4575));
    // The next position, 6740, lies past the design width of 6675 but well inside 9000, so the
    // step goes on instead of resetting.
    about->stepRed();
    QCOMPARE(about->titleMotion().leftTwips, 6740);
    // Narrowed below its left edge, it starts again at the next tick.
    about->resize(Twips::size(4000, 4575));
    QCOMPARE(about->titleMotion().leftTwips, 6740);
    // Resizing alone leaves the title at 6740; the new width counts only when the next step
    // compares 6840 with it.
    about->stepRed();
    QCOMPARE(about->titleMotion().leftTwips, 0);
    QCOMPARE(label(QStringLiteral("lbl"))->x(), 0);
}

void TestAboutWindow::timersRunWhileOpenAndEachOpeningStartsAfresh() {
    AboutWindow* about = open();
    // QPointer turns null when its timer is deleted. That allows the check further down that
    // closing destroyed the window along with its child timers.
    QPointer<QTimer> timer1 = about->findChild<QTimer*>(QStringLiteral("Timer1"));
    QPointer<QTimer> timer2 = about->findChild<QTimer*>(QStringLiteral("Timer2"));
    QVERIFY(timer1 && timer2);
    QCOMPARE(timer1->interval(), 100);
    QCOMPARE(timer2->interval(), 50);
    QVERIFY(timer1->isActive());
    QVERIFY(timer2->isActive());
    // The timers really drive the title.
    QTRY_VERIFY(about->titleMotion().leftTwips > 1440);
    // Leaves the title red and away from 1440 just before closing, so any state carried into the
    // next opening would show.
    about->stepRed();
    about->close();
    // The timers must stop on close() itself. The window is still alive here, since its deferred
    // deletion is sent only afterwards.
    QVERIFY(!timer1->isActive());
    QVERIFY(!timer2->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!timer1);

    AboutWindow* again = open();
    QCOMPARE(again->titleMotion().leftTwips, 1440);
    QCOMPARE(textColour(label(QStringLiteral("lbl"))), black);
}

void TestAboutWindow::theRunningTitleIsPaintedRedAndYellow() {
    AboutWindow* about = open();
    // Installed after opening, so only paints from here on are counted.
    PaintedColours painted(label(QStringLiteral("lbl")));
    // Ten Timer1 ticks a second, each red until the Timer2 tick after it: red must reach the screen
    // on most of them, not be painted over by a Timer2 tick in the same pass.
    QTRY_VERIFY_WITH_TIMEOUT(about->titleMotion().leftTwips >= 1440 + 12 * 100, 10000);
    QVERIFY2(painted.count(red) >= 6, qPrintable(QStringLiteral("red %1, yellow %2, steps %3")
                                                     .arg(painted.count(red))
                                                     .arg(painted.count(yellow))
                                                     .arg((about->titleMotion().leftTwips - 1440) / 100)));
    QVERIFY(painted.count(yellow) >= 6);
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
