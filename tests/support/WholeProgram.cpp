/*
 * Builds the program's objects on a temporary data folder, starts it without an event loop, and
 * drives it through its own windows. Since no loop runs, deletions that closing a window leaves
 * pending are carried out by hand.
 */
#include "WholeProgram.h"

#include "DiklatWindow.h"
#include "ReportLayouts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>

WholeProgram::WholeProgram()
    : data_(std::make_unique<TestDataFolder>()), session_(std::make_unique<DataSession>(data_->settings())),
      messages_(std::make_unique<ScriptedMessageService>()), windows_(std::make_unique<WindowRegistry>()) {
    // Layouts and participant are in place before the application starts.
    ReportLayouts::install(data_->folder());
    data_->insert(QStringLiteral("Tdnp"), {{"10001", "P0001", "Ani", "Bandung", "1980-02-03", "2004-09-01",
                                            "Jl. Mawar 1", "022-1", "S1", "Keuangan", "Akuntansi"}});
    app_ = std::make_unique<Application>(WindowContext{data_->settings(), *session_, *messages_, *windows_});
    app_->start();
}

// Runs while the session, messages and registry still exist, since members are destroyed only
// after this body. Previews are looked for among the top-level widgets, by object name.
WholeProgram::~WholeProgram() {
    windows_->closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau"))
            widget->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Starts a second, separate program without a database, just to ask its registry for the names.
QStringList WholeProgram::windowNames() {
    WindowRegistry registry;
    ScriptedMessageService messages;
    TestDataFolder data(false);
    DataSession session(data.settings());
    Application application({data.settings(), session, messages, registry});
    application.start();
    QStringList names = registry.names();
    registry.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    names.sort();
    return names;
}

// Returns null when no visible preview has come up by the time the click on cmdcetak returns.
QWidget* WholeProgram::openPreview() {
    DiklatWindow* print = windows_->open(QStringLiteral("frmcetbdp"));
    print->findChild<QRadioButton*>(QStringLiteral("opprev"))->click();
    print->findChild<QAbstractButton*>(QStringLiteral("cmdcetak"))->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmpratinjau") && widget->isVisible())
            return widget;
    }
    return nullptr;
}
