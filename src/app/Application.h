#pragma once

#include "ResponsiveWait.h"
#include "WindowContext.h"

#include <QObject>

class DailyBackup;
class GuideKey;
class MessageService;
class QWidget;
class Settings;
class WindowRegistry;

// Start-up and the end of the program. At start only the first window is shown; once it is painted,
// the day's copy of DIKLAT.mdb is made on a thread of its own (DailyBackup). No record is read until a
// window that owns a record source opens. While it runs, the window thread waits for a server without
// freezing (ResponsiveWait).
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(WindowContext context);
    ~Application() override;

    // Registers every window and shows the first one: the login window when credentials are
    // configured, else the main menu.
    void start();
    // Either KELUAR: every window closes at once, without a question, and the program stops.
    void quit();

    WindowContext& context() { return context_; }

    // The day's copy, while it is being made; nullptr before start() and for a database on a server.
    DailyBackup* dailyBackup() const { return dailyBackup_; }

private:
    void startDailyBackup(QWidget* firstWindow);

    WindowContext context_;
    ResponsiveWait serverWait_;
    DailyBackup* dailyBackup_ = nullptr;
    // F1 in any window opens the clerk's guide, frmpanduan.
    GuideKey* guideKey_ = nullptr;
    bool quitting_ = false;
};
