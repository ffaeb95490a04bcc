#include "DataError.h"
#include "DiklatWindow.h"
#include "RecordSource.h"
#include "Schema.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {
// A window that owns a record source, as the browse windows do.
class OwnerWindow : public DiklatWindow, public RecordSourceOwner {
public:
    OwnerWindow(const QString& path, int* made)
        : DiklatWindow(QStringLiteral("frmunit"), QStringLiteral("UNIT"), 6930, 4365),
          source_(path, Schema::tunit(), 200, this) {
        ++*made;
    }
    RecordSource& recordSource() override { return source_; }

private:
    RecordSource source_;
};
} // namespace

class TestWindowRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOneWindowCentredAndBringsItForward();
    void loadsHiddenForItsRecordSourceAndAfreshAfterClosing();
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
    QCOMPARE(first->size(), Twips::size(8310, 7845));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(qAbs(first->frameGeometry().center().x() - screen.center().x()) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(first->frameGeometry().center().x()).arg(screen.center().x())));
    first->move(10, 10);
    QCOMPARE(registry.open(QStringLiteral("frmutama")), first);
    QCOMPARE(made, 1);
    QCOMPARE(first->pos(), QPoint(10, 10));
    QVERIFY(!registry.open(QStringLiteral("frmtidakada")));
    registry.closeAll();
}

void TestWindowRegistry::loadsHiddenForItsRecordSourceAndAfreshAfterClosing() {
    TestDataFolder data;
    data.insert(QStringLiteral("Tunit"), {{"U1", "Satu"}, {"U2", "Dua"}});
    WindowRegistry registry;
    int made = 0;
    const QString path = data.databasePath();
    registry.add(QStringLiteral("frmunit"), [path, &made] { return new OwnerWindow(path, &made); });

    RecordSource& source = registry.recordSourceOf(QStringLiteral("frmunit"));
    QVERIFY(!registry.find(QStringLiteral("frmunit"))->isVisible());
    QCOMPARE(source.currentRow(), 0);
    source.moveLast();
    // Opening it later shows it as it stands.
    DiklatWindow* window = registry.open(QStringLiteral("frmunit"));
    QVERIFY(window->isVisible());
    QCOMPARE(dynamic_cast<OwnerWindow*>(window)->recordSource().currentRow(), 1);
    QCOMPARE(made, 1);

    window->close();
    QVERIFY(!registry.find(QStringLiteral("frmunit")));
    RecordSource& fresh = registry.recordSourceOf(QStringLiteral("frmunit"));
    QCOMPARE(made, 2);
    QCOMPARE(fresh.currentRow(), 0);
    registry.closeAll();
}

void TestWindowRegistry::failureToLoadLeavesNoWindow() {
    TestDataFolder data(false);
    WindowRegistry registry;
    int made = 0;
    const QString path = data.databasePath();
    registry.add(QStringLiteral("frmunit"), [path, &made] { return new OwnerWindow(path, &made); });
    QVERIFY_THROWS_EXCEPTION(DataError, registry.open(QStringLiteral("frmunit")));
    QVERIFY(!registry.find(QStringLiteral("frmunit")));
    QCOMPARE(made, 0);
}

void TestWindowRegistry::closeAllClosesEveryWindow() {
    WindowRegistry registry;
    for (const char* name : {"a", "b"}) {
        registry.add(QString::fromLatin1(name),
                     [name] { return new DiklatWindow(QString::fromLatin1(name), QString(), 1000, 1000); });
    }
    QPointer<DiklatWindow> a = registry.open(QStringLiteral("a"));
    QPointer<DiklatWindow> b = registry.load(QStringLiteral("b"));
    registry.closeAll();
    QVERIFY(!a->isVisible());
    QVERIFY(!registry.find(QStringLiteral("a")) && !registry.find(QStringLiteral("b")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(a.isNull() && b.isNull());
}

void TestWindowRegistry::twipsFollowTheScreen() {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    QCOMPARE(Twips::toPixelsX(1440), qRound(dpi));
    QCOMPARE(Twips::fromPixelsX(Twips::toPixelsX(2880)), 2880);
}

QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
