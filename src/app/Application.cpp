#include "Application.h"

#include "Credentials.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

Application::Application(WindowContext context) : context_(context) {}

QIcon Application::icon() {
    // The pictures are compiled into this library; naming them here keeps the linker from dropping them.
    Q_INIT_RESOURCE(resources);
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& file : sizes.entryList({QStringLiteral("*.png")}))
        icon.addFile(sizes.filePath(file));
    return icon;
}

void Application::start() {
    // Every window shows the program's icon, in its title bar and when switching windows.
    QApplication::setWindowIcon(icon());
    registerWindows(context_, *this);
    // With login credentials configured the main menu opens only through the login window's OK.
    const bool login = Credentials::configured(context_.settings);
    context_.windows.open(login ? QStringLiteral("frmpassword") : QStringLiteral("frmutama"));
}

void Application::quit() {
    if (quitting_)
        return;
    quitting_ = true;
    context_.windows.closeAll();
    QApplication::quit();
}
