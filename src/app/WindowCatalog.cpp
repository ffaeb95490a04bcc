#include "WindowCatalog.h"

#include "Application.h"
#include "BandedReportComponent.h"
#include "MainMenu.h"
#include "ReportComponent.h"
#include "WindowRegistry.h"

namespace {
// The report component that windows own: the banded report engine, with report files in the data folder.
ReportComponentFactory reportComponents(WindowContext context) {
    return bandedReportComponents(context.settings, context.messages);
}
} // namespace

void registerWindows(WindowContext context, Application& application) {
    WindowRegistry& windows = context.windows;
    const ReportComponentFactory reports = reportComponents(context);
    Q_UNUSED(reports);

    windows.add(QStringLiteral("frmutama"), [context, &application] {
        auto* menu = new MainMenu(context);
        QObject::connect(menu, &MainMenu::exitRequested, &application, &Application::quit);
        return menu;
    });

    // Browse windows: frmdnp, frmgaya, frmmateri, frmunit.

    // Participant dialogs: frmbarudnp, frmeditdnp.

    // Training result dialogs: frmaddspp, frmeditspp.

    // Master-data dialogs: frmadd, frmedit, frmaddunit, frmeditunit.

    // Print windows: frmcetak, frmcetbdp.

    // Shell windows: frmpassword, frmabot.
}
