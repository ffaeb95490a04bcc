#pragma once

#include "Formula.h"
#include "ReportLayout.h"

#include <QHash>
#include <QString>
#include <vector>

// The figures of one summary section over the selected records.
struct SummaryGroup {
    QString value;              // the stored value of the group's field; NULL reads as the empty text
    std::vector<qint64> counts; // one per measure of the section; counts[0] is every record of the group
};

struct SummaryFigures {
    std::vector<SummaryGroup> groups; // in the order of their values, letter case aside; the empty value last
    std::vector<qint64> totals;       // the counts over every selected record
    qint64 largestGroup = 0;          // the most records of one group, the full width of a counting bar

    // The share of the records of `counts` that measure `measure` counts, from 0 to 1; negative when
    // there are none to share.
    static double share(const std::vector<qint64>& counts, int measure);
};

// Counts the selected records into the groups of one section, one record at a time, so a summary
// of 100,000 results keeps a few numbers per group and no records.
class SummaryCounter {
public:
    explicit SummaryCounter(const SummarySection& section);
    void add(const FormulaRow& row);
    SummaryFigures figures() const;

private:
    const SummarySection& section_;
    QHash<QString, std::vector<qint64>> groups_;
    std::vector<qint64> totals_;
};

// How the summary's elements print their figures: "1.234", "87,5%", and "-" for a share of nothing.
namespace SummaryText {
QString count(qint64 value);
QString percent(double share);
// The text an empty group value prints as.
QString emptyGroup();
} // namespace SummaryText
