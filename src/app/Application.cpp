#include "Application.h"

#include "ClerkGuide.h"
#include "Credentials.h"
#include "DailyBackup.h"
#include "DataError.h"
#include "DataSource.h"
#include "MessageService.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "WindowCatalog.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

Application::Application(WindowContext context) : context_(context) {
    AnswerWait::install(&serverWait_);
}

Application::~Application() {
    AnswerWait::install(nullptr);
}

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
    // No window or dialog leaves a small screen, Qt's own included.
    ScreenFit::install(this);
    registerWindows(context_, *this);
    if (!guideKey_) {
        guideKey_ = new GuideKey(
            [this] { context_.windows.openOrReport(QStringLiteral("frmpanduan"), context_.messages); }, this);
    }
    // With login credentials configured the main menu opens only through the login window's OK.
    const bool login = Credentials::configured(context_.settings);
    context_.windows.open(login ? QStringLiteral("frmpassword") : QStringLiteral("frmutama"));
    startDailyBackup();
}

void Application::startDailyBackup() {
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
    // Once the first window is on the screen.
    QMetaObject::invokeMethod(dailyBackup_, "start", Qt::QueuedConnection);
}

void Application::quit() {
    if (quitting_)
        return;
    quitting_ = true;
    context_.windows.closeAll();
    QApplication::quit();
}
