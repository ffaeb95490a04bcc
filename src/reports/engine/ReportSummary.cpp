/*
 * Groups records by one field's value and turns their counts into printable figures.
 * SummaryCounter takes the records one by one through add(), keeping running counts per group and
 * in total; figures() then copies these into a sorted result and leaves the counter unchanged.
 */
#include "ReportSummary.h"

#include <QLocale>
#include <algorithm>

double SummaryFigures::share(const std::vector<qint64>& counts, int measure) {
    // Measure 0 is the denominator: counts {8, 7} give 7 / 8 = 0.875 for measure 1, and percent()
    // prints the -1 as a dash.
    if (counts.empty() || counts[0] == 0)
        return -1;
    return double(counts[size_t(measure)]) / double(counts[0]);
}

// Only a reference is kept, so the section must outlive the counter, and its number of measures
// must not change while counting.
SummaryCounter::SummaryCounter(const SummarySection& section)
    : section_(section), totals_(section.measures.size(), 0) {}

void SummaryCounter::add(const FormulaRow& row) {
    const QString value = row.isNull(section_.field) ? QString() : row.text(section_.field);
    auto group = groups_.find(value);
    if (group == groups_.end())
        group = groups_.insert(value, std::vector<qint64>(section_.measures.size(), 0));
    for (size_t m = 0; m < section_.measures.size(); ++m) {
        const auto& selection = section_.measures[m].selection;
        if (!selection || selection->selects(row)) {
            ++(*group)[m];
            ++totals_[m];
        }
    }
}

SummaryFigures SummaryCounter::figures() const {
    SummaryFigures figures;
    figures.totals = totals_;
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it) {
        figures.groups.push_back({it.key(), it.value()});
        figures.largestGroup = std::max(figures.largestGroup, it.value()[0]);
    }
    std::sort(figures.groups.begin(), figures.groups.end(), [](const SummaryGroup& a, const SummaryGroup& b) {
        if (a.value.isEmpty() != b.value.isEmpty())
            return b.value.isEmpty();
        const int folded = a.value.compare(b.value, Qt::CaseInsensitive);
        // Values that differ only in letter case are separate groups; the exact comparison gives
        // them a fixed order, which the hash does not.
        return folded != 0 ? folded < 0 : a.value < b.value;
    });
    return figures;
}

namespace SummaryText {
QString count(qint64 value) {
    return QLocale(QLocale::Indonesian).toString(value);
}

QString percent(double share) {
    if (share < 0)
        return QStringLiteral("-");
    return QLocale(QLocale::Indonesian).toString(share * 100, 'f', 1) + QLatin1Char('%');
}

QString emptyGroup() {
    return QStringLiteral("(kosong)");
}
} // namespace SummaryText
