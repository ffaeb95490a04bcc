// The program as src/app/main.cpp starts it, ended as soon as the main menu is on the screen and
// painted; for bench_launch.
#include "Application.h"
#include "DataSession.h"
#include "DiklatWindow.h"
#include "LoadedLibraries.h"
#include "Localisation.h"
#include "MessageService.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <unistd.h>

// The check runs from inside exec(), because the window system can expose the window only while
// events are being processed. The process ends in the timer's handler, not by returning from main.
int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    // Organisation and application name match the DIKLAT/diklat.ini that bench_launch writes under
    // XDG_CONFIG_HOME.
    QApplication::setOrganizationName(QStringLiteral("DIKLAT"));
    QApplication::setApplicationName(QStringLiteral("diklat"));
    QApplication::setDesktopFileName(QStringLiteral("id.co.brantel.diklat"));
    QApplication::setQuitOnLastWindowClosed(true);
    Localisation::install(qapp);

    Settings settings;
    DataSession data(settings);
    QtMessageService messages(settings.applicationTitle());
    WindowRegistry windows;
    Application application({settings, data, messages, windows});
    application.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&windows] {
        DiklatWindow* menu = windows.find(QStringLiteral("frmutama"));
        if (menu && menu->windowHandle() && menu->windowHandle()->isExposed()) {
            menu->repaint();
            printLoadedLibraries();
            // Ends without destructors or stdio flushing, so no teardown enters the time
            // bench_launch takes; printLoadedLibraries has already flushed its line.
            _exit(0);
        }
    });
    poll.start(0);
    return QApplication::exec();
}
