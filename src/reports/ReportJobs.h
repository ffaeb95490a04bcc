#pragma once

#include "ReportComponent.h"

#include <optional>

// The report jobs, each passing its settings in its fixed order.
namespace ReportJobs {

inline constexpr const char* proofFile = "buktipeserta.rpt";
inline constexpr const char* sppFile = "spp.rpt";
inline constexpr const char* bdpFile = "crbukti.rpt";
inline constexpr const char* summaryFile = "ringkasan.rpt";

// The record choice of the SPP print window.
enum class ResultChoice { All, Passed, Failed };

// {Tdnp.NIP} = "..." with the NIP as a string literal: a quote in it is doubled, so no NIP can
// change the formula's syntax.
QString participantProofFormula(const QString& nip);
QString resultFormula(ResultChoice choice);

// Participant proof: formula, window state 2, preparation, run.
void runParticipantProof(ReportComponent& component, const QString& nip);
// SPP report: formula (unless no choice), destination (unless none), preparation, window state 2,
// copies, run.
void runSppReport(ReportComponent& component, std::optional<ResultChoice> choice, std::optional<qint32> destination,
                  qint16 copies);
// BDP report: destination (unless none), preparation, window state 2, copies, run. Never a formula.
void runBdpReport(ReportComponent& component, std::optional<qint32> destination, qint16 copies);
// The summary of the training results per unit and per material ("Ringkasan..." of frmgaya's grid):
// window state 2, preparation, run. It goes to the preview, from which the clerk prints or saves it.
void runSummaryReport(ReportComponent& component);

} // namespace ReportJobs
