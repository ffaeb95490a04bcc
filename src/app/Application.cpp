#include "Application.h"

#include "ClerkGuide.h"
#include "Credentials.h"
#include "DailyBackup.h"
#include "DataError.h"
#include "DataSource.h"
#include "DiklatWindow.h"
#include "MessageService.h"
#include "ProgramIcon.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace {
// Makes a call once a window has been painted for the first time, so that work started then (on a
// thread of its own) does not hold up the program's first picture; at the latest after a while,
// since a window started minimised is not painted.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> call) : QObject(window), call_(std::move(call)) {
        for (QTimer* timer : {&soon_, &latest_}) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, &AfterFirstPaint::callOnce);
        }
        window->installEventFilter(this);
        latest_.start(latestMs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The picture is put on the screen right after the paint, before the next turn of the event loop.
        if (event->type() == QEvent::Paint && watched == parent())
            soon_.start(0);
        return false;
    }

private:
    static constexpr int latestMs = 1000;

    void callOnce() {
        if (!call_)
            return;
        std::exchange(call_, nullptr)();
        deleteLater();
    }

    std::function<void()> call_;
    QTimer soon_;
    QTimer latest_;
};
} // namespace

Application::Application(WindowContext context) : context_(context) {
    AnswerWait::install(&serverWait_);
}

Application::~Application() {
    AnswerWait::install(nullptr);
}

void Application::start() {
    // Every window shows the program's icon, in its title bar and when switching windows.
    QApplication::setWindowIcon(ProgramIcon::make());
    // No window or dialog leaves a small screen, Qt's own included.
    ScreenFit::install(this);
    registerWindows(context_, *this);
    if (!guideKey_) {
        guideKey_ = new GuideKey(
            [this] { context_.windows.openOrReport(QStringLiteral("frmpanduan"), context_.messages); }, this);
    }
    // With login credentials configured the main menu opens only through the login window's OK.
    const bool login = Credentials::configured(context_.settings);
    QWidget* first = context_.windows.open(login ? QStringLiteral("frmpassword") : QStringLiteral("frmutama"));
    startDailyBackup(first);
}

void Application::startDailyBackup(QWidget* firstWindow) {
    DataSource source;
    try {
        source = DataSource::fromSettings(context_.settings);
    } catch (const DataError&) {
        return; // the first window that needs the data tells what is wrong with the setting
    }
    // A server keeps its own back-ups (pg_dump); the program copies only its own file.
    if (!source.traits().holdsAFile)
        return;
    dailyBackup_ = new DailyBackup(source.location, context_.settings.dailyBackupsKept(), this);
    connect(dailyBackup_, &DailyBackup::finished, this, [this](const QString& failure) {
        if (!failure.isEmpty() && !quitting_)
            context_.messages.inform(failure, MessageIcon::Warning);
    });
    // Once the first window is on the screen: starting the copy's thread before took a tenth of the
    // time until then.
    if (firstWindow)
        new AfterFirstPaint(firstWindow, [backup = QPointer<DailyBackup>(dailyBackup_)] {
            if (backup)
                backup->start();
        });
    else
        QMetaObject::invokeMethod(dailyBackup_, "start", Qt::QueuedConnection);
}

void Application::quit() {
    if (quitting_)
        return;
    quitting_ = true;
    context_.windows.closeAll();
    QApplication::quit();
}
