// Every control a clerk can reach with the keyboard has a name that a screen reader can say, in
// Indonesian, and Escape in an entry dialog, a print window or the about window does what that
// window's TUTUP or CANCEL does.

#include "DiklatWindow.h"
#include "WholeProgram.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTest>

// Opens windows of a freshly started program by name and checks them as a keyboard or screen
// reader user meets them. The _data functions supply window names, and the test of the same name
// runs once for each row. A test that needs the program builds it into program_, opens its window
// there and collects faults through unnamedControls() or presses Escape. cleanup() then destroys
// that program, so no state passes from one row to the next.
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
    static QStringList unnamedControls(QWidget* window);

    std::unique_ptr<WholeProgram> program_;
};

void TestAccessibility::cleanup() {
    // QtTest calls cleanup() after each data row, also when a failed check has returned early, so
    // windows left open by a failure are gone before the next program starts.
    program_.reset();
}

// Returns one "objectName (class)" entry for each control without a name instead of stopping at
// the first, so a failing test lists the window's whole remainder in one message.
QStringList TestAccessibility::unnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Qt::TabFocus is one bit that StrongFocus and WheelFocus contain too, hence the mask
        // rather than a comparison. isVisibleTo(window) leaves out controls hidden inside the
        // window but does not need the window itself to be on the screen.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window))
            continue;
        // The line edit inside an editable combo box or a date picker is named with its owner.
        if (qobject_cast<QComboBox*>(control->parentWidget()) || control->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        // Asks for the name as a screen reader would get it, which for a button may come from its
        // caption when no accessible name is set. A control without an interface, or with a name
        // of blanks, counts as unnamed.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(control->objectName(), control->metaObject()->className());
    }
    return unnamed;
}

void TestAccessibility::everyControlHasAName_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : WholeProgram::windowNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestAccessibility::everyControlHasAName() {
    QFETCH(QString, name);
    program_ = std::make_unique<WholeProgram>();
    DiklatWindow* window = program_->windows().open(name);
    QVERIFY(window);
    const QStringList unnamed = unnamedControls(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
}

void TestAccessibility::thePreviewsControlsHaveNamesAndTips() {
    program_ = std::make_unique<WholeProgram>();
    QWidget* preview = program_->openPreview();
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
        // Compares the property itself, so a name that merely falls back to the caption does not
        // pass. The tip need only begin with the spoken words and may go on after them.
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
    // An empty focus leaves the key press to the control the window itself focused on opening. The
    // rows below repeat two of these windows from inside boxes that handle some keys themselves.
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
    program_ = std::make_unique<WholeProgram>();
    DiklatWindow* window = program_->windows().open(name);
    QVERIFY(window);
    // Keyboard focus is given only within the active window, so this must come before setFocus().
    QApplication::setActiveWindow(window);
    QWidget* target = focus.isEmpty() ? window->focusWidget() : window->findChild<QWidget*>(focus);
    if (!target)
        target = window;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // The window is read again after the key press, and hidden counts as closed. For frmutama and
    // frmpassword closes is false, so there the window must still be visible.
    QCOMPARE(!window->isVisible(), closes);
    QCOMPARE(program_->messages().messages.size(), 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
