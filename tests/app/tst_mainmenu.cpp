#include "Application.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "MainMenu.h"
#include "ScriptedMessageService.h"
#include "StubBrowseWindow.h"
#include "TestDataFolder.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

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

private:
    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<DataSession> session_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
    MainMenu* menu() const { return qobject_cast<MainMenu*>(windows_->find(QStringLiteral("frmutama"))); }
};

void TestMainMenu::init() {
    data_ = std::make_unique<TestDataFolder>(false);
    session_ = std::make_unique<DataSession>(data_->settings());
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
}

void TestMainMenu::cleanup() {
    windows_->closeAll();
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
    for (QWidget* widget : topLevels)
        QVERIFY2(widget == menu() || !widget->isVisible() || widget->inherits("QMenu"),
                 qPrintable(widget->objectName()));
    auto* picture = menu()->findChild<QLabel*>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().size(), QSize(186, 189));
    QCOMPARE(picture->size(), Twips::size(3135, 2895));
    auto* label = menu()->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label->text(), QStringLiteral("PT BRANTEL (PERSERO)"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pointSize(), 12);
    // The caption is wider than the picture it lies across, and still shown whole.
    QVERIFY(label->visibleRegion().boundingRect().width() >= label->fontMetrics().horizontalAdvance(label->text()));
    const QRect captionArea(label->mapToGlobal(QPoint()), label->size());
    const QRect pictureArea(picture->mapToGlobal(QPoint()), picture->size());
    QVERIFY(captionArea.intersects(pictureArea));
    QCOMPARE(captionArea.bottom(), pictureArea.bottom());
    // No database is touched at start: this data folder has no DIKLAT.mdb and nothing complained.
    QVERIFY(messages_->messages.isEmpty());
}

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
    QPointer<DiklatWindow> other = windows_->open(QStringLiteral("frmcontoh"));
    QPointer<MainMenu> main = menu();
    if (how == QLatin1String("shortcut")) {
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
    } else {
        main->item(how)->trigger();
    }
    QVERIFY(!other->isVisible());
    QVERIFY(!main->isVisible());
    QVERIFY(messages_->messages.isEmpty());
}

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
