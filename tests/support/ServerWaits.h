#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// The clerk's side of a wait for the server ("Mohon tunggu"), for tests that act while the program
// waits: the code under test waits in an event loop of its own, so what the test does meanwhile runs
// from a timer.
namespace ServerWaits {

// The "Mohon tunggu" dialog while it shows, else nullptr.
inline QProgressDialog* dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmtunggu") && widget->isVisible())
            return qobject_cast<QProgressDialog*>(widget);
    }
    return nullptr;
}

// Runs `step` every 20 ms from the event loop, while the program waits, until it returns true or
// the returned timer goes (at the end of the test step, whatever happened).
inline std::unique_ptr<QTimer> meanwhile(const std::function<bool()>& step) {
    auto timer = std::make_unique<QTimer>();
    QTimer* running = timer.get();
    QObject::connect(running, &QTimer::timeout, running, [running, step] {
        if (step())
            running->stop();
    });
    running->start(20);
    return timer;
}

// Presses Batal in the dialog with the mouse.
inline void pressBatal(QProgressDialog* shown) {
    QTest::mouseClick(shown->findChild<QPushButton*>(), Qt::LeftButton);
}

} // namespace ServerWaits
