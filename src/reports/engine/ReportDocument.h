#pragma once

#include "DataSource.h"
#include "Formula.h"
#include "PageModel.h"
#include "ReportLayout.h"
#include "ReportProgress.h"
#include "ReportSummary.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The selected records of a report, holding only the fields the layout prints, as their stored
// text, packed into one buffer: 100,000 results take a few megabytes, not a QVariant per value.
class ReportRows {
public:
    explicit ReportRows(std::vector<int> fields = {}) : fields_(std::move(fields)) {}

    int count() const { return count_; }
    int columns() const { return int(fields_.size()); }
    const std::vector<int>& fields() const { return fields_; }
    // The stored text of a field (by its position in the table) of a row; empty for NULL.
    QStringView value(int row, int field) const;

    void append(const std::vector<QStringView>& values);

    // The figures of the layout's summary sections, in their order.
    const std::vector<SummaryFigures>& summaries() const { return summaries_; }
    void setSummaries(std::vector<SummaryFigures> summaries) { summaries_ = std::move(summaries); }

private:
    std::vector<int> fields_;
    std::vector<SummaryFigures> summaries_;
    QString chars_;
    std::vector<qsizetype> ends_;
    int count_ = 0;
};

// Reads the records of the layout's table from the training database, in the table's order, keeping
// those the formula selects. Streams through the table, telling `progress` the records read now and
// then (reading is not stopped). Throws EngineError.
ReportRows readRows(const ReportLayout& layout, const SelectionFormula& formula, const DataSource& data,
                    const ReportProgress& progress = {});

// A report ready to print: its layout, its selected records and the moment it was printed. Pages
// are laid out on demand, so the first page is ready at once however many there are.
class ReportDocument {
public:
    ReportDocument(ReportLayout layout, ReportRows rows, QDateTime printedAt);

    const ReportLayout& layout() const { return layout_; }
    const QString& title() const { return layout_.title; }
    int recordCount() const { return rows_.count(); }
    int pageCount() const { return int(pages_.size()); }
    QSizeF pageSize() const { return layout_.pageSize; }
    const QDateTime& printedAt() const { return printedAt_; }
    const ReportRows& rows() const { return rows_; }
    Page page(int index) const;

    // A stored value as an element of this format prints it.
    static QString formatted(LayoutElement::Format format, QStringView stored);

private:
    // One band of a summary section on a page: a group's row (group >= 0) or the section's header or footer.
    struct SummarySlot {
        int section = 0;
        SummarySection::Part part = SummarySection::Row;
        int group = -1;
    };
    struct PageSpan {
        int firstRow = 0;
        int rowCount = 0;
        bool reportHeader = false;
        bool reportFooter = false;
        std::vector<SummarySlot> summary; // after the detail bands
    };
    void paginate();
    std::vector<SummarySlot> summarySequence() const;
    double slotHeight(const SummarySlot& slot) const;
    void placeBand(Page& page, const LayoutBand& band, double top, int row, int pageIndex,
                   const SummarySlot* slot = nullptr) const;
    QString fillIn(const QString& text, int row, int pageIndex) const;
    QString fieldText(const LayoutElement& element, int row) const;
    QString summaryText(const LayoutElement& element, const SummarySlot& slot) const;
    void placeBar(PageItem& item, const LayoutElement& element, const SummarySlot& slot) const;

    ReportLayout layout_;
    ReportRows rows_;
    QDateTime printedAt_;
    std::vector<PageSpan> pages_;
};

// Loads the layout file, compiles the selection formula (the job's, when one was set, or else the
// layout's own) and reads the records from the training database, the one the windows use.
// Throws EngineError.
ReportDocument buildReport(const QString& layoutPath, const std::optional<QString>& formula, const DataSource& data,
                           const QDateTime& printedAt = QDateTime::currentDateTime(),
                           const ReportProgress& progress = {});
