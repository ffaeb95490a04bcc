/*
 * Prepares a printer for a report's own paper, shows the print dialog for it and sends the pages.
 * setUpPaper runs twice: once before the dialog, so that it opens with the right paper, and again
 * in print(), so that the layout's paper holds whatever the dialog did to the printer. While the
 * dialog lives, a filter on the whole application disables the paper controls of its windows.
 * Failures while printing leave as ReportError, including those met while reading the data.
 */
#include "ReportPrinting.h"

#include "EngineError.h"
#include "Localisation.h"
#include "PagePainter.h"
#include "ReportComponent.h"
#include "ReportDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>

namespace ReportPrinting {

namespace {
// The controls of the page setup in Qt's printer Properti that set the paper, its orientation and
// the margins (Qt's own names for them).
const char* const paperControls[] = {"pageSizeCombo", "pageWidth",        "pageHeight",      "portrait",
                                     "landscape",     "reverseLandscape", "reversePortrait", "topMargin",
                                     "bottomMargin",  "leftMargin",       "rightMargin"};

// Locks those controls in every window the print dialog opens, each time it opens.
class PaperLock : public QObject {
public:
    // The dialog is the parent, so the lock is deleted together with it, and Qt then drops the
    // filter from the application by itself.
    PaperLock(QPrintDialog* dialog, QString reason) : QObject(dialog), dialog_(dialog), reason_(std::move(reason)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees the events of every object, so the widget test must
        // come before the cast. Acting on Show catches windows that the dialog creates only when
        // the clerk asks for them.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && opensFromTheDialog(window))
                lock(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The dialog itself or a window it opened (isAncestorOf stops at a window's edge).
    bool opensFromTheDialog(const QWidget* window) const {
        // Follows parents across window borders, so a properties window counts although it is a
        // window of its own. Other windows of the program run out of parents and are left alone.
        for (const QWidget* up = window; up; up = up->parentWidget()) {
            if (up == dialog_)
                return true;
        }
        return false;
    }

    void lock(QWidget* window) const {
        for (const char* name : paperControls) {
            // A window without one of these controls is skipped for that name, so the main dialog
            // and its sub-windows can share one list.
            if (auto* control = window->findChild<QWidget*>(QString::fromLatin1(name))) {
                control->setEnabled(false);
                control->setToolTip(reason_);
            }
        }
    }

    QPrintDialog* dialog_;
    QString reason_;
};
} // namespace

void setUpPaper(const ReportDocument& document, QPrinter& printer) {
    const QSizeF size = document.pageSize();
    const bool landscape = size.width() > size.height();
    printer.setDocName(document.title());
    printer.setFullPage(true);
    // The page size is given upright and the orientation turns it: a layout of 297 x 210 mm is set
    // as 210 x 297 mm plus Landscape. Passing the wide size together with Landscape would turn it
    // twice.
    printer.setPageSize(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The dialog keeps a pointer to the printer, so the printer must outlive the returned dialog.
std::unique_ptr<QPrintDialog> printDialog(const ReportDocument& document, QPrinter& printer, QWidget* parent) {
    setUpPaper(document, printer);
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    new PaperLock(dialog.get(), QStringLiteral("Kertas, arah dan margin laporan \"%1\" ditentukan oleh tata letaknya "
                                               "(berkas .rpt di folder data) dan diubah di sana.")
                                    .arg(document.title()));
    return dialog;
}

void print(const ReportDocument& document, QPrinter& printer, int copies, const ReportProgress& progress) {
    setUpPaper(document, printer);
    // Where the print system cannot make copies itself, the pages are repeated here instead, and
    // then the printer is asked for one copy only.
    const bool systemCopies = printer.supportsMultipleCopies();
    printer.setCopyCount(systemCopies ? copies : 1);
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw ReportError(QStringLiteral("Printer %1 tidak dapat dipakai untuk mencetak laporan \"%2\". Periksa "
                                         "apakah printer menyala dan tersambung, lalu cetak lagi.")
                              .arg(printer.printerName(), document.title()));
    }
    // Exactly one side multiplies. For 3 copies either the printer is asked for 3 and the loop
    // runs once, or the printer is asked for 1 and the loop runs 3 times.
    const int repeats = systemCopies ? 1 : copies;
    const int pages = document.pageCount();
    try {
        for (int copy = 0; copy < repeats; ++copy) {
            // begin() has already opened the first sheet, so a page break is due only before the
            // later copies; otherwise the job would start with a blank page.
            if (copy > 0)
                printer.newPage();
            PagePainter::paintDocument(painter, printer, document, [&](int done, int) {
                // Progress runs over all the repeats: with 3 repeats of 10 pages, page 4 of the
                // second one reports 10 + 4 = 14 of 30. Returning true lets the painting go on.
                if (progress)
                    progress(copy * pages + done, repeats * pages);
                return true;
            });
        }
    } catch (const EngineError& error) {
        // The pages are read as they print: a database gone meanwhile sends nothing half-made.
        printer.abort();
        painter.end();
        throw ReportError(error.text());
    }
    painter.end();
    // Some failures show only once the job is closed, so the state is read after end().
    if (printer.printerState() == QPrinter::Error) {
        throw ReportError(QStringLiteral("Laporan \"%1\" tidak dapat dikirim ke printer %2. Periksa apakah printer "
                                         "menyala dan tersambung, lalu cetak lagi.")
                              .arg(document.title(), printer.printerName()));
    }
}

QString sentNotice(const ReportDocument& document, const QPrinter& printer, int copies) {
    // Only PDF output with a file name counts as saved; every other case is worded as sent to a
    // printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("Dikirim ke printer %1: %2 (%3 halaman, %4 salinan)")
        .arg(printer.printerName(), document.title(), Localisation::count(document.pageCount()),
             Localisation::count(copies));
}

} // namespace ReportPrinting
