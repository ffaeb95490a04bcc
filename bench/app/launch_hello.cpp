// A Qt hello world, the yardstick of bench_launch: a window with one label, ended as soon as it is
// on the screen and painted.
#include "LoadedLibraries.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Halo, dunia"));
    label.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&label] {
        if (label.windowHandle() && label.windowHandle()->isExposed()) {
            label.repaint();
            printLoadedLibraries();
            _exit(0);
        }
    });
    poll.start(0);
    return QApplication::exec();
}
