#include "BrowseWindow.h"

#include "BoundBoxes.h"
#include "BoundGrid.h"
#include "BoxNamedFailure.h"
#include "DataError.h"
#include "DataSession.h"
#include "EntryControls.h"
#include "HistoryWindow.h"
#include "ImportDialog.h"
#include "LongWork.h"
#include "MessageService.h"
#include "NavigationBar.h"
#include "ParticipantFields.h"
#include "PictureButton.h"
#include "RecordSource.h"
#include "RecordSourceTable.h"
#include "ScrollingPart.h"
#include "Settings.h"
#include "SpreadsheetExport.h"
#include "SpreadsheetSaving.h"
#include "Twips.h"
#include "WindowRegistry.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// For a table that has records but none of them current; an empty table has its own text in
// emptyTableMessage.
const QString noCurrentRecord = QStringLiteral("Tidak ada data yang sedang dipilih untuk dihapus.");
} // namespace

BrowseWindow::BrowseWindow(const BrowseWindowKind& kind, WindowContext context, std::vector<GridCommand> commands,
                           QWidget* parent)
    : DiklatWindow(kind.name, kind.caption, kind.widthTwips, kind.heightTwips, parent), kind_(kind), context_(context),
      session_(&context.data), commands_(std::move(commands)) {
    if (kind_.shared) {
        // A view of the table the session keeps, sharing its current record with the table's dialogs.
        source_ = context_.data.view(*kind_.shared, this);
        connect(this, &DiklatWindow::closed, this, &BrowseWindow::releaseSharedSource);
    } else {
        // Its own table, which still hears what others change.
        source_ = context_.data.ownView(*kind_.table, this);
    }
    // The first records are shown; when the rest cannot be read, the clerk hears it once, and the
    // window stays open on what it has.
    connect(source_, &RecordSource::readFailed, this,
            [this](const QString& text) { context_.messages.reportError(text); });
    // A save whose answer was lost, told here when the dialog that made it is gone.
    connect(source_, &RecordSource::saveSettled, this, [this](const QString& text) {
        if (!context_.windows.find(kind_.addDialog))
            context_.messages.inform(text);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    buildNavigationButtons(layout);
    if (kind_.display == BrowseWindowKind::Display::ParticipantTabs) {
        layout->addWidget(buildParticipantTabs(), 1);
    } else {
        layout->addWidget(buildGrid(), 1);
        if (kind_.navigation == BrowseWindowKind::Navigation::ButtonsAndBar) {
            auto* bar = new NavigationBar(QStringLiteral("Adodc1"), QStringLiteral("Adodc1"), this);
            bar->setFixedWidth(Twips::toPixelsX(3600));
            connect(bar, &NavigationBar::firstPressed, this, [this] { carryOut([this] { goFirst(); }); });
            connect(bar, &NavigationBar::previousPressed, this, [this] { carryOut([this] { barPrevious(); }); });
            connect(bar, &NavigationBar::nextPressed, this, [this] { carryOut([this] { barNext(); }); });
            connect(bar, &NavigationBar::lastPressed, this, [this] { carryOut([this] { goLast(); }); });
            layout->addWidget(bar, 0, Qt::AlignLeft);
        }
    }
    buildActionButtons(layout);
    buildGridMenu();
}

// A window taken down without closing (the end of the program) lets its shared source go as well.
BrowseWindow::~BrowseWindow() {
    releaseSharedSource();
}

void BrowseWindow::releaseSharedSource() {
    if (kind_.shared && session_)
        session_->release(source_);
}

void BrowseWindow::buildNavigationButtons(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    const auto add = [this, row](const char* name, const QString& accessibleName, const QIcon& picture,
                                 void (BrowseWindow::*step)()) {
        auto* button = PictureButton::pictureOnly(QString::fromLatin1(name), accessibleName, picture, this);
        button->setFixedSize(Twips::size(540, 495));
        // The member pointer is captured by value, so the connection outlives this method's
        // locals. Going through carryOut gives each button the date check and the error report.
        connect(button, &QAbstractButton::clicked, this, [this, step] { carryOut([this, step] { (this->*step)(); }); });
        row->addWidget(button);
    };
    add("cmdup", QStringLiteral("Data pertama"), Pictures::first(), &BrowseWindow::goFirst);
    add("Command1", QStringLiteral("Data sebelumnya"), Pictures::previous(), &BrowseWindow::goPrevious);
    add("Command2", QStringLiteral("Data berikutnya"), Pictures::next(), &BrowseWindow::goNext);
    add("Command3", QStringLiteral("Data terakhir"), Pictures::last(), &BrowseWindow::goLast);
    row->addStretch(1);
    layout->addLayout(row);
}

QWidget* BrowseWindow::buildParticipantTabs() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->setAccessibleName(QStringLiteral("Data peserta"));

    auto* page = new QWidget(tabs_);
    page->setObjectName(QStringLiteral("tabNamaPeserta"));
    auto* form = new QGridLayout;
    form->setContentsMargins(16, 10, 16, 10);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(4);
    boxes_ = new BoundBoxes(*source_, context_.messages, this);
    int line = 0;
    // Every field of the participant, top to bottom as the dialogs show them; " UNIT" and " MATERI"
    // keep their leading blank.
    for (const ParticipantFields::Field& entry : ParticipantFields::all()) {
        const QString& caption = entry.caption;
        auto* label = new QLabel(caption, page);
        label->setObjectName(QStringLiteral("Label%1").arg(line + 1));
        // Without a limit: a longer stored value cut to fit would be written back cut at the next move.
        auto* box = textBox(QString::fromLatin1(entry.browseBox), page);
        box->setAccessibleName(caption.trimmed());
        label->setBuddy(box);
        form->addWidget(label, line, 0);
        form->addWidget(box, line, 1);
        boxes_->bind(box, entry.field);
        ++line;
    }
    form->setColumnStretch(1, 1);
    // The boxes scroll where the screen is too small for them; the buttons stay in sight below.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(new ScrollingPart(form, page));
    tabs_->addTab(page, QStringLiteral("Nama Peserta"));

    auto* browse = new QWidget(tabs_);
    browse->setObjectName(QStringLiteral("tabBrowse"));
    auto* browseLayout = new QVBoxLayout(browse);
    browseLayout->setContentsMargins(4, 4, 4, 4);
    browseLayout->addWidget(buildGrid());
    tabs_->addTab(browse, QStringLiteral("Browse"));
    tabs_->setCurrentIndex(0);
    return tabs_;
}

QWidget* BrowseWindow::buildGrid() {
    grid_ = new BoundGrid(*source_, this);
    grid_->setAccessibleName(kind_.gridName);
    connect(grid_, &BoundGrid::rowChosen, this, [this](int row) { carryOut([this, row] { chooseRow(row); }); });
    return grid_;
}

void BrowseWindow::buildGridMenu() {
    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("mnugrid"));
    const auto add = [this](const QString& name, const QString& caption, const std::function<void()>& reaction) {
        QAction* action = gridMenu_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, reaction);
    };
    add(QStringLiteral("mnuexcel"), BrowseTexts::exportExcel, [this] { exportTable(true); });
    add(QStringLiteral("mnucsv"), BrowseTexts::exportCsv, [this] { exportTable(false); });
    add(QStringLiteral("mnuimpor"), BrowseTexts::importFile, [this] { importIntoTable(); });
    gridMenu_->addSeparator();
    add(QStringLiteral("mnuriwayat"), BrowseTexts::recordHistory, [this] { carryOut([this] { showHistory(false); }); });
    add(QStringLiteral("mnuriwayatsemua"), BrowseTexts::tableHistory,
        [this] { carryOut([this] { showHistory(true); }); });
    if (!commands_.empty())
        gridMenu_->addSeparator();
    for (const GridCommand& command : commands_)
        add(command.name, command.caption, command.run);
    connect(grid_, &BoundGrid::menuRequested, gridMenu_, [this](const QPoint& at) { gridMenu_->popup(at); });
}

PictureButton* BrowseWindow::addAction(QBoxLayout* layout, const char* name, const QString& caption,
                                       const QIcon& picture) {
    auto* button = new PictureButton(QString::fromLatin1(name), caption, picture, this);
    button->setFixedSize(Twips::size(1005, 975));
    layout->addWidget(button);
    return button;
}

void BrowseWindow::buildActionButtons(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    connect(addAction(row, "cmdtambah", QStringLiteral("TAMBAH"), Pictures::add()), &QAbstractButton::clicked, this,
            [this] { openDialog(kind_.addDialog); });
    connect(addAction(row, "cmdedit", QStringLiteral("EDIT"), Pictures::edit()), &QAbstractButton::clicked, this,
            [this] { openDialog(kind_.editDialog); });
    connect(addAction(row, "cmdcari", QStringLiteral("CARI"), Pictures::search()), &QAbstractButton::clicked, this,
            [this] { carryOut([this] { search(); }); });
    connect(addAction(row, "cmdhapus", QStringLiteral("HAPUS"), Pictures::remove()), &QAbstractButton::clicked, this,
            [this] { carryOut([this] { deleteCurrent(); }); });
    PictureButton* tutup = addAction(row, "cmdtutup", QStringLiteral("TUTUP"), Pictures::close());
    connect(tutup, &QAbstractButton::clicked, this, &BrowseWindow::closeWindow);
    closeOnEscape(tutup);
    row->addStretch(1);
    layout->addLayout(row);
}

void BrowseWindow::carryOut(const std::function<void()>& reaction) {
    if (boxes_) {
        const QString notice = boxes_->unreadableDate();
        if (!notice.isEmpty()) {
            context_.messages.inform(notice);
            if (grid_)
                grid_->showCurrent();
            return;
        }
    }
    try {
        reaction();
    } catch (const DataError& error) {
        // A change the database refused stays in the boxes, which write it again on the next move.
        context_.messages.reportError(toldByBox(error, this));
        if (grid_)
            grid_->showCurrent();
    }
}

bool BrowseWindow::hasRecords() const {
    return !source_->isEmpty();
}

void BrowseWindow::goFirst() {
    if (hasRecords())
        source_->moveFirst();
}

// Steps back and, on falling off the front, says so and returns to the first record. From row 3 it
// simply lands on row 2; from row 0 the source reaches bof, the message appears, and moveFirst
// makes row 0 current again. Without that last step no record would be current.
void BrowseWindow::goPrevious() {
    if (!hasRecords())
        return;
    source_->movePrevious();
    if (source_->bof()) {
        context_.messages.inform(BrowseTexts::atFirst);
        source_->moveFirst();
    }
}

// Mirrors goPrevious at the other end: past the last row the source is at eof, and moveLast brings
// it back to a record after the message.
void BrowseWindow::goNext() {
    if (!hasRecords())
        return;
    source_->moveNext();
    if (source_->eof()) {
        context_.messages.inform(BrowseTexts::atLast);
        source_->moveLast();
    }
}

void BrowseWindow::goLast() {
    if (hasRecords())
        source_->moveLast();
}

// Does what goPrevious does, but returns from bof to the first record without a message.
void BrowseWindow::barPrevious() {
    if (!hasRecords())
        return;
    source_->movePrevious();
    if (source_->bof())
        source_->moveFirst();
}

void BrowseWindow::barNext() {
    if (!hasRecords())
        return;
    source_->moveNext();
    if (source_->eof())
        source_->moveLast();
}

void BrowseWindow::chooseRow(int row) {
    source_->moveTo(row);
}

void BrowseWindow::search() {
    goFirst();
    const QString answer = context_.messages.input(kind_.searchPrompt, BrowseTexts::searchTitle);
    if (answer.isEmpty()) {
        context_.messages.inform(BrowseTexts::nothingSearched);
        return;
    }
    bool found = false;
    {
        const WaitCursor busy;
        found = source_->find(kind_.keyField, answer);
    }
    if (!found) {
        context_.messages.inform(BrowseTexts::notFound);
        goFirst();
    }
}

void BrowseWindow::deleteCurrent() {
    if (!hasRecords()) {
        context_.messages.inform(kind_.emptyTableMessage);
        return;
    }
    // Right after a delete or a search without a match no record is current; asking first would
    // promise a delete that cannot happen.
    if (!source_->hasCurrent()) {
        context_.messages.inform(noCurrentRecord);
        return;
    }
    if (context_.messages.askBeforeLosing(kind_.confirmation, kind_.confirmationTitle))
        source_->deleteCurrent();
}

void BrowseWindow::exportTable(bool excel) {
    // The table as this window holds it, which is what its grid shows: stored values, its own changes included.
    const RecordSourceTable table(*source_);
    const QString& content = kind_.exportName;
    SpreadsheetSaving::save(
        {.window = this,
         .settings = context_.settings,
         .messages = context_.messages,
         .format = excel ? SpreadsheetSaving::Format::Excel : SpreadsheetSaving::Format::Csv,
         .dialogTitle = excel ? QStringLiteral("Ekspor %1 ke Excel").arg(content)
                              : QStringLiteral("Ekspor %1 ke CSV").arg(content),
         // The day of the export in the name, so that the files of several days stand side by side.
         .proposedName = QStringLiteral("%1 %2").arg(content, QDate::currentDate().toString(Qt::ISODate)),
         .progressLabel = QStringLiteral("Mengekspor %1 ...").arg(content)},
        [&table, excel](const QString& path, const auto& progress) {
            if (excel)
                SpreadsheetExport::writeXlsx(path, {&table}, progress);
            else
                SpreadsheetExport::writeCsv(path, table, progress);
        });
}

void BrowseWindow::importIntoTable() {
    // What was typed into the boxes is written first, as a move would write it.
    bool written = true;
    if (boxes_) {
        written = false;
        carryOut([this, &written] {
            boxes_->handOver();
            written = true;
        });
    }
    if (!written)
        return;
    // The records go into the table this window shows: its grid takes them in as they are stored.
    auto* dialog = new ImportDialog(source_->sharedRecords(), context_, this);
    connect(dialog, &QDialog::accepted, this, [this, wasEmpty = source_->isEmpty()] {
        // An empty table had no current record: the first one that came in becomes it.
        if (wasEmpty && !source_->isEmpty())
            carryOut([this] { source_->moveFirst(); });
    });
    dialog->show();
}

void BrowseWindow::showHistory(bool wholeTable) {
    if (!wholeTable && !source_->hasCurrent()) {
        context_.messages.inform(QStringLiteral("Tidak ada data yang sedang dipilih untuk dilihat riwayatnya."));
        return;
    }
    // One history window at a time: the one asked for now takes the place of the last.
    if (history_)
        history_->close();
    auto* window = new HistoryWindow(*source_, kind_, context_.messages,
                                     wholeTable ? std::nullopt : std::optional<RecordId>(source_->currentId()), this);
    window->setWindowFlag(Qt::Window);
    history_ = window;
    window->show();
}

void BrowseWindow::openDialog(const QString& name) {
    context_.windows.openOrReport(name, context_.messages);
}

void BrowseWindow::closeWindow() {
    // close() delivers its close event before it returns, so the flag covers exactly this one
    // close and can be cleared right after.
    savingBeforeClose_ = true;
    close();
    savingBeforeClose_ = false;
}

void BrowseWindow::closeEvent(QCloseEvent* event) {
    // TUTUP and the close box write what was typed, as a move would; ending the program does not.
    if (boxes_ && (savingBeforeClose_ || event->spontaneous())) {
        bool written = false;
        carryOut([this, &written] {
            boxes_->handOver();
            written = true;
        });
        if (!written) {
            event->ignore();
            return;
        }
    }
    DiklatWindow::closeEvent(event);
}
