#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>

// The clerk's hands on the program's real windows, for the tests that go through them: a button
// clicked with the mouse, a box typed over, what a box shows.
namespace ClerkInput {

// Presses the button of a shown window with the mouse; fails the test when either is not there.
inline void click(QWidget* window, const QString& windowName, const QString& button) {
    QVERIFY2(window && window->isVisible(), qPrintable(windowName));
    auto* pressed = window->findChild<QAbstractButton*>(button);
    QVERIFY2(pressed, qPrintable(windowName + QLatin1Char('.') + button));
    QTest::mouseClick(pressed, Qt::LeftButton);
}

// Makes the window the active one, as a click on it does; false when the platform did not.
inline bool activate(QWidget* window) {
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Puts the focus in a box with its text selected, as the clerk does before typing over it, and
// returns the widget that takes the keys (a combo box's line edit).
inline QWidget* focusToTypeOver(QWidget* box) {
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    return QApplication::focusWidget() ? QApplication::focusWidget() : box;
}

// What a line edit or combo box of the window shows.
inline QString text(const QWidget* window, const QString& box) {
    if (!window)
        return QStringLiteral("<no window>");
    if (auto* line = window->findChild<QLineEdit*>(box))
        return line->text();
    if (auto* combo = window->findChild<QComboBox*>(box))
        return combo->currentText();
    return QStringLiteral("<no box>");
}

} // namespace ClerkInput
