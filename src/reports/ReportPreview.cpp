/*
 * Shows a report one page at a time as a picture and passes the same document on to a printer, a
 * PDF file or an Excel workbook. Page buttons, keys and the zoom box all end in showPage, which
 * renders the page first and moves page_, the label and the buttons only once that has worked.
 * Printing and PDF saving each ask for a target, work under a LongWork and then tell the clerk the
 * outcome through messages_. Excel saving builds its tables here and leaves the rest to
 * SpreadsheetSaving.
 */
#include "ReportPreview.h"

#include "EngineError.h"
#include "Localisation.h"
#include "LongWork.h"
#include "MessageService.h"
#include "PagePainter.h"
#include "ReportComponent.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportPrinting.h"
#include "Settings.h"
#include "SpreadsheetExport.h"
#include "SpreadsheetSaving.h"
#include "WindowRegistry.h"
#include "WrappingRow.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

// The document must not be null, since its title, page count and record count are read while the
// window is built. The message service and the settings are held by reference and must outlive the
// window. Qt::Window makes this a window of its own even when it has a parent.
ReportPreview::ReportPreview(std::shared_ptr<const ReportDocument> document, MessageService& messages,
                             Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), document_(std::move(document)), messages_(messages), settings_(settings) {
    setObjectName(QStringLiteral("frmpratinjau"));
    setWindowTitle(QStringLiteral("Pratinjau - %1").arg(document_->title()));

    first_ = button(QStringLiteral("cmdawal"), QStringLiteral("|<"), this);
    previous_ = button(QStringLiteral("cmdmundur"), QStringLiteral("<"), this);
    next_ = button(QStringLiteral("cmdmaju"), QStringLiteral(">"), this);
    last_ = button(QStringLiteral("cmdakhir"), QStringLiteral(">|"), this);
    // The captions are arrows; a screen reader says the names, and the tips add the keys.
    const QList<std::pair<QPushButton*, QString>> pageButtons{{first_, QStringLiteral("Halaman pertama")},
                                                              {previous_, QStringLiteral("Halaman sebelumnya")},
                                                              {next_, QStringLiteral("Halaman berikutnya")},
                                                              {last_, QStringLiteral("Halaman terakhir")}};
    // Runs parallel to pageButtons: the key at each index belongs to the button at that index, so
    // both lists must change together, and keyPressEvent with them.
    const QStringList keys{QStringLiteral("Ctrl+Home"), QStringLiteral("Page Up"), QStringLiteral("Page Down"),
                           QStringLiteral("Ctrl+End")};
    for (int i = 0; i < pageButtons.size(); ++i) {
        const auto& [pageButton, name] = pageButtons[i];
        pageButton->setAccessibleName(name);
        pageButton->setToolTip(QStringLiteral("%1 (%2)").arg(name, keys[i]));
    }
    // All four get the width of a two-character caption plus 24 pixels, so the single arrows are
    // as wide as the double ones.
    for (QPushButton* b : {first_, previous_, next_, last_})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">|")) + 24);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblhalaman"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    // Both numbers are the page count, because arg replaces every %1. That is about the longest
    // text the label will show, so the buttons beside it stay in place while the clerk pages.
    pageLabel_->setMinimumWidth(
        pageLabel_->fontMetrics().horizontalAdvance(
            QStringLiteral("Halaman %1 dari %1").arg(Localisation::count(document_->pageCount()))) +
        16);
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cbozoom"));
    // The factor travels as the item's data, 1.25 for "125%", so zoomChanged never has to parse
    // the caption.
    for (int percent : {50, 75, 100, 125, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is 100%, which must agree with the initial zoom_ of 1.0. The signal is connected
    // further down, so this choice does not draw a page before the view exists.
    zoomBox_->setCurrentIndex(2);
    zoomBox_->setToolTip(QStringLiteral("Perbesaran"));
    zoomBox_->setAccessibleName(QStringLiteral("Perbesaran"));
    auto* print = button(QStringLiteral("cmdcetak"), QStringLiteral("&Cetak..."), this);
    auto* pdf = button(QStringLiteral("cmdpdf"), QStringLiteral("Simpan &PDF..."), this);
    auto* excel = button(QStringLiteral("cmdexcel"), QStringLiteral("Simpan &Excel..."), this);
    auto* close = button(QStringLiteral("cmdtutup"), QStringLiteral("&Tutup"), this);
    auto* count = new QLabel(QStringLiteral("%1 data").arg(Localisation::count(document_->recordCount())), this);
    count->setObjectName(QStringLiteral("lbljumlah"));

    // Three groups that go on in a second line on a narrow screen, the buttons always in sight.
    const auto group = [this](std::initializer_list<QWidget*> widgets, int spacing = -1) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        // A negative spacing leaves the row at the style's own distance.
        if (spacing >= 0)
            row->setSpacing(spacing);
        for (QWidget* w : widgets)
            row->addWidget(w);
        return box;
    };
    auto* bar = new WrappingRow;
    bar->setSpacing(16);
    bar->addWidget(group({first_, previous_, pageLabel_, next_, last_}));
    bar->addWidget(group({zoomBox_, count}, 16));
    bar->addWidget(group({print, pdf, excel, close}));

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it. The scroll area does not resize it, so showPage must call adjustSize after each new
    // picture.
    pageView_ = new QLabel;
    pageView_->setObjectName(QStringLiteral("halaman"));
    pageView_->setFrameStyle(QFrame::Box | QFrame::Plain);
    pageView_->setLineWidth(1);
    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Halaman laporan"));
    pageView_->setAccessibleName(QStringLiteral("Halaman laporan"));
    scroll_->setWidget(pageView_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->viewport()->setBackgroundRole(QPalette::Dark);
    scroll_->viewport()->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { showPage(document_->pageCount() - 1); });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, &ReportPreview::zoomChanged);
    connect(print, &QPushButton::clicked, this, &ReportPreview::printDocument);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::savePdf);
    connect(excel, &QPushButton::clicked, this, &ReportPreview::saveExcel);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    resize(1000, 760);
    // Comes last because it needs the view, the label and the buttons, and it sets which of the
    // buttons start out enabled.
    showPage(0);
}

// Draws in device pixels: 96 dots per inch times the zoom times the screen's pixel ratio. At 100%
// and ratio 1 a page of 210 x 297 mm becomes 794 x 1123 pixels, since 210 / 25.4 * 96 is 793.7.
// The index is not checked here; showPage clamps it first. An EngineError from reading the page's
// records passes through to the caller.
QImage ReportPreview::renderPage(int index) const {
    const double dpi = 96.0 * zoom_ * devicePixelRatioF();
    const double dotsPerMm = dpi / 25.4;
    const QSizeF mm = document_->pageSize();
    QImage image(qRound(mm.width() * dotsPerMm), qRound(mm.height() * dotsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter::paint(painter, document_->page(index), dotsPerMm);
    painter.end();
    // Set only after painting, because a painter on an image with a ratio of 2 would scale its
    // coordinates by 2 and the page is already measured in device pixels. From here on the label
    // shows the image at its logical size, so a denser screen gets a sharper page, not a larger
    // one.
    image.setDevicePixelRatio(devicePixelRatioF());
    return image;
}

void ReportPreview::showPage(int index) {
    // Callers may pass one step too far: on the last of 5 pages, page_ + 1 is 5 and becomes 4. The
    // document must have at least one page, as clamp needs an upper bound that is not below the
    // lower one.
    const int page = std::clamp(index, 0, document_->pageCount() - 1);
    try {
        // A page's records are read from the database as it is shown.
        pageView_->setPixmap(QPixmap::fromImage(renderPage(page)));
    } catch (const EngineError& error) {
        messages_.reportError(error.text());
        return;
    }
    // Reached only when the page was drawn. After a failure page_, the label and the buttons still
    // describe the page that was there before.
    page_ = page;
    pageView_->adjustSize();
    pageLabel_->setText(QStringLiteral("Halaman %1 dari %2")
                            .arg(Localisation::count(page_ + 1), Localisation::count(document_->pageCount())));
    updateButtons();
}

void ReportPreview::updateButtons() {
    const bool atFirst = page_ == 0;
    // page_ counts from 0, so page 4 of 5 pages is the last; a report of one page disables all
    // four buttons.
    const bool atLast = page_ >= document_->pageCount() - 1;
    first_->setEnabled(!atFirst);
    previous_->setEnabled(!atFirst);
    next_->setEnabled(!atLast);
    last_->setEnabled(!atLast);
}

void ReportPreview::zoomChanged() {
    zoom_ = zoomBox_->currentData().toDouble();
    showPage(page_);
}

void ReportPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(page_ + 1);
        break;
    case Qt::Key_PageUp:
        showPage(page_ - 1);
        break;
    case Qt::Key_Home:
        // Home and End act only together with Ctrl; alone they are taken here and do nothing.
        if (event->modifiers() & Qt::ControlModifier)
            showPage(0);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            showPage(document_->pageCount() - 1);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportPreview::printDocument() {
    // Declared before the dialog so that it is destroyed after it; the dialog works on this
    // printer and writes the clerk's choices into it.
    QPrinter printer(QPrinter::HighResolution);
    const std::unique_ptr<QPrintDialog> dialog = ReportPrinting::printDialog(*document_, printer, this);
    dialog->setWindowTitle(QStringLiteral("Cetak %1").arg(document_->title()));
    // The whole report is printed; a choice of pages would be silently ignored.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    WindowRegistry::fitOnScreen(dialog.get());
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        // Lives inside the try block, so it is gone before a message appears, whether printing
        // succeeds or throws.
        LongWork work(this, QStringLiteral("Mencetak laporan \"%1\"...").arg(document_->title()), false);
        work.countIn(QStringLiteral("halaman"));
        // The dialog's copies are already the printer's copy count; the pages are painted once.
        ReportPrinting::print(*document_, printer, printer.copyCount(), work.callback());
    } catch (const ReportError& error) {
        // Catching ReportError is enough for data failures too, because print() turns an
        // EngineError into one.
        messages_.reportError(error.text());
        return;
    }
    messages_.notify(ReportPrinting::sentNotice(*document_, printer, printer.copyCount()), this);
}

void ReportPreview::savePdf() {
    const QString chosen =
        messages_.saveFileName({QStringLiteral("Simpan %1 sebagai PDF").arg(document_->title()),
                                QDir(settings_.saveFolder()).filePath(proposedName() + QStringLiteral(".pdf")),
                                QStringLiteral("Berkas PDF (*.pdf)")});
    // An empty name means that the clerk closed the dialog without choosing, so nothing is
    // remembered or written.
    if (chosen.isEmpty())
        return;
    settings_.rememberSaveFolder(chosen);
    // A name typed without the extension gets it, so "laporan" becomes "laporan.pdf", while
    // "laporan.PDF" stays as typed. The notice below shows this final path, not the typed one.
    const QString path =
        chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
    try {
        LongWork work(this, QStringLiteral("Menyimpan laporan \"%1\" ke PDF...").arg(document_->title()));
        work.countIn(QStringLiteral("halaman"));
        // Batal leaves no half-written file, and an older file of that name as it was.
        if (!PagePainter::writePdf(*document_, path, work.callback()))
            return;
    } catch (const EngineError& error) {
        messages_.reportError(error.text());
        return;
    }
    messages_.notify(QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(path)), this);
}

QString ReportPreview::proposedName() const {
    // The report and the day it was printed, so that the files of several days stand side by side.
    return QStringLiteral("%1 %2").arg(document_->title(), document_->printedAt().date().toString(Qt::ISODate));
}

void ReportPreview::saveExcel() {
    const std::vector<std::unique_ptr<ExportTable>> tables = reportTables(*document_);
    // Checked before any dialog opens, so the clerk is not asked for a file name when the layout
    // has no columns to write.
    if (tables.empty()) {
        messages_.reportError(QStringLiteral("Laporan \"%1\" tidak memiliki kolom data untuk disimpan sebagai Excel.")
                                  .arg(document_->title()));
        return;
    }
    // Plain pointers into `tables`, which keeps the ownership. Both vectors must stay alive and
    // unchanged until save() returns, since the writer below captures the list by reference.
    std::vector<const ExportTable*> sheets;
    sheets.reserve(tables.size());
    for (const auto& table : tables)
        sheets.push_back(table.get());
    SpreadsheetSaving::save(
        {.window = this,
         .settings = settings_,
         .messages = messages_,
         .format = SpreadsheetSaving::Format::Excel,
         .dialogTitle = QStringLiteral("Simpan %1 sebagai Excel").arg(document_->title()),
         .proposedName = proposedName(),
         .progressLabel = {}},
        [&sheets](const QString& path, const auto& progress) { SpreadsheetExport::writeXlsx(path, sheets, progress); });
}
