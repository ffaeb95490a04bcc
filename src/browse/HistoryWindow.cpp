/*
 * Shows the history of one record or of a whole table and can bring back an earlier state.
 * showEntries() turns the chosen filters into a HistoryRead, has the HistoryModel load it and
 * selects the newest entry; a change of row then makes showDetail() compare the values before and
 * after. restore() writes the selected entry back through the RecordTable, moves the shared record
 * source to the result and reads the list again. An empty record_ means the whole table, and only
 * then do the filter controls exist.
 */
#include "HistoryWindow.h"

#include "BrowseWindowKind.h"
#include "DataError.h"
#include "EntryControls.h"
#include "FieldText.h"
#include "HistoryModel.h"
#include "LongWork.h"
#include "MessageService.h"
#include "RecordSource.h"
#include "RefusedChange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString everyone = QStringLiteral("(semua)");

// A stored moment of just ten characters gives the day alone, because mid(10) is then empty.
QString entryMoment(const HistoryEntry& entry) {
    return FieldText::displayDateFromStored(entry.when.left(10)) + entry.when.mid(10);
}
} // namespace

// The source, the table behind it and the message service are used for as long as the window is
// open, so they must outlive it.
HistoryWindow::HistoryWindow(RecordSource& source, const BrowseWindowKind& kind, MessageService& messages,
                             std::optional<RecordId> record, QWidget* parent)
    : QDialog(parent), source_(source), kind_(kind), messages_(messages), record_(record) {
    setObjectName(QStringLiteral("frmriwayat"));
    // Closing destroys the window, so it must be created with new, and whoever remembers it needs
    // a pointer that notices, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const int keyField = source_.table().fieldIndex(kind_.keyField);
    if (record_) {
        // The key in the title is that of the source's current record, read once here; the caller
        // should open the window while that record is the one passed in.
        const QString key = source_.hasCurrent() ? source_.text(keyField) : QString();
        setWindowTitle(QStringLiteral("Riwayat %1 %2 %3").arg(kind_.exportName, kind_.keyField, key));
    } else {
        setWindowTitle(QStringLiteral("Riwayat Semua %1").arg(kind_.exportName));
    }

    auto* layout = new QVBoxLayout(this);
    // Called before the list is added, so that the filters stand above it in the layout.
    if (!record_)
        buildFilters(this, layout);

    RecordTable& table = source_.records();
    model_ = new HistoryModel(
        [&table](const HistoryRead& read, const std::function<void(const HistoryEntry&)>& handle) {
            table.readHistory(read, handle);
        },
        source_.table(), keyField, this);
    // Later pages are read when the view scrolls, with no caller here to catch a DataError, so the
    // model reports that failure by signal.
    connect(model_, &HistoryModel::pageFailed, this, [this](const QString& text) { messages_.reportError(text); });

    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("lstriwayat"));
    list_->setAccessibleName(QStringLiteral("Daftar perubahan"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control instead of walking through its cells.
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    // One fixed height for all rows spares the view from measuring them, which counts in a list
    // that keeps growing.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryWindow::showDetail);

    detail_ = new QTableWidget(0, 3, this);
    detail_->setObjectName(QStringLiteral("lstrincian"));
    detail_->setAccessibleName(QStringLiteral("Isi data sebelum dan sesudah perubahan"));
    detail_->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Sebelum"), QStringLiteral("Sesudah")});
    detail_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detail_->setTabKeyNavigation(false);
    detail_->verticalHeader()->hide();
    detail_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    detail_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    detail_->horizontalHeader()->setStretchLastSection(true);

    auto* parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(list_);
    parts->addWidget(detail_);
    // Extra height is shared 3 to 2 between list and details.
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 2);
    layout->addWidget(parts, 1);

    auto* buttons = new QHBoxLayout;
    restore_ = new QPushButton(QStringLiteral("&Kembalikan"), this);
    restore_->setObjectName(QStringLiteral("cmdkembalikan"));
    restore_->setToolTip(QStringLiteral("Mengembalikan isi data seperti sebelum perubahan yang dipilih; data yang "
                                        "dihapus ditambahkan kembali."));
    // Stays disabled until showDetail() finds a selected entry that can be restored.
    restore_->setEnabled(false);
    connect(restore_, &QPushButton::clicked, this, &HistoryWindow::restore);
    auto* close = new QPushButton(QStringLiteral("TUTUP"), this);
    close->setObjectName(QStringLiteral("cmdtutup"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch(1);
    buttons->addWidget(restore_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(760, 520);
    // Comes last because it uses the list, the detail table and the restore button, which must all
    // exist by then.
    showEntries();
}

void HistoryWindow::buildFilters(QWidget* parent, QBoxLayout* layout) {
    auto* filters = new QGridLayout;
    sinceOn_ = new QCheckBox(QStringLiteral("Dari tanggal"), parent);
    sinceOn_->setObjectName(QStringLiteral("chksejak"));
    // The picker starts one month back, but its box is unticked, so the first list is not limited
    // by date.
    since_ = new DatePicker(QStringLiteral("dtsejak"), QDate::currentDate().addMonths(-1), parent);
    since_->setAccessibleName(QStringLiteral("Dari tanggal"));
    untilOn_ = new QCheckBox(QStringLiteral("Sampai tanggal"), parent);
    untilOn_->setObjectName(QStringLiteral("chksampai"));
    until_ = new DatePicker(QStringLiteral("dtsampai"), QDate::currentDate(), parent);
    until_->setAccessibleName(QStringLiteral("Sampai tanggal"));
    // A date picked is a date meant.
    connect(since_, &QDateEdit::dateChanged, sinceOn_, [this] { sinceOn_->setChecked(true); });
    // Connected after the pickers have received their starting dates, so those do not tick the
    // boxes.
    connect(until_, &QDateEdit::dateChanged, untilOn_, [this] { untilOn_->setChecked(true); });

    auto* clerkLabel = new QLabel(QStringLiteral("&Pengguna"), parent);
    clerk_ = new QComboBox(parent);
    clerk_->setObjectName(QStringLiteral("cbopengguna"));
    clerk_->setAccessibleName(QStringLiteral("Pengguna"));
    clerkLabel->setBuddy(clerk_);
    // Index 0 stands for no filter. filteredRead() tests the index and not the text, so a clerk
    // with this very name could still be chosen.
    clerk_->addItem(everyone);
    // If the names cannot be read, the box keeps its single entry for everyone and the rest of the
    // window still works.
    try {
        clerk_->addItems(source_.records().historyClerks());
    } catch (const DataError& error) {
        messages_.reportError(error);
    }
    auto* kindLabel = new QLabel(QStringLiteral("&Jenis perubahan"), parent);
    kindBox_ = new QComboBox(parent);
    kindBox_->setObjectName(QStringLiteral("cbojenis"));
    kindBox_->setAccessibleName(QStringLiteral("Jenis perubahan"));
    kindLabel->setBuddy(kindBox_);
    kindBox_->addItem(everyone);
    // The kind travels as the item's data, so filteredRead() does not depend on the wording or
    // order of the captions.
    for (const HistoryKind kind : {HistoryKind::Added, HistoryKind::Changed, HistoryKind::Removed})
        kindBox_->addItem(History::kindShown(kind), static_cast<int>(kind));

    auto* show = new QPushButton(QStringLiteral("&Tampilkan"), parent);
    show->setObjectName(QStringLiteral("cmdtampilkan"));
    connect(show, &QPushButton::clicked, this, &HistoryWindow::showEntries);

    filters->addWidget(sinceOn_, 0, 0);
    filters->addWidget(since_, 0, 1);
    filters->addWidget(untilOn_, 0, 2);
    filters->addWidget(until_, 0, 3);
    filters->addWidget(clerkLabel, 1, 0);
    filters->addWidget(clerk_, 1, 1);
    filters->addWidget(kindLabel, 1, 2);
    filters->addWidget(kindBox_, 1, 3);
    filters->addWidget(show, 1, 4);
    filters->setColumnStretch(5, 1);
    layout->addLayout(filters);
}

// A field left unset does not narrow the read. The controls are tested for null first because a
// single record's history is opened without them.
HistoryRead HistoryWindow::filteredRead() const {
    HistoryRead read;
    read.record = record_;
    if (sinceOn_ && sinceOn_->isChecked())
        read.since = since_->date();
    if (untilOn_ && untilOn_->isChecked())
        read.until = until_->date();
    if (clerk_ && clerk_->currentIndex() > 0)
        read.clerk = clerk_->currentText();
    if (kindBox_ && kindBox_->currentIndex() > 0)
        read.kind = static_cast<HistoryKind>(kindBox_->currentData().toInt());
    return read;
}

void HistoryWindow::showEntries() {
    try {
        // Lives only inside the try block, so it is gone before the handler shows its message.
        const WaitCursor busy;
        // One living record's history ends where a deleted record of the same identity began.
        model_->show(filteredRead(), record_ && source_.records().rowOf(*record_) >= 0);
    } catch (const DataError& error) {
        messages_.reportError(error);
    }
    list_->resizeColumnsToContents();
    // After a failed read the model is empty and no row is selected.
    if (model_->rowCount() > 0)
        list_->selectRow(0);
    // Resetting the model clears the selection without a signal, so with an empty list nothing
    // else would clear the old details and disable the restore button.
    showDetail();
}

// Hands out a copy, because the model's vector may be cleared or moved by show() and fetchMore()
// while the caller still uses the entry.
std::optional<HistoryEntry> HistoryWindow::currentEntry() const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || current.row() >= model_->rowCount())
        return std::nullopt;
    return model_->entry(current.row());
}

void HistoryWindow::showDetail() {
    const std::optional<HistoryEntry> entry = currentEntry();
    restore_->setEnabled(entry && entry->canBeRestored());
    const TableSchema& table = source_.table();
    // Zero rows empties the table when nothing is selected.
    detail_->setRowCount(entry ? table.fieldCount() : 0);
    if (!entry)
        return;
    for (int field = 0; field < table.fieldCount(); ++field) {
        const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
        const auto shown = [&](const std::optional<StoredValues>& values) {
            // A side the entry does not have, such as the values after a delete, is shown as empty
            // cells.
            return values ? RefusedChange::shownValue(schema.kind, values->at(static_cast<size_t>(field))) : QString();
        };
        const QString before = shown(entry->before);
        const QString after = shown(entry->after);
        auto* name = new QTableWidgetItem(QString::fromLatin1(schema.name));
        auto* was = new QTableWidgetItem(before);
        auto* now = new QTableWidgetItem(after);
        // Bold marks the fields that differ, judged by their displayed text. Only changes are
        // marked: for an added or removed record one side is missing, so nearly every field would
        // stand out.
        if (entry->kind == HistoryKind::Changed && before != after) {
            QFont bold = detail_->font();
            bold.setBold(true);
            for (QTableWidgetItem* item : {name, was, now})
                item->setFont(bold);
        }
        // The table takes ownership of the items and deletes those they replace.
        detail_->setItem(field, 0, name);
        detail_->setItem(field, 1, was);
        detail_->setItem(field, 2, now);
    }
    detail_->resizeColumnsToContents();
}

void HistoryWindow::restore() {
    const std::optional<HistoryEntry> entry = currentEntry();
    // Checked again here, so the method does not rely on the button's state.
    if (!entry || !entry->canBeRestored())
        return;
    const QString question =
        entry->kind == HistoryKind::Removed
            ? QStringLiteral("Kembalikan data yang dihapus pada %1 sebagai data baru?").arg(entryMoment(*entry))
            : QStringLiteral("Kembalikan isi data ini seperti sebelum perubahan pada %1?").arg(entryMoment(*entry));
    if (!messages_.ask(question, QStringLiteral("PERHATIAN")))
        return;
    try {
        RecordId restored = 0;
        {
            const WaitCursor busy;
            // The inner block ends the wait cursor before the browse window is moved. The number
            // identifies the history entry, while the result is the identity of the record that
            // now holds the values.
            restored = source_.records().restoreFromHistory(entry->number);
        }
        // The list must follow the restored record, whose identity may differ from the one asked
        // for; in a whole-table history record_ stays empty.
        if (record_)
            record_ = restored;
        // The clerk sees what came back: it is the browse window's current record.
        source_.moveToRecord(restored);
    } catch (const DataError& error) {
        messages_.reportError(error);
        // Reads the list again after a failure too, so that it shows the history as it now stands.
        showEntries();
        return;
    }
    messages_.notify(QStringLiteral("Data dikembalikan; pengembalian ini tercatat dalam riwayat."), this);
    // Starts again at the first page with the same filters, and the selection returns to the
    // newest entry.
    showEntries();
}
