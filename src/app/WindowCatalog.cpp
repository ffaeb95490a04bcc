#include "WindowCatalog.h"

#include "Application.h"
#include "MainMenu.h"
#include "NewTrainingResultDialog.h"
#include "ReportComponent.h"
#include "TrainingResultEditDialog.h"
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
    Q_UNUSED(reports);

    windows.add(QStringLiteral("frmutama"), [context, &application] {
        auto* menu = new MainMenu(context);
        QObject::connect(menu, &MainMenu::exitRequested, &application, &Application::quit);
        return menu;
    });

    // Browse windows: frmdnp, frmgaya, frmmateri, frmunit.

    // Participant dialogs: frmbarudnp, frmeditdnp.

    // Training result dialogs: frmaddspp, frmeditspp.
    windows.add(QStringLiteral("frmaddspp"), [context] { return new NewTrainingResultDialog(context); });
    windows.add(QStringLiteral("frmeditspp"), [context] { return new TrainingResultEditDialog(context); });

    // Master-data dialogs: frmadd, frmedit, frmaddunit, frmeditunit.

    // Print windows: frmcetak, frmcetbdp.

    // Shell windows: frmpassword, frmabot.
}
