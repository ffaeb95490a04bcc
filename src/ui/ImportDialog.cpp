/*
 * Lets the clerk pick a spreadsheet, match its columns to the fields of a table, check the rows
 * and store them. Control runs down a chain: openFile() takes the file, loadSheet() reads its
 * header, fillMapping() sets the column boxes, runCheck() fills checked_, showChecked() displays
 * it and importRows() stores from it. Another sheet, column or checkbox state enters the chain
 * again at the step it affects. checked_ is dropped before a new check begins, so that a failed or
 * cancelled check leaves nothing to import. filling_ silences the signals of the boxes while the
 * code itself fills them.
 */
#include "ImportDialog.h"

#include "Connection.h"
#include "DataError.h"
#include "DataSession.h"
#include "ExportError.h"
#include "ImportError.h"
#include "LongWork.h"
#include "MessageService.h"
#include "RecordSource.h"
#include "RecordTable.h"
#include "Settings.h"
#include "SpreadsheetFile.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QLocale indonesian(QLocale::Indonesian);
const QString noColumn = QStringLiteral("(tidak ada)");

// The progress of LongWork from the import's counts.
Import::Progress progressOf(LongWork& work) {
    // The returned function holds `work` by reference and must not outlive it. Counts are scaled
    // in 64 bits to a range that fits an int: 250 of 2000 becomes 125 of 1000. A total of 0 is
    // passed on as 0 of 0.
    return [&work](qint64 done, qint64 total) {
        constexpr qint64 steps = 1000;
        return total > 0 ? work.progress(int(std::clamp<qint64>(done * steps / total, 0, steps)), int(steps))
                         : work.progress(0, 0);
    };
}
} // namespace

// The schema is asked of the member target_, because the parameter is empty once it has been moved
// from; target_ therefore has to be declared ahead of table_.
ImportDialog::ImportDialog(std::shared_ptr<RecordTable> target, WindowContext context, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), table_(target_->schema()), context_(context) {
    setObjectName(QStringLiteral("frmimpor"));
    setWindowTitle(QStringLiteral("Impor dari Excel/CSV ke tabel %1").arg(QLatin1String(table_.name)));
    // The dialog deletes itself when it closes, so it has to be created with new, and its creator
    // must not use it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    build();
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::build() {
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&Berkas:"), this);
    txtberkas_ = new QLineEdit(this);
    txtberkas_->setObjectName(QStringLiteral("txtberkas"));
    txtberkas_->setReadOnly(true);
    fileLabel->setBuddy(txtberkas_);
    auto* choose = new QPushButton(QStringLiteral("&Pilih Berkas..."), this);
    choose->setObjectName(QStringLiteral("cmdpilih"));
    connect(choose, &QPushButton::clicked, this, &ImportDialog::chooseFile);
    auto* sheetLabel = new QLabel(QStringLiteral("&Lembar:"), this);
    cbolembar_ = new QComboBox(this);
    cbolembar_->setObjectName(QStringLiteral("cbolembar"));
    cbolembar_->setMinimumContentsLength(12);
    sheetLabel->setBuddy(cbolembar_);
    // Emptying and filling the list emits this signal too, with index -1 for an emptied list; only
    // a choice made while filling_ is off loads a sheet.
    connect(cbolembar_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0)
            loadSheet(index);
    });
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(txtberkas_, 1);
    fileRow->addWidget(choose);
    fileRow->addWidget(sheetLabel);
    fileRow->addWidget(cbolembar_);
    layout->addLayout(fileRow);

    auto* middle = new QHBoxLayout;
    auto* columns = new QGroupBox(QStringLiteral("Kolom berkas untuk setiap field"), this);
    auto* columnsLayout = new QVBoxLayout(columns);
    grdkolom_ = new QTableWidget(table_.fieldCount(), 2, columns);
    grdkolom_->setObjectName(QStringLiteral("grdkolom"));
    grdkolom_->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Kolom berkas")});
    grdkolom_->verticalHeader()->hide();
    grdkolom_->horizontalHeader()->setStretchLastSection(true);
    for (int field = 0; field < table_.fieldCount(); ++field) {
        auto* name = new QTableWidgetItem(QString::fromLatin1(table_.fields[std::size_t(field)].name));
        // Enabled alone, without the selectable and editable flags, makes the cell plain text that
        // cannot be typed over.
        name->setFlags(Qt::ItemIsEnabled);
        grdkolom_->setItem(field, 0, name);
        // Such a field gets a text in place of a combo box. fillMapping() and chosenMapping()
        // recognise it by the missing cell widget and pass over it.
        if (!Import::comesFromFile(table_, field)) {
            auto* copied = new QTableWidgetItem(QStringLiteral("dari data peserta"));
            copied->setFlags(Qt::ItemIsEnabled);
            grdkolom_->setItem(field, 1, copied);
            continue;
        }
        auto* box = new QComboBox(grdkolom_);
        // The number is the field's index in the table, not a running count of boxes: cbokolom3
        // belongs to the fourth field, and copied fields leave gaps.
        box->setObjectName(QStringLiteral("cbokolom%1").arg(field));
        box->setAccessibleName(QString::fromLatin1(table_.fields[std::size_t(field)].name));
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_)
                mappingChanged();
        });
        grdkolom_->setCellWidget(field, 1, box);
    }
    grdkolom_->resizeColumnToContents(0);
    columnsLayout->addWidget(grdkolom_);
    // The schema is compared by address, not by content. For other tables the checkbox is not
    // created, which is why runCheck() tests the pointer before asking for its state.
    if (&table_ == &Schema::tdnp()) {
        chktambah_ = new QCheckBox(QStringLiteral("&Tambahkan unit dan materi yang belum ada ke daftarnya"), columns);
        chktambah_->setObjectName(QStringLiteral("chktambah"));
        connect(chktambah_, &QCheckBox::toggled, this, [this] {
            if (!filling_)
                runCheck();
        });
        columnsLayout->addWidget(chktambah_);
    }
    middle->addWidget(columns, 2);

    auto* problems = new QGroupBox(QStringLiteral("Masalah"), this);
    auto* problemsLayout = new QVBoxLayout(problems);
    lblringkasan_ = new QLabel(QStringLiteral("Pilih berkas Excel (.xlsx) atau CSV yang akan diimpor."), problems);
    lblringkasan_->setObjectName(QStringLiteral("lblringkasan"));
    lblringkasan_->setWordWrap(true);
    lstmasalah_ = new QPlainTextEdit(problems);
    lstmasalah_->setObjectName(QStringLiteral("lstmasalah"));
    lstmasalah_->setReadOnly(true);
    lstmasalah_->setAccessibleName(QStringLiteral("Daftar masalah"));
    problemsLayout->addWidget(lblringkasan_);
    problemsLayout->addWidget(lstmasalah_, 1);
    middle->addWidget(problems, 3);
    layout->addLayout(middle, 2);

    auto* preview = new QGroupBox(QStringLiteral("Baris pertama seperti yang akan disimpan"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    // Two columns stand before the fields, so field 0 is in column 2 and field 5 in column 7;
    // showChecked() adds the same 2.
    grdcontoh_ = new QTableWidget(0, table_.fieldCount() + 2, preview);
    grdcontoh_->setObjectName(QStringLiteral("grdcontoh"));
    // Whether a row is stored stands beside its number, where the eye finds it without scrolling.
    QStringList headers{QStringLiteral("Baris"), QStringLiteral("Masalah")};
    headers << table_.fieldNames();
    grdcontoh_->setHorizontalHeaderLabels(headers);
    grdcontoh_->verticalHeader()->hide();
    grdcontoh_->verticalHeader()->setDefaultSectionSize(grdcontoh_->fontMetrics().height() + 6);
    grdcontoh_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewLayout->addWidget(grdcontoh_);
    layout->addWidget(preview, 2);

    auto* modeRow = new QHBoxLayout;
    opsemua_ = new QRadioButton(QStringLiteral("&Semua atau tidak sama sekali"), this);
    opsemua_->setObjectName(QStringLiteral("opsemua"));
    // Radio buttons with the same parent exclude each other, so one of the two is checked from the
    // start and importRows() needs to look at opbenar_ only.
    opsemua_->setChecked(true);
    opbenar_ = new QRadioButton(QStringLiteral("&Hanya baris yang benar (yang ditolak ditulis ke berkas di samping "
                                               "berkas sumber)"),
                                this);
    opbenar_->setObjectName(QStringLiteral("opbenar"));
    modeRow->addWidget(opsemua_);
    modeRow->addWidget(opbenar_);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdimpor_ = new QPushButton(QStringLiteral("&Impor"), this);
    cmdimpor_->setObjectName(QStringLiteral("cmdimpor"));
    // Stays off until showChecked() finds at least one sound row; showRefusal() turns it off
    // again.
    cmdimpor_->setEnabled(false);
    connect(cmdimpor_, &QPushButton::clicked, this, &ImportDialog::importRows);
    auto* close = new QPushButton(QStringLiteral("Tutup"), this);
    close->setObjectName(QStringLiteral("cmdtutup"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cmdimpor_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(900, 600);
}

void ImportDialog::chooseFile() {
    const QString chosen = context_.messages.openFileName(
        {QStringLiteral("Impor ke tabel %1").arg(QLatin1String(table_.name)), context_.settings.saveFolder(),
         QStringLiteral("Berkas Excel atau CSV (*.xlsx *.csv *.txt);;Semua berkas (*)")});
    // An empty name means that no file was chosen; the file in use and its check then stay as they
    // are.
    if (!chosen.isEmpty())
        openFile(chosen);
}

void ImportDialog::openFile(const QString& path) {
    try {
        const WaitCursor busy;
        // Opened into a local first: if this throws, file_, path_ and the result of the former
        // file are untouched and can still be imported.
        std::unique_ptr<SpreadsheetFile> file = SpreadsheetFile::open(path);
        file_ = std::move(file);
    } catch (const ImportError& error) {
        context_.messages.reportError(error.text());
        return;
    }
    path_ = path;
    txtberkas_->setText(QDir::toNativeSeparators(path));
    // Holds back the signals of the sheet list, so the first sheet is loaded once, by the call at
    // the end, and not while the list is half filled.
    filling_ = true;
    cbolembar_->clear();
    cbolembar_->addItems(file_->sheetNames());
    cbolembar_->setCurrentIndex(0);
    cbolembar_->setEnabled(file_->sheetNames().size() > 1);
    filling_ = false;
    loadSheet(0);
}

void ImportDialog::loadSheet(int sheet) {
    // Dropped before the header is read, because a refusal below returns without a check and the
    // former sheet's result must not remain importable.
    checked_.reset();
    try {
        const WaitCursor busy;
        header_ = Import::readHeader(*file_, sheet);
    } catch (const ImportError& error) {
        // The boxes are refilled from an empty header, so that they no longer offer the columns of
        // the sheet shown before.
        header_ = {};
        fillMapping();
        showRefusal(error.text());
        return;
    }
    fillMapping();
    runCheck();
}

void ImportDialog::fillMapping() {
    // A mapping remembered for this table and these column names goes before the one guessed from
    // the header. The guess is made in either case, since chosenMapping() starts from it.
    const auto remembered = Import::Mapping::restored(
        table_, header_.names, context_.settings.importMapping(Import::Mapping::signature(table_, header_.names)));
    automatic_ = Import::Mapping::byHeader(table_, header_.names);
    const Import::Mapping mapping = remembered ? *remembered : automatic_;
    filling_ = true;
    for (int field = 0; field < table_.fieldCount(); ++field) {
        auto* box = qobject_cast<QComboBox*>(grdkolom_->cellWidget(field, 1));
        if (!box)
            continue;
        box->clear();
        box->addItem(noColumn);
        for (int column = 0; column < header_.names.size(); ++column) {
            const QString name = header_.names[column];
            box->addItem(name.isEmpty() ? QStringLiteral("(kolom %1 tanpa judul)").arg(column + 1) : name);
        }
        // Entry 0 of each box is "(tidak ada)", so the entries run one ahead of the columns:
        // column 3 is entry 4, and -1, no column, is entry 0. chosenMapping() takes the 1 off
        // again.
        box->setCurrentIndex(mapping.columns[std::size_t(field)] + 1);
    }
    filling_ = false;
}

Import::Mapping ImportDialog::chosenMapping() const {
    // The copied fields keep the columns found by the header: they are compared, never stored.
    Import::Mapping mapping = automatic_;
    // Gives every field an entry before the loop writes by index; entries added here say -1, no
    // column.
    mapping.columns.resize(std::size_t(table_.fieldCount()), -1);
    for (int field = 0; field < table_.fieldCount(); ++field) {
        if (const auto* box = qobject_cast<QComboBox*>(grdkolom_->cellWidget(field, 1)))
            mapping.columns[std::size_t(field)] = box->currentIndex() - 1;
    }
    return mapping;
}

void ImportDialog::mappingChanged() {
    runCheck();
}

// Puts a reason in the place of a result. It leaves checked_ alone: loadSheet() and runCheck()
// have already dropped it when they call this.
void ImportDialog::showRefusal(const QString& text) {
    lblringkasan_->setText(text);
    lstmasalah_->clear();
    grdcontoh_->setRowCount(0);
    cmdimpor_->setEnabled(false);
}

void ImportDialog::runCheck() {
    checked_.reset();
    // The checkbox can be toggled before a file is chosen, and a column box changed after a header
    // was refused. There is nothing to check then, and the text on display stays.
    if (!file_ || header_.row == 0)
        return;
    try {
        // Declared inside the try block, so it is destroyed before a catch block shows its message
        // or showChecked() fills the dialog.
        LongWork work(this, QStringLiteral("Memeriksa %1 ...").arg(QDir::toNativeSeparators(path_)));
        // Each check opens a connection of its own, closed at the end of the try block, and reads
        // the references anew, so entries stored since the last check are taken into account.
        const std::unique_ptr<Connection> connection = Connection::open(context_.data.source());
        connection->requireTable(table_);
        const Import::References references = Import::References::read(*connection, table_);
        // checked_ is assigned only when the check returns; if it throws, checked_ stays empty and
        // importRows() does nothing.
        checked_ = Import::check(table_, *file_, cbolembar_->currentIndex(), header_, chosenMapping(), references,
                                 {.addMissingToLists = chktambah_ && chktambah_->isChecked()}, progressOf(work));
    } catch (const ImportCancelled&) {
        showRefusal(QStringLiteral("Pemeriksaan dibatalkan. Pilih berkas lagi untuk memeriksanya."));
        return;
    } catch (const ImportError& error) {
        showRefusal(error.text());
        return;
    } catch (const DataError& error) {
        // The reason is put into the dialog as well, where it can still be read after the message
        // box is closed.
        showRefusal(error.text());
        context_.messages.reportError(error);
        return;
    }
    showChecked();
}

// Needs checked_ to be set, as it is when runCheck() gets to its last line.
void ImportDialog::showChecked() {
    const Import::Checked& checked = *checked_;
    QString summary = QStringLiteral("%1 baris data dibaca: %2 siap disimpan, %3 ditolak.")
                          .arg(indonesian.toString(checked.rowsRead()), indonesian.toString(checked.soundRows()),
                               indonesian.toString(checked.rejectedRows()));
    QStringList missing;
    for (const Import::MissingName& name : checked.missing()) {
        // The code is told only when the names are going to be added to the lists; otherwise the
        // name alone is shown, with the advice to tick the checkbox.
        missing << (checked.addsMissing() ? QStringLiteral("%1 (kode %2)").arg(name.name, name.code) : name.name);
    }
    if (!missing.isEmpty()) {
        summary += checked.addsMissing()
                       ? QStringLiteral(" Ditambahkan ke daftar: %1.").arg(missing.join(QStringLiteral(", ")))
                       : QStringLiteral(" Belum ada dalam daftar unit/materi: %1 (centang \"Tambahkan\" untuk "
                                        "menambahkannya).")
                             .arg(missing.join(QStringLiteral(", ")));
    }
    lblringkasan_->setText(summary);
    lstmasalah_->setPlainText(Import::describeProblems(checked, 1000));
    grdcontoh_->setRowCount(int(checked.preview().size()));
    for (int row = 0; row < int(checked.preview().size()); ++row) {
        const Import::PreviewRow& preview = checked.preview()[std::size_t(row)];
        grdcontoh_->setItem(row, 0, new QTableWidgetItem(QString::number(preview.row)));
        auto* problem = new QTableWidgetItem(preview.problem.isEmpty() ? QStringLiteral("siap") : preview.problem);
        if (!preview.problem.isEmpty()) {
            problem->setForeground(QBrush(QColor(0xB0, 0x00, 0x20)));
            problem->setToolTip(preview.problem);
        }
        grdcontoh_->setItem(row, 1, problem);
        for (int field = 0; field < preview.values.size(); ++field)
            grdcontoh_->setItem(row, field + 2, new QTableWidgetItem(preview.values[field]));
    }
    grdcontoh_->resizeColumnsToContents();
    // A long reason is cut short here (its whole text is in the list above and in its tip), so the
    // row's values stay in sight.
    grdcontoh_->setColumnWidth(1,
                               std::min(grdcontoh_->columnWidth(1), grdcontoh_->fontMetrics().averageCharWidth() * 28));
    // One sound row is enough, also when others were rejected and all-or-nothing is chosen: the
    // mode is read at the click and handed to Import::store(), not weighed here.
    cmdimpor_->setEnabled(checked.soundRows() > 0);
}

void ImportDialog::showAddedListEntries() {
    for (const SharedSource list : {SharedSource::Units, SharedSource::Materials}) {
        RecordSource* shared = context_.data.findShared(list);
        // A list without a shared source has nothing to bring up to date, and the records the
        // import itself stored into are left out.
        if (!shared || &shared->records() == target_.get())
            continue;
        // Each list has its own try block, so a failure with the units does not keep the materials
        // from being read.
        try {
            shared->records().readAppended();
        } catch (const DataError& error) {
            // Stored all the same; the list shows them when it is opened again.
            context_.messages.reportError(error);
        }
    }
}

void ImportDialog::importRows() {
    if (!checked_)
        return;
    // This refers into checked_ and is used until the final message is put together, so nothing
    // below may reset checked_ or start a new check before then.
    const Import::Checked& checked = *checked_;
    const Import::Mode mode = opbenar_->isChecked() ? Import::Mode::SoundRowsOnly : Import::Mode::AllOrNothing;
    qint64 stored = 0;
    try {
        LongWork work(this, QStringLiteral("Mengimpor %1 data ke tabel %2 ...")
                                .arg(indonesian.toString(checked.soundRows()), QLatin1String(table_.name)));
        // When this throws, the method returns with the dialog open and checked_ kept, so the
        // clerk can press the button again without a new check.
        stored = Import::store(checked, *target_, mode, progressOf(work));
    } catch (const ImportCancelled&) {
        context_.messages.inform(QStringLiteral("Impor dibatalkan; tidak ada data yang disimpan."));
        return;
    } catch (const ImportError& error) {
        context_.messages.reportError(error.text());
        return;
    } catch (const DataError& error) {
        context_.messages.reportError(error);
        return;
    }
    // Remembered only after the rows are stored, under a signature of the table and the column
    // names: the next file with the same headings gets these columns from fillMapping().
    context_.settings.rememberImportMapping(Import::Mapping::signature(table_, header_.names),
                                            chosenMapping().saved(header_.names));
    if (checked.addsMissing() && !checked.missing().empty())
        showAddedListEntries();
    QString told =
        QStringLiteral("%1 data masuk ke tabel %2.").arg(indonesian.toString(stored), QLatin1String(table_.name));
    if (checked.rejectedRows() > 0) {
        // The sound rows are stored by now, so a failure to write the rejected ones is added to
        // the closing message and not reported as a failed import.
        try {
            const QString rejected = Import::writeRejected(checked, path_);
            told += QStringLiteral("\n%1 baris ditolak; alasannya ditulis ke %2.")
                        .arg(indonesian.toString(checked.rejectedRows()), QDir::toNativeSeparators(rejected));
        } catch (const ExportError& error) {
            told += QStringLiteral("\n%1 baris ditolak, tetapi daftarnya tidak dapat ditulis: %2")
                        .arg(indonesian.toString(checked.rejectedRows()), error.text());
        }
    }
    context_.messages.inform(told, MessageIcon::Information, QStringLiteral("Impor selesai"));
    // Comes last, since closing the dialog also brings about its deletion.
    accept();
}
