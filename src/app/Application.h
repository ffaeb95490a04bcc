#pragma once

#include "WindowContext.h"

#include <QIcon>
#include <QObject>

class MessageService;
class Settings;
class WindowRegistry;

// Start-up and the end of the program. At start only the first window is shown; no database access
// happens until a window that owns a record source opens.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(WindowContext context);

    // Registers every window and shows the first one: the login window when credentials are
    // configured, else the main menu.
    void start();
    // Either KELUAR: every window closes at once, without a question, and the program stops.
    void quit();

    WindowContext& context() { return context_; }
    // The program's icon in all its sizes.
    static QIcon icon();

private:
    WindowContext context_;
    bool quitting_ = false;
};
