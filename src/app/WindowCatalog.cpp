#include "WindowCatalog.h"

#include "Application.h"
#include "BrowseMember.h"
#include "BrowseWindow.h"
#include "MainMenu.h"
#include "MasterDataMembers.h"
#include "PrintWindows.h"
#include "ReportComponent.h"
#include "WindowRegistry.h"

namespace {
// The report component that windows own; replaced by the banded report engine's factory.
ReportComponentFactory reportComponents(WindowContext) {
    return [](const QString&) -> std::unique_ptr<ReportComponent> {
        throw ReportError(QStringLiteral("Komponen laporan belum tersedia."));
    };
}
} // namespace

void registerWindows(WindowContext context, Application& application) {
    WindowRegistry& windows = context.windows;
    const ReportComponentFactory reports = reportComponents(context);

    windows.add(QStringLiteral("frmutama"), [context, &application] {
        auto* menu = new MainMenu(context);
        QObject::connect(menu, &MainMenu::exitRequested, &application, &Application::quit);
        return menu;
    });

    // Browse windows: frmdnp, frmgaya, frmmateri, frmunit.
    for (const BrowseMember* member : BrowseMembers::all())
        windows.add(member->name, [context, member] { return new BrowseWindow(*member, context); });

    // Participant dialogs: frmbarudnp, frmeditdnp.

    // Training result dialogs: frmaddspp, frmeditspp.

    // Master-data dialogs: frmadd, frmedit, frmaddunit, frmeditunit.
    MasterData::registerDialogs(context);

    // Print windows: frmcetak, frmcetbdp.
    windows.add(QStringLiteral("frmcetak"), [context, reports] { return new SppPrintWindow(context, reports); });
    windows.add(QStringLiteral("frmcetbdp"), [context, reports] { return new BdpPrintWindow(context, reports); });

    // Shell windows: frmpassword, frmabot.
}
