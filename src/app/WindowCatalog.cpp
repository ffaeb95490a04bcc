#include "WindowCatalog.h"

#include "Application.h"
#include "MainMenu.h"
#include "WindowRegistry.h"

void registerWindows(WindowContext context, Application& application) {
    WindowRegistry& windows = context.windows;

    windows.add(QStringLiteral("frmutama"), [context, &application] {
        auto* menu = new MainMenu(context);
        QObject::connect(menu, &MainMenu::exitRequested, &application, &Application::quit);
        return menu;
    });
}
