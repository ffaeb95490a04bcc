#pragma once

#include "ReportComponent.h"

#include <QString>
#include <memory>
#include <optional>

class MessageService;
class ReportDocument;
class Settings;

// Where a finished report goes. The real one opens the preview window or prints on the system's
// default printer; tests put a recording one in its place.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void preview(std::shared_ptr<const ReportDocument> document, bool maximized) = 0;
    // Paints the document once and lets the print system make `copies` copies. Throws ReportError.
    virtual void print(const ReportDocument& document, int copies) = 0;
};

class SystemReportOutput : public ReportOutput {
public:
    // The preview's save dialogs start in the folder of `settings`; without them, in that of the
    // user's settings file.
    explicit SystemReportOutput(MessageService& messages, Settings* settings = nullptr);
    ~SystemReportOutput() override;
    void preview(std::shared_ptr<const ReportDocument> document, bool maximized) override;
    void print(const ReportDocument& document, int copies) override;

private:
    MessageService& messages_;
    std::unique_ptr<Settings> ownSettings_;
    Settings& settings_;
};

// The report component of the three report windows, over the project's banded report engine. Each
// run reads the layout file and the records afresh, so an edited layout or new records show at the
// next run. The starting settings are the same for every instance (see docs/reports.md).
class BandedReportComponent : public ReportComponent {
public:
    static constexpr qint32 startingDestination = Preview;
    static constexpr qint32 startingWindowState = 0; // normal, not maximized
    static constexpr qint16 startingCopies = 1;

    // The records come from the training database `settings` name at the time of each run.
    BandedReportComponent(QString reportFile, const Settings& settings, MessageService& messages,
                          std::shared_ptr<ReportOutput> output);

    QString reportFileName() const override { return reportFile_; }
    void setSelectionFormula(const QString& formula) override { formula_ = formula; }
    void setDestination(qint32 destination) override { destination_ = destination; }
    void setWindowState(qint32 state) override { windowState_ = state; }
    void setCopiesToPrinter(qint16 copies) override { copies_ = copies; }
    void prepare() override;
    void printReport() override;

    // The settings now held; no formula set means the layout's own selection.
    const std::optional<QString>& selectionFormula() const { return formula_; }
    qint32 destination() const { return destination_; }
    qint32 windowState() const { return windowState_; }
    qint16 copiesToPrinter() const { return copies_; }

private:
    QString reportFile_;
    const Settings& settings_;
    MessageService& messages_;
    std::shared_ptr<ReportOutput> output_;
    std::optional<QString> formula_;
    qint32 destination_ = startingDestination;
    qint32 windowState_ = startingWindowState;
    qint16 copies_ = startingCopies;
};

// The factory the windows get: a relative report file name is taken in the data folder.
ReportComponentFactory bandedReportComponents(Settings& settings, MessageService& messages);
