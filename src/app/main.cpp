#include "Application.h"
#include "DataSession.h"
#include "Localisation.h"
#include "MessageService.h"
#include "Platform.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // A file size limit (ulimit -f) then fails a save or an export as a full disk does, with a message.
    Platform::treatFileSizeLimitAsFullDisk();
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("DIKLAT"));
    QApplication::setApplicationName(QStringLiteral("diklat"));
    // Ties the windows to the menu entry id.co.brantel.diklat.desktop (its name and icon).
    QApplication::setDesktopFileName(QStringLiteral("id.co.brantel.diklat"));
    // Hidden windows that only lend their record source keep nothing alive.
    QApplication::setQuitOnLastWindowClosed(true);
    Localisation::install(qapp);

    Settings settings;
    DataSession data(settings);
    QtMessageService messages(settings.applicationTitle());
    WindowRegistry windows;
    Application application({settings, data, messages, windows});
    application.start();
    return QApplication::exec();
}
