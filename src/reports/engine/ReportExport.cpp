/*
 * Turns a finished report into tables for export: one of its detail records, then one for each
 * summary section. Columns are taken from the elements the layout prints, in reading order, so a
 * table's columns follow the page. Values are fetched cell by cell: detail cells are read from the
 * database through the report's own reader, summary cells from figures already counted. The tables
 * refer to the report instead of copying it, so it must outlive them and stay unmoved. Each table
 * hands out its text from one buffer, so a cell must be used or copied before the next is
 * requested.
 */
#include "ReportExport.h"

#include "ExportError.h"
#include "ReportDocument.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// The elements of a band in reading order: by line (centres within half a millimetre), then from the left.
std::vector<const LayoutElement*> inReadingOrder(const LayoutBand& band,
                                                 const std::vector<LayoutElement::Kind>& kinds) {
    // Points into the band's own elements, so the result is valid only while the layout is alive
    // and unchanged.
    std::vector<const LayoutElement*> elements;
    for (const auto& e : band.elements) {
        if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end())
            elements.push_back(&e);
    }
    std::stable_sort(elements.begin(), elements.end(), [](const LayoutElement* a, const LayoutElement* b) {
        if (std::abs(a->rect.center().y() - b->rect.center().y()) > 0.5)
            return a->rect.center().y() < b->rect.center().y();
        return a->rect.left() < b->rect.left();
    });
    return elements;
}

ExportKind kindOf(LayoutElement::Format format) {
    switch (format) {
    case LayoutElement::Format::Date:
    case LayoutElement::Format::LongDate:
        return ExportKind::Date;
    case LayoutElement::Format::Verdict:
        return ExportKind::Verdict;
    case LayoutElement::Format::YesNo:
        return ExportKind::YesNo;
    // Plain leaves the switch and becomes Text.
    case LayoutElement::Format::Plain:
        break;
    }
    return ExportKind::Text;
}

// Rows are the report's selected records, columns the distinct fields of the detail band; fixed
// texts and pictures give no column.
class DetailTable : public ExportTable {
public:
    explicit DetailTable(const ReportDocument& document) : document_(document) {
        const ReportLayout& layout = document.layout();
        for (const LayoutElement* e : inReadingOrder(layout.band(LayoutBand::Detail), {LayoutElement::Kind::Field})) {
            // A field printed twice (the name over the signature line) is one column.
            if (std::find(fields_.begin(), fields_.end(), e->field) != fields_.end())
                continue;
            // `fields_` and `columns_` grow together, so a column number indexes both. Elements
            // with fields 3, 5, 3 give `fields_` {3, 5}, and the first element of field 3 sets
            // that column's kind.
            fields_.push_back(e->field);
            columns_.push_back({QLatin1String(layout.table->fields[e->field].name), kindOf(e->format)});
        }
    }
    QString name() const override {
        return document_.title().isEmpty() ? QStringLiteral("Laporan") : document_.title();
    }
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override { return columns_.empty() ? 0 : document_.rows().count(); }
    std::optional<std::string_view> value(qint64 row, int column) const override {
        // The report keeps NULL as the empty text, and shows it so: an empty date, a verdict TIDAK LULUS.
        try {
            // The reader's view lasts only until its next call, hence the copy, converted to
            // UTF-8. Narrowing the row to int loses nothing, because `rowCount` comes from an int.
            scratch_ = document_.rows().value(int(row), fields_[size_t(column)]).toString().toStdString();
        } catch (const EngineError& error) {
            // A database failure in mid-export reaches the caller as an ExportError with the same
            // text.
            throw ExportError(error.text());
        }
        return scratch_;
    }

private:
    const ReportDocument& document_;
    std::vector<int> fields_;
    std::vector<ExportColumn> columns_;
    mutable std::string scratch_;
};

// Rows are the groups of one summary section, columns the group, count and percent elements of its
// row band. Header and footer bands add nothing.
class SummaryTable : public ExportTable {
public:
    SummaryTable(const SummarySection& section, const SummaryFigures& figures)
        : section_(section), figures_(figures),
          elements_(
              inReadingOrder(section.band(SummarySection::Row),
                             {LayoutElement::Kind::Group, LayoutElement::Kind::Count, LayoutElement::Kind::Percent})) {
        for (const LayoutElement* e : elements_) {
            const ExportKind kind = e->kind == LayoutElement::Kind::Count     ? ExportKind::Integer
                                    : e->kind == LayoutElement::Kind::Percent ? ExportKind::Percent
                                                                              : kindOf(e->format);
            columns_.push_back({e->name, kind});
        }
    }
    QString name() const override { return section_.title; }
    const std::vector<ExportColumn>& columns() const override { return columns_; }
    qint64 rowCount() const override { return columns_.empty() ? 0 : qint64(figures_.groups.size()); }
    std::optional<std::string_view> value(qint64 row, int column) const override {
        const LayoutElement& e = *elements_[size_t(column)];
        const SummaryGroup& group = figures_.groups[size_t(row)];
        switch (e.kind) {
        // A group with an empty value gets the label from `SummaryText::emptyGroup()`, so its row
        // is still named.
        case LayoutElement::Kind::Group:
            scratch_ = group.value.isEmpty() ? SummaryText::emptyGroup().toStdString() : group.value.toStdString();
            break;
        case LayoutElement::Kind::Count:
            scratch_ = std::to_string(group.counts[size_t(e.measure)]);
            break;
        // Only Percent gets here, since the constructor admits just three kinds.
        default: {
            const double share = SummaryFigures::share(group.counts, e.measure);
            // A negative share means there is no percentage to give, so the cell has no value at
            // all, unlike an empty text.
            if (share < 0)
                return std::nullopt;
            // Seventeen significant digits let a double be read back exactly, so 0.1 is written as
            // 0.10000000000000001. The decimal sign is a point in any locale.
            scratch_ = QByteArray::number(share, 'g', 17).toStdString();
        }
        }
        return scratch_;
    }

private:
    const SummarySection& section_;
    const SummaryFigures& figures_;
    std::vector<const LayoutElement*> elements_;
    std::vector<ExportColumn> columns_;
    mutable std::string scratch_;
};
} // namespace

std::vector<std::unique_ptr<ExportTable>> reportTables(const ReportDocument& document) {
    std::vector<std::unique_ptr<ExportTable>> tables;
    auto detail = std::make_unique<DetailTable>(document);
    // A report without records still gets its detail table, with columns and no rows; only an
    // absent band or one without fields drops it.
    if (document.layout().band(LayoutBand::Detail).present && !detail->columns().empty())
        tables.push_back(std::move(detail));
    const auto& sections = document.layout().summaries;
    // The figures are stored in the order of the sections, so one index pairs them.
    for (size_t s = 0; s < sections.size(); ++s) {
        auto summary = std::make_unique<SummaryTable>(sections[s], document.rows().summaries()[s]);
        if (!summary->columns().empty())
            tables.push_back(std::move(summary));
    }
    return tables;
}
