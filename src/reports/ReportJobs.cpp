/*
 * Hands a report component its settings and starts the run, with one function per report job. The
 * component keeps its settings between runs, so a setting passed over for lack of a choice stays
 * as an earlier run on the same instance left it.
 */
#include "ReportJobs.h"

namespace ReportJobs {

QString participantProofFormula(const QString& nip) {
    QString literal = nip;
    // NIP 12"3 gives {Tdnp.NIP} = "12""3", which the formula tokenizer reads back as 12"3.
    literal.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("{Tdnp.NIP} = \"%1\"").arg(literal);
}

QString resultFormula(ResultChoice choice) {
    switch (choice) {
    case ResultChoice::All:
        // An empty formula, not a skipped one: it replaces a Passed or Failed formula kept from an
        // earlier run, and SelectionFormula::compile takes it as no restriction.
        return QString();
    case ResultChoice::Passed:
        return QStringLiteral("{Tspp.Keterangan} = True");
    case ResultChoice::Failed:
        return QStringLiteral("{Tspp.Keterangan} = False");
    }
    return QString();
}

void runParticipantProof(ReportComponent& component, const QString& nip) {
    component.setSelectionFormula(participantProofFormula(nip));
    component.setWindowState(ReportComponent::Maximized);
    component.prepare();
    component.printReport();
}

void runSppReport(ReportComponent& component, std::optional<ResultChoice> choice, std::optional<qint32> destination,
                  qint16 copies) {
    if (choice)
        component.setSelectionFormula(resultFormula(*choice));
    if (destination)
        component.setDestination(*destination);
    component.prepare();
    component.setWindowState(ReportComponent::Maximized);
    component.setCopiesToPrinter(copies);
    component.printReport();
}

void runBdpReport(ReportComponent& component, std::optional<qint32> destination, qint16 copies) {
    if (destination)
        component.setDestination(*destination);
    component.prepare();
    component.setWindowState(ReportComponent::Maximized);
    component.setCopiesToPrinter(copies);
    component.printReport();
}

void runSummaryReport(ReportComponent& component) {
    component.setWindowState(ReportComponent::Maximized);
    component.prepare();
    component.printReport();
}

} // namespace ReportJobs
