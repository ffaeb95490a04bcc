#include "Application.h"
#include "Localisation.h"
#include "MessageService.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("DIKLAT"));
    QApplication::setApplicationName(QStringLiteral("diklat"));
    // Hidden windows that only lend their record source keep nothing alive.
    QApplication::setQuitOnLastWindowClosed(true);
    Localisation::install(qapp);

    Settings settings;
    QtMessageService messages(settings.applicationTitle());
    WindowRegistry windows;
    Application application({settings, messages, windows});
    application.start();
    return QApplication::exec();
}
