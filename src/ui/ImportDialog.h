#pragma once

#include "ImportPlan.h"
#include "WindowContext.h"

#include <QDialog>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class RecordTable;
class SpreadsheetFile;

// "Impor dari Excel/CSV..." of a browse window's grid menu: a spreadsheet file into the window's
// table. The clerk picks the file and its sheet, sees which column feeds which field (found by the
// header, or as chosen last time for a file with the same headers), the first rows as they will be
// stored and every problem with its row number, and imports all or nothing, or only the sound rows.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // The records go into `target`, the table as the program holds it (the browse window's), so
    // every view of it shows them as they come in.
    ImportDialog(std::shared_ptr<RecordTable> target, WindowContext context, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // Opens a file at once, as choosing it in the open dialog does; for tests and the screenshots.
    void openFile(const QString& path);
    // The last check, when there is one; for tests.
    const Import::Checked* checked() const { return checked_ ? &*checked_ : nullptr; }

private:
    void build();
    void chooseFile();
    void loadSheet(int sheet);
    void fillMapping();
    void mappingChanged();
    void runCheck();
    void showChecked();
    void showRefusal(const QString& text);
    void importRows();
    Import::Mapping chosenMapping() const;

    // Takes into the open unit and material lists the entries the import added to them.
    void showAddedListEntries();

    std::shared_ptr<RecordTable> target_;
    const TableSchema& table_;
    WindowContext context_;
    QString path_;
    std::unique_ptr<SpreadsheetFile> file_;
    Import::Header header_;
    Import::Mapping automatic_;
    std::optional<Import::Checked> checked_;
    bool filling_ = false;

    QLineEdit* txtberkas_ = nullptr;
    QComboBox* cbolembar_ = nullptr;
    QTableWidget* grdkolom_ = nullptr;
    QCheckBox* chktambah_ = nullptr;
    QTableWidget* grdcontoh_ = nullptr;
    QLabel* lblringkasan_ = nullptr;
    QPlainTextEdit* lstmasalah_ = nullptr;
    QRadioButton* opsemua_ = nullptr;
    QRadioButton* opbenar_ = nullptr;
    QPushButton* cmdimpor_ = nullptr;
};
