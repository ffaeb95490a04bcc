/*
 * Runs a banded report from its layout file and sends the result to a preview window or the
 * default printer. printReport() checks the settings of the run, builds the document and hands it
 * to the ReportOutput, of which SystemReportOutput is the one for the real screen and printer.
 * Engine, data and memory failures leave printReport() as ReportError, the type its callers catch.
 */
#include "BandedReportComponent.h"

#include "DataError.h"
#include "LongWork.h"
#include "MessageService.h"
#include "ReportDocument.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "Settings.h"
#include "WindowRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <new>

// Uses the caller's settings, or makes its own when given null. settings_ reads ownSettings_, so
// ownSettings_ must be declared first in the class: that order, not this list, decides which is
// initialised first.
SystemReportOutput::SystemReportOutput(MessageService& messages, Settings* settings)
    : messages_(messages), ownSettings_(settings ? nullptr : std::make_unique<Settings>()),
      settings_(settings ? *settings : *ownSettings_) {}

SystemReportOutput::~SystemReportOutput() = default;

void SystemReportOutput::preview(std::shared_ptr<const ReportDocument> document, bool maximized) {
    const WaitCursor busy;
    // The preview is a window of its own: it may stay open after the window that ran the report closes.
    auto* window = new ReportPreview(std::move(document), messages_, settings_);
    // Nothing here keeps the pointer, so the window has to delete itself when it closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (maximized) {
        window->showMaximized();
    } else {
        // Placed before it is shown, so that it does not appear elsewhere and then jump.
        WindowRegistry::centreOnScreen(window);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void SystemReportOutput::print(const ReportDocument& document, int copies) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        throw ReportError(QStringLiteral("Tidak ada printer bawaan pada komputer ini, jadi laporan \"%1\" tidak "
                                         "dicetak. Pasang printer dan jadikan printer bawaan, lalu cetak lagi.")
                              .arg(document.title()));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    {
        // The inner block ends the progress display before the notice below appears. If printing
        // throws, the display ends too and the notice is not reached.
        LongWork work(
            nullptr,
            QStringLiteral("Mencetak laporan \"%1\" ke printer %2...").arg(document.title(), info.printerName()),
            false);
        work.countIn(QStringLiteral("halaman"));
        ReportPrinting::print(document, printer, copies, work.callback());
    }
    // The window that sent it (CETAK's) says where it went.
    messages_.notify(ReportPrinting::sentNotice(document, printer, copies));
}

BandedReportComponent::BandedReportComponent(QString reportFile, const Settings& settings, MessageService& messages,
                                             std::shared_ptr<ReportOutput> output)
    : reportFile_(std::move(reportFile)), settings_(settings), messages_(messages), output_(std::move(output)) {}

void BandedReportComponent::prepare() {
    // Nothing to prepare: every run reads its layout and records afresh.
}

void BandedReportComponent::printReport() {
    if (destination_ != Preview && destination_ != Printer)
        throw ReportError(
            QStringLiteral("Tujuan cetak %1 tidak dikenal (0: pratinjau, 1: printer).").arg(destination_));
    // Zero or fewer copies is told to the user and ends the run normally, without an exception,
    // before any data is read. A preview ignores the number of copies.
    if (destination_ == Printer && copies_ <= 0) {
        messages_.inform(QStringLiteral("Jumlah cetak %1 lembar: laporan tidak dikirim ke printer.\n"
                                        "Naikkan Jumlah Cetak, lalu tekan CETAK lagi.")
                             .arg(copies_),
                         MessageIcon::Information);
        return;
    }
    try {
        std::shared_ptr<const ReportDocument> document;
        {
            // Ends with its block, before print() opens a progress display of its own.
            LongWork work(nullptr, QStringLiteral("Menyiapkan laporan..."), false);
            work.countIn(QStringLiteral("data"));
            document = std::make_shared<const ReportDocument>(
                buildReport(reportFile_, formula_, DataSource::fromSettings(settings_), QDateTime::currentDateTime(),
                            work.callback()));
        }
        // Printing only borrows the document for the call, while the preview takes over the shared
        // pointer, since its window can outlive this run.
        if (destination_ == Printer)
            output_->print(*document, copies_);
        else
            output_->preview(std::move(document), windowState_ == Maximized);
    } catch (const EngineError& error) {
        throw ReportError(error.text());
    } catch (const DataError& error) {
        throw ReportError(QStringLiteral("Data laporan tidak dapat dibaca. %1").arg(error.text()));
    } catch (const std::bad_alloc&) {
        // A report too big for the memory left ends this run only; the windows and what they hold stay.
        throw ReportError(QStringLiteral("Memori komputer tidak cukup untuk membuat laporan %1. Tutup program "
                                         "lain atau pilih lebih sedikit data, lalu cetak lagi.")
                              .arg(QDir::toNativeSeparators(reportFile_)));
    }
}

// The components made by one factory share a single output. The factory captures `settings` and
// `messages` by reference, so both must outlive it.
ReportComponentFactory bandedReportComponents(Settings& settings, MessageService& messages) {
    auto output = std::make_shared<SystemReportOutput>(messages, &settings);
    return [&settings, &messages, output](const QString& reportFile) -> std::unique_ptr<ReportComponent> {
        // An absolute path is used as given; a relative one is resolved through the settings at
        // each call, not when the factory is made.
        const QString path = QFileInfo(reportFile).isAbsolute() ? reportFile : settings.dataFile(reportFile);
        return std::make_unique<BandedReportComponent>(path, settings, messages, output);
    };
}
