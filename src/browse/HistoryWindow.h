#pragma once

#include "History.h"

#include <QDialog>
#include <optional>

class HistoryModel;
class MessageService;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class RecordSource;
struct BrowseWindowKind;

// frmriwayat: the history of a browse window's table, newest first: of its current record
// ("Riwayat...") or of the whole table ("Riwayat Semua...", with filters for a range of days, a
// clerk and a kind of change). Choosing an entry shows the record's fields before and after it;
// "Kembalikan" brings back what the record held before that change (a deleted record, or an
// earlier version), as a new change that the history records in turn, and makes it the browse
// window's current record. Modeless, one per browse window; failures are told and the window stays.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // One record's history when `record` is given, else the table's.
    HistoryWindow(RecordSource& source, const BrowseWindowKind& kind, MessageService& messages,
                  std::optional<RecordId> record, QWidget* parent);

    // Reads the first page again with the filters as they stand. Failures are told.
    void showEntries();
    HistoryModel* model() const { return model_; }

private:
    void buildFilters(QWidget* parent, class QBoxLayout* layout);
    HistoryRead filteredRead() const;
    void showDetail();
    void restore();
    std::optional<HistoryEntry> currentEntry() const;

    RecordSource& source_;
    const BrowseWindowKind& kind_;
    MessageService& messages_;
    std::optional<RecordId> record_;
    HistoryModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QTableWidget* detail_ = nullptr;
    QCheckBox* sinceOn_ = nullptr;
    QDateEdit* since_ = nullptr;
    QCheckBox* untilOn_ = nullptr;
    QDateEdit* until_ = nullptr;
    QComboBox* clerk_ = nullptr;
    QComboBox* kindBox_ = nullptr;
    QPushButton* restore_ = nullptr;
};
