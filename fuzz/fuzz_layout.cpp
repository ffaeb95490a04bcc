// A report layout file as an office may edit it: read and checked, and a layout that is accepted
// is paginated for a few records, its summary sections counted, and its first and last pages laid out.
#include "Formula.h"
#include "ReportDocument.h"
#include "ReportLayout.h"
#include "ReportSummary.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {
// Records of any table: every field the same date-like text, true, or empty in every other record.
class Record : public FormulaRow {
public:
    explicit Record(int number) : number_(number) {}
    bool isNull(int) const override { return number_ % 2 == 1; }
    QString text(int field) const override { return QStringLiteral("2004-08-%1").arg(10 + field % 9); }
    qint64 integer(int) const override { return 1; }

private:
    int number_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ReportLayout layout = ReportLayout::parse(text, QStringLiteral("fuzz.rpt"));
        constexpr int records = 40;
        ReportRows rows(layout.printedFields());
        const std::vector<QString> values(layout.printedFields().size(), QStringLiteral("2004-08-11"));
        const std::vector<QStringView> views(values.begin(), values.end());
        std::vector<SummaryCounter> counters;
        for (const SummarySection& section : layout.summaries)
            counters.emplace_back(section);
        for (int i = 0; i < records; ++i) {
            rows.append(views);
            for (SummaryCounter& counter : counters)
                counter.add(Record(i));
        }
        std::vector<SummaryFigures> figures;
        for (const SummaryCounter& counter : counters)
            figures.push_back(counter.figures());
        rows.setSummaries(std::move(figures));
        const ReportDocument document(std::move(layout), std::move(rows), QDateTime(QDate(2004, 8, 11), QTime(9, 0)));
        document.page(0).texts();
        document.page(document.pageCount() - 1).texts();
    } catch (const EngineError&) {
        // Refused with a message naming the line: the expected answer to most inputs.
    }
    return 0;
}
