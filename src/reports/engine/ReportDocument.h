#pragma once

#include "Connection.h"
#include "DataSource.h"
#include "Formula.h"
#include "PageModel.h"
#include "ReportLayout.h"
#include "ReportProgress.h"
#include "ReportSummary.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The selected records of a report. Only what pagination needs is held: their number and, where
// the database cannot select them itself, their identities. The fields the layout prints are read
// from the database when a page needs them, a few hundred records at a time, so a report of a
// million records takes the memory of one of a thousand and shows its first page at once. Pages
// keep the records selected when the report was run: records entered afterwards never appear.
class ReportRows {
public:
    struct Selection;

    // Reads the printed fields of the selected records a chunk at a time and keeps the last chunk.
    // One reader serves one thread at a time.
    class Reader {
    public:
        Reader(std::shared_ptr<const Selection> selection, std::unique_ptr<Connection> connection);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The stored text of a field (by its position in the table) of a row; empty for NULL and
        // for a record deleted since the report was run. Valid until the next call. Throws
        // EngineError when the database can no longer be read.
        QStringView value(int row, int field) const;

    private:
        void load(int row) const;
        void loadByIdentity(int first, int rows) const;
        void loadByCondition(int first, int rows) const;
        void append(const StoredRow& row) const;
        void appendEmpty() const;

        std::shared_ptr<const Selection> selection_;
        std::unique_ptr<Connection> connection_;
        // Where reads by condition ended: the identity of a row, so the next chunk goes on from there.
        mutable std::map<int, RecordId> known_;
        // The rows read last, from `first_` on.
        mutable int first_ = 0;
        mutable int loaded_ = 0;
        mutable QString chars_;
        mutable std::vector<qsizetype> ends_;
    };

    ReportRows();
    ReportRows(ReportRows&&) noexcept;
    ReportRows& operator=(ReportRows&&) noexcept;
    ~ReportRows();

    int count() const;
    const std::vector<int>& fields() const;
    // Through the rows' own reader: for the thread that runs the report.
    QStringView value(int row, int field) const { return reader_->value(row, field); }
    const Reader& reader() const { return *reader_; }

    // The figures of the layout's summary sections, in their order.
    const std::vector<SummaryFigures>& summaries() const { return summaries_; }

private:
    friend ReportRows readRows(const ReportLayout& layout, const SelectionFormula& formula, const DataSource& data,
                               const ReportProgress& progress);
    friend ReportRows readRecords(const ReportLayout& layout, std::vector<RecordId> ids, const DataSource& data);

    std::shared_ptr<Selection> selection_;
    std::unique_ptr<Reader> reader_;
    std::vector<SummaryFigures> summaries_;
};

// Finds the records of the layout's table in the training database, in the table's order, that
// the formula selects, and counts the summaries' figures over them. The database itself selects
// what it can of the formula (see SelectionFormula::pushDown). Where records must be read one by
// one, `progress` is told the records read now and then (reading is not stopped). Throws EngineError.
ReportRows readRows(const ReportLayout& layout, const SelectionFormula& formula, const DataSource& data,
                    const ReportProgress& progress = {});

// The records of the layout's table with these identities, in ascending order of identity, whatever
// the layout's own selection says; one deleted since is printed empty. For a layout without summary
// sections (the certificates, chosen before they print). Throws EngineError.
ReportRows readRecords(const ReportLayout& layout, std::vector<RecordId> ids, const DataSource& data);

// Texts a job gives its report, by name: %NAME% in a text or in a picture's file name is replaced by
// the value (the certificate's %LOGO%, the office's logo).
using ReportValues = std::map<QString, QString>;

// A report ready to print: its layout, its selected records and the moment it was printed. Pages
// are laid out on demand, so the first page is ready at once however many there are.
class ReportDocument {
public:
    // Far more than an office prints at once; a selection or layout that would make more is refused
    // before anything is drawn.
    static constexpr int maxPages = 100000;

    // Throws EngineError when the report would have more than maxPages pages.
    ReportDocument(ReportLayout layout, ReportRows rows, QDateTime printedAt, ReportValues values = {});

    const ReportLayout& layout() const { return layout_; }
    const QString& title() const { return layout_.title; }
    int recordCount() const { return rows_.count(); }
    int pageCount() const { return int(pages_.size()); }
    QSizeF pageSize() const { return layout_.pageSize; }
    const QDateTime& printedAt() const { return printedAt_; }
    const ReportRows& rows() const { return rows_; }
    Page page(int index) const { return page(index, rows_.reader()); }
    // The same page with its records read through `reader`.
    Page page(int index, const ReportRows::Reader& reader) const;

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
                   const ReportRows::Reader& reader, const SummarySlot* slot = nullptr) const;
    QString fillIn(const QString& text, int row, int pageIndex) const;
    // The pictures of the layout's image elements, read once, before any page is drawn in any thread.
    void loadImages();
    QString fieldText(const LayoutElement& element, int row, const ReportRows::Reader& reader) const;
    QString summaryText(const LayoutElement& element, const SummarySlot& slot) const;
    void placeBar(PageItem& item, const LayoutElement& element, const SummarySlot& slot) const;

    ReportLayout layout_;
    ReportRows rows_;
    QDateTime printedAt_;
    ReportValues values_;
    std::map<const LayoutElement*, QImage> images_;
    std::vector<PageSpan> pages_;
};

// Loads the layout file, compiles the selection formula (the job's, when one was set, or else the
// layout's own) and reads the records from the training database, the one the windows use.
// Throws EngineError.
ReportDocument buildReport(const QString& layoutPath, const std::optional<QString>& formula, const DataSource& data,
                           const QDateTime& printedAt = QDateTime::currentDateTime(),
                           const ReportProgress& progress = {});
