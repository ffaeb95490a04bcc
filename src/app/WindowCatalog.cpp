#include "WindowCatalog.h"

#include "AboutWindow.h"
#include "Application.h"
#include "BandedReportComponent.h"
#include "BrowseWindow.h"
#include "BrowseWindowKind.h"
#include "CertificateWindows.h"
#include "ClerkGuide.h"
#include "DataSession.h"
#include "LoginWindow.h"
#include "MainMenu.h"
#include "MasterDataDialogKinds.h"
#include "MessageService.h"
#include "NewParticipantDialog.h"
#include "NewTrainingResultDialog.h"
#include "ParticipantEditDialog.h"
#include "PrintWindows.h"
#include "RecordSource.h"
#include "ReportComponent.h"
#include "ReportJobs.h"
#include "TrainingResultEditDialog.h"
#include "WindowRegistry.h"

namespace {
// The report component that windows own: the banded report engine, with report files in the data folder.
ReportComponentFactory reportComponents(WindowContext context) {
    return bandedReportComponents(context.settings, context.messages);
}

// The summary report to the preview, with a component of the window's own that runs it; a failure
// is told and the window stays.
std::function<void()> summaryReport(WindowContext context, const ReportComponentFactory& reports) {
    std::shared_ptr<ReportComponent> component = reports(QString::fromLatin1(ReportJobs::summaryFile));
    return [component, &messages = context.messages] {
        try {
            ReportJobs::runSummaryReport(*component);
        } catch (const ReportError& error) {
            messages.reportError(error.text());
        }
    };
}

// "Ringkasan..." in frmgaya's grid menu.
GridCommand summaryCommand(WindowContext context, const ReportComponentFactory& reports) {
    return {.name = QStringLiteral("mnuringkasan"),
            .caption = QStringLiteral("Ringkasan..."),
            .run = summaryReport(context, reports)};
}
// The result frmgaya shows as current: the one "HASIL INI" of frmsertifikat prints.
CurrentResult currentResultOf(WindowRegistry& windows) {
    return [&windows]() -> std::optional<ChosenResult> {
        auto* results = qobject_cast<BrowseWindow*>(windows.find(BrowseWindowKinds::results().name));
        if (!results || !results->recordSource().hasCurrent())
            return std::nullopt;
        RecordSource& source = results->recordSource();
        return ChosenResult{.id = source.currentId(), .nip = source.text(Tspp::NIP), .name = source.text(Tspp::Nama)};
    };
}

// "Cetak Sertifikat..." and "Periksa Sertifikat..." in frmgaya's grid menu.
std::vector<GridCommand> certificateCommands(WindowContext context) {
    return {{.name = QStringLiteral("mnusertifikat"),
             .caption = QStringLiteral("Cetak Sertifikat..."),
             .run = [context] { context.windows.openOrReport(QStringLiteral("frmsertifikat"), context.messages); }},
            {.name = QStringLiteral("mnuperiksa"),
             .caption = QStringLiteral("Periksa Sertifikat..."),
             .run = [context] { CertificateChecking::checkFile(context); }}};
}
} // namespace

void registerWindows(WindowContext context, Application& application) {
    WindowRegistry& windows = context.windows;
    const ReportComponentFactory reports = reportComponents(context);

    windows.add(QStringLiteral("frmutama"), [context, &application, reports] {
        auto* menu = new MainMenu(context, summaryReport(context, reports));
        QObject::connect(menu, &MainMenu::exitRequested, &application, &Application::quit);
        return menu;
    });

    // Browse windows: frmdnp, frmgaya, frmmateri, frmunit. Each shows a table the data session keeps
    // (frmgaya one of its own), so a dialog needs no browse window to work.
    for (const BrowseWindowKind* member : BrowseWindowKinds::all()) {
        windows.add(member->name, [context, member, reports] {
            std::vector<GridCommand> commands;
            if (member == &BrowseWindowKinds::results()) {
                commands.push_back(summaryCommand(context, reports));
                for (GridCommand& command : certificateCommands(context))
                    commands.push_back(std::move(command));
            }
            return new BrowseWindow(*member, context, std::move(commands));
        });
    }

    // Participant dialogs: frmbarudnp, frmeditdnp.
    windows.add(QStringLiteral("frmbarudnp"),
                [context, reports] { return new NewParticipantDialog(context, reports); });
    windows.add(QStringLiteral("frmeditdnp"), [context] { return new ParticipantEditDialog(context); });

    // Training result dialogs: frmaddspp, frmeditspp.
    windows.add(QStringLiteral("frmaddspp"), [context] { return new NewTrainingResultDialog(context); });
    windows.add(QStringLiteral("frmeditspp"), [context] { return new TrainingResultEditDialog(context); });

    // Master-data dialogs: frmadd, frmedit, frmaddunit, frmeditunit.
    MasterData::registerDialogs(context);

    // Print windows: frmcetak, frmcetbdp.
    windows.add(QStringLiteral("frmcetak"), [context, reports] { return new SppPrintWindow(context, reports); });
    windows.add(QStringLiteral("frmcetbdp"), [context, reports] { return new BdpPrintWindow(context, reports); });
    // The certificates of frmgaya's results: frmsertifikat.
    auto certificateOutput = std::make_shared<SystemReportOutput>(context.messages, &context.settings);
    windows.add(QStringLiteral("frmsertifikat"), [context, certificateOutput] {
        return new CertificatePrintWindow(context, currentResultOf(context.windows), certificateOutput);
    });

    // Shell windows: frmpassword, frmabot.
    windows.add(QStringLiteral("frmpassword"), [context, &application] {
        auto* login = new LoginWindow(context);
        QObject::connect(login, &LoginWindow::exitRequested, &application, &Application::quit);
        return login;
    });
    windows.add(QStringLiteral("frmabot"), [context] { return new AboutWindow(context); });

    // The clerk's guide, which F1 opens in every window (see Application::start).
    windows.add(QStringLiteral("frmpanduan"), [] { return new GuideWindow; });
}
