#include "Application.h"

#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QCoreApplication>

Application::Application(WindowContext context) : context_(context) {}

void Application::start() {
    registerWindows(context_, *this);
    context_.windows.open(QStringLiteral("frmutama"));
}

void Application::quit() {
    if (quitting_)
        return;
    quitting_ = true;
    context_.windows.closeAll();
    QCoreApplication::quit();
}
