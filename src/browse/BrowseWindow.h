#pragma once

#include "BrowseWindowKind.h"
#include "DiklatWindow.h"
#include "WindowContext.h"

#include <QPointer>
#include <functional>

class BoundBoxes;
class DataSession;
class RecordSource;
class BoundGrid;
class PictureButton;
class QBoxLayout;
class QMenu;
class QTabWidget;
class QWidget;

// A further entry of a grid's menu, given by whoever makes the window (the summary report of frmgaya).
// Its reaction reports its own failures.
struct GridCommand {
    QString name;
    QString caption;
    std::function<void()> run;
};

namespace BrowseTexts {
inline const QString exportExcel = QStringLiteral("Ekspor ke Excel (.xlsx)...");
inline const QString exportCsv = QStringLiteral("Ekspor ke CSV...");
inline const QString importFile = QStringLiteral("Impor dari Excel/CSV...");
inline const QString recordHistory = QStringLiteral("Riwayat...");
inline const QString tableHistory = QStringLiteral("Riwayat Semua...");
} // namespace BrowseTexts

// One browse window over one table: its record source Adodc1 (a shared one, which the table's
// dialogs work through too, or its own), the display of the records, the navigation along the top
// and the actions below. The four differ only by their BrowseWindowKind.
class BrowseWindow : public DiklatWindow {
    Q_OBJECT
public:
    // Opens the record source on the first record; throws DataError when it cannot.
    BrowseWindow(const BrowseWindowKind& kind, WindowContext context, std::vector<GridCommand> commands = {},
                 QWidget* parent = nullptr);
    ~BrowseWindow() override;

    RecordSource& recordSource() { return *source_; }
    const BrowseWindowKind& kind() const { return kind_; }
    BoundGrid* grid() const { return grid_; }
    // The grid's menu: the two exports, the import, the history, then the commands the window was given.
    QMenu* gridMenu() const { return gridMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildNavigationButtons(QBoxLayout* layout);
    QWidget* buildParticipantTabs();
    QWidget* buildGrid();
    void buildGridMenu();
    void buildActionButtons(QBoxLayout* layout);
    PictureButton* addAction(QBoxLayout* layout, const char* name, const QString& caption, const QIcon& picture);

    // Runs one reaction: what was typed must be writable first, and a failure of the database is
    // shown while the window stays as it was.
    void carryOut(const std::function<void()>& reaction);
    bool hasRecords() const;

    void goFirst();
    void goPrevious();
    void goNext();
    void goLast();
    void barPrevious();
    void barNext();
    void chooseRow(int row);
    void search();
    void deleteCurrent();
    void openDialog(const QString& name);
    void exportTable(bool excel);
    void importIntoTable();
    // The history of the current record, or of the whole table (HistoryWindow).
    void showHistory(bool wholeTable);
    void closeWindow();

    void releaseSharedSource();

    const BrowseWindowKind& kind_;
    WindowContext context_;
    QPointer<DataSession> session_;
    RecordSource* source_ = nullptr;
    BoundBoxes* boxes_ = nullptr;
    BoundGrid* grid_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QMenu* gridMenu_ = nullptr;
    std::vector<GridCommand> commands_;
    QPointer<QWidget> history_;
    bool savingBeforeClose_ = false;
};
