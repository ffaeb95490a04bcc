#include "Application.h"

#include "Credentials.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QCoreApplication>

Application::Application(WindowContext context) : context_(context) {}

void Application::start() {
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
    QCoreApplication::quit();
}
