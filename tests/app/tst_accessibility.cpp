// Every control a clerk can reach with the keyboard has a name that a screen reader can say, in
// Indonesian, and Escape in an entry dialog, a print window or the about window does what that
// window's TUTUP or CANCEL does.

#include "Application.h"
#include "DiklatWindow.h"
#include "ReportLayouts.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTest>

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void thePreviewsControlsHaveNamesAndTips();
    void escapeDoesWhatTutupOrCancelDoes_data();
    void escapeDoesWhatTutupOrCancelDoes();

private:
    void start();
    static QStringList unnamedControls(QWidget* window);

    std::unique_ptr<TestDataFolder> data_;
    std::unique_ptr<ScriptedMessageService> messages_;
    std::unique_ptr<WindowRegistry> windows_;
    std::unique_ptr<Application> app_;
};

void TestAccessibility::start() {
    data_ = std::make_unique<TestDataFolder>();
    ReportLayouts::install(data_->folder());
    data_->insert(QStringLiteral("Tdnp"), {{"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01",
                                            "Jl. Mawar 1", "022-1", "S1", "Keuangan", "Akuntansi"}});
    messages_ = std::make_unique<ScriptedMessageService>();
    windows_ = std::make_unique<WindowRegistry>();
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *messages_, *windows_});
    app_->start();
}

void TestAccessibility::cleanup() {
    if (windows_)
        windows_->closeAll();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau"))
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
    windows_.reset();
}

QStringList TestAccessibility::unnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window))
            continue;
        // The line edit inside an editable combo box or a date picker is named with its owner.
        if (qobject_cast<QComboBox*>(control->parentWidget()) || control->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(control->objectName(), control->metaObject()->className());
    }
    return unnamed;
}

void TestAccessibility::everyControlHasAName_data() {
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

void TestAccessibility::everyControlHasAName() {
    QFETCH(QString, name);
    start();
    DiklatWindow* window = windows_->open(name);
    QVERIFY(window);
    const QStringList unnamed = unnamedControls(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
}

void TestAccessibility::thePreviewsControlsHaveNamesAndTips() {
    start();
    DiklatWindow* print = windows_->open(QStringLiteral("frmcetbdp"));
    print->findChild<QRadioButton*>(QStringLiteral("opprev"))->click();
    print->findChild<QAbstractButton*>(QStringLiteral("cmdcetak"))->click();
    QWidget* preview = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau") && widget->isVisible())
            preview = widget;
    }
    QVERIFY(preview);
    const QStringList unnamed = unnamedControls(preview);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
    const QList<std::pair<const char*, QString>> pageButtons{{"cmdawal", QStringLiteral("Halaman pertama")},
                                                             {"cmdmundur", QStringLiteral("Halaman sebelumnya")},
                                                             {"cmdmaju", QStringLiteral("Halaman berikutnya")},
                                                             {"cmdakhir", QStringLiteral("Halaman terakhir")}};
    for (const auto& [buttonName, spoken] : pageButtons) {
        auto* button = preview->findChild<QAbstractButton*>(QString::fromLatin1(buttonName));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), spoken);
        QVERIFY2(button->toolTip().startsWith(spoken), qPrintable(button->toolTip()));
    }
}

void TestAccessibility::escapeDoesWhatTutupOrCancelDoes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("focus"); // the control Escape is pressed in; empty: where the window puts the focus
    QTest::addColumn<bool>("closes");
    const QStringList dialogs{QStringLiteral("frmbarudnp"), QStringLiteral("frmeditdnp"),  QStringLiteral("frmaddspp"),
                              QStringLiteral("frmeditspp"), QStringLiteral("frmadd"),      QStringLiteral("frmedit"),
                              QStringLiteral("frmaddunit"), QStringLiteral("frmeditunit"), QStringLiteral("frmcetak"),
                              QStringLiteral("frmcetbdp"),  QStringLiteral("frmabot")};
    for (const QString& name : dialogs)
        QTest::newRow(qPrintable(name)) << name << QString() << true;
    QTest::newRow("frmbarudnp, in the unit box") << "frmbarudnp"
                                                 << "cbunit" << true;
    QTest::newRow("frmbarudnp, in a date picker") << "frmbarudnp"
                                                  << "dt1" << true;
    QTest::newRow("frmcetak, in the copies box") << "frmcetak"
                                                 << "txtcopy" << true;
    // Closing these ends the program; Escape must not do that.
    QTest::newRow("main menu stays") << "frmutama" << QString() << false;
    QTest::newRow("login window stays") << "frmpassword" << QString() << false;
}

void TestAccessibility::escapeDoesWhatTutupOrCancelDoes() {
    QFETCH(QString, name);
    QFETCH(QString, focus);
    QFETCH(bool, closes);
    start();
    DiklatWindow* window = windows_->open(name);
    QVERIFY(window);
    QApplication::setActiveWindow(window);
    QWidget* target = focus.isEmpty() ? window->focusWidget() : window->findChild<QWidget*>(focus);
    if (!target)
        target = window;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(!window->isVisible(), closes);
    QCOMPARE(messages_->messages.size(), 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
