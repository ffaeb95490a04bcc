/*
 * Checks how WindowRegistry makes, finds and closes windows from the factories registered under
 * their names, and how those windows share tables through DataSession. Counters raised inside the
 * factories show whether a window was really built or an existing one reused. The table tests work
 * on a TestDataFolder, whose settings the session takes, and follow one shared record source
 * through the opening and closing of its window. A last test ties twips to the screen's
 * resolution.
 */
#include "DataError.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "RecordSource.h"
#include "Schema.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

class TestWindowRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOneWindowCentredAndBringsItForward();
    void aSharedTableNeedsNoWindowAndIsReadAfreshAfterItsWindowCloses();
    void failureToLoadLeavesNoWindow();
    void closeAllClosesEveryWindow();
    void twipsFollowTheScreen();
};

void TestWindowRegistry::opensOneWindowCentredAndBringsItForward() {
    WindowRegistry registry;
    int made = 0;
    registry.add(QStringLiteral("frmutama"), [&made] {
        ++made;
        return new DiklatWindow(QStringLiteral("frmutama"), QStringLiteral("MENU UTAMA"), 8310, 7845);
    });
    DiklatWindow* first = registry.open(QStringLiteral("frmutama"));
    QVERIFY(first->isVisible());
    // At 96 dpi a pixel is 15 twips, so 8310 by 7845 twips come to 554 by 523 pixels.
    QCOMPARE(first->size(), Twips::size(8310, 7845));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(qAbs(first->frameGeometry().center().x() - screen.center().x()) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(first->frameGeometry().center().x()).arg(screen.center().x())));
    // Moved off centre so that the second open() can prove it neither builds another window nor
    // centres this one again.
    first->move(10, 10);
    QCOMPARE(registry.open(QStringLiteral("frmutama")), first);
    QCOMPARE(made, 1);
    QCOMPARE(first->pos(), QPoint(10, 10));
    // A name without a factory yields null, not an exception.
    QVERIFY(!registry.open(QStringLiteral("frmtidakada")));
    registry.closeAll();
}

void TestWindowRegistry::aSharedTableNeedsNoWindowAndIsReadAfreshAfterItsWindowCloses() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}, {"U2", "Dua"}});
    DataSession session(data.settings());
    WindowRegistry registry;
    int made = 0;
    registry.add(QStringLiteral("frmunit"), [&session, &made] {
        auto* window = new StubBrowseWindow(QStringLiteral("frmunit"), session, SharedSource::Units);
        ++made;
        return window;
    });

    // A dialog's need opens the table, and no window.
    RecordSource& source = session.shared(SharedSource::Units);
    QVERIFY(!registry.find(QStringLiteral("frmunit")));
    QCOMPARE(source.currentRow(), 0);
    // Rows count from 0, so the last of the two records is row 1, which the window must show when
    // it opens.
    source.moveLast();
    // Opening the window later shows the table as it stands, on the same current record.
    DiklatWindow* window = registry.open(QStringLiteral("frmunit"));
    QVERIFY(window->isVisible());
    RecordSource& view = static_cast<StubBrowseWindow*>(window)->recordSource();
    // Peers share one current record: a move through either shows in the other, as the next lines
    // check in the window-to-session direction.
    QVERIFY(view.isPeerOf(source));
    QCOMPARE(view.currentRow(), 1);
    view.moveFirst();
    QCOMPARE(source.currentRow(), 0);
    QCOMPARE(&session.shared(SharedSource::Units), &source);
    QCOMPARE(made, 1);

    window->close();
    QVERIFY(!registry.find(QStringLiteral("frmunit")));
    // Closing the window also drops the session's shared source, so neither `source` nor `view` is
    // used from here on.
    QVERIFY(!session.findShared(SharedSource::Units));
    // Added while the table is not open; the count of 3 below proves that the next shared() reads
    // the data again.
    data.insert(QStringLiteral("Tunit"), {{"U3", "Tiga"}});
    RecordSource& fresh = session.shared(SharedSource::Units);
    QCOMPARE(fresh.currentRow(), 0);
    QCOMPARE(fresh.recordCount(), 3);
    QCOMPARE(made, 1);
    registry.closeAll();
}

void TestWindowRegistry::failureToLoadLeavesNoWindow() {
    TestDataFolder data(false);
    DataSession session(data.settings());
    WindowRegistry registry;
    int made = 0;
    registry.add(QStringLiteral("frmunit"), [&session, &made] {
        auto* window = new StubBrowseWindow(QStringLiteral("frmunit"), session, SharedSource::Units);
        ++made;
        return window;
    });
    QVERIFY_THROWS_EXCEPTION(DataError, registry.open(QStringLiteral("frmunit")));
    QVERIFY(!registry.find(QStringLiteral("frmunit")));
    QVERIFY(!session.findShared(SharedSource::Units));
    // The counter is raised only after the window's constructor returns, so 0 shows that the
    // exception came out of the construction itself.
    QCOMPARE(made, 0);
}

void TestWindowRegistry::closeAllClosesEveryWindow() {
    WindowRegistry registry;
    for (const char* name : {"a", "b"}) {
        registry.add(QString::fromLatin1(name),
                     [name] { return new DiklatWindow(QString::fromLatin1(name), QString(), 1000, 1000); });
    }
    QPointer<DiklatWindow> a = registry.open(QStringLiteral("a"));
    // Obtained with load() rather than open(); closeAll() has to take such a window down too.
    QPointer<DiklatWindow> b = registry.load(QStringLiteral("b"));
    registry.closeAll();
    QVERIFY(!a->isVisible());
    QVERIFY(!registry.find(QStringLiteral("a")) && !registry.find(QStringLiteral("b")));
    // Closed windows are deleted through a deferred delete, which is why `a` could still be asked
    // for its visibility above. No event loop runs here, so the deletion is forced before the
    // QPointers are expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(a.isNull() && b.isNull());
}

void TestWindowRegistry::twipsFollowTheScreen() {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    // An inch has 1440 twips, so that many must equal the logical dpi; two inches must survive the
    // trip to pixels and back, at 96 dpi 2880 to 192 to 2880.
    QCOMPARE(Twips::toPixelsX(1440), qRound(dpi));
    QCOMPARE(Twips::fromPixelsX(Twips::toPixelsX(2880)), 2880);
}

QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
