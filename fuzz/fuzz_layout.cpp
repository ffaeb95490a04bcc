// A report layout file as an office may edit it: read and checked, and a layout that is accepted
// is paginated for a few records and its first and last pages laid out.
#include "ReportDocument.h"
#include "ReportLayout.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ReportLayout layout = ReportLayout::parse(text, QStringLiteral("fuzz.rpt"));
        ReportRows rows(layout.printedFields());
        const std::vector<QString> values(layout.printedFields().size(), QStringLiteral("2004-08-11"));
        const std::vector<QStringView> views(values.begin(), values.end());
        for (int i = 0; i < 40; ++i)
            rows.append(views);
        const ReportDocument document(std::move(layout), std::move(rows), QDateTime(QDate(2004, 8, 11), QTime(9, 0)));
        document.page(0).texts();
        document.page(document.pageCount() - 1).texts();
    } catch (const EngineError&) {
        // Refused with a message naming the line: the expected answer to most inputs.
    }
    return 0;
}
