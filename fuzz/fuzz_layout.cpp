// A report layout file as an office may edit it: read and checked, and a layout that is accepted
// is run over a small training database of 40 records a table (its summary sections counted), and
// its first and last pages laid out.
#include "Connection.h"
#include "DataSource.h"
#include "Formula.h"
#include "ReportDocument.h"
#include "ReportLayout.h"
#include "Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
// Every field a date-like text, a verdict or empty, record by record, so dates, verdicts, groups and
// empty values all come up.
StoredValues record(const TableSchema& table, int number) {
    StoredValues values(static_cast<size_t>(table.fieldCount()));
    for (int field = 0; field < table.fieldCount(); ++field) {
        if ((number + field) % 3 == 0)
            continue;
        const bool verdict = table.fields[static_cast<size_t>(field)].kind == FieldKind::Boolean;
        values[static_cast<size_t>(field)] = StoredValue::text(
            verdict ? QByteArray::number(number % 2) : QStringLiteral("2004-08-%1").arg(10 + number % 9).toUtf8());
    }
    return values;
}

// Made once for the whole run, removed when it ends.
const DataSource& trainingData() {
    static const struct Data {
        Data() : path(QDir::temp().filePath(QStringLiteral("diklat-fuzz-layout-%1.mdb").arg(::getpid()))) {
            QFile::remove(path);
            Connection::create(DataSource::sqliteFile(path), [](Connection& connection) {
                for (const TableSchema* table : Schema::tables()) {
                    for (int i = 0; i < 40; ++i)
                        connection.insert(*table, record(*table, i));
                }
            });
            source = DataSource::sqliteFile(path);
        }
        ~Data() { QFile::remove(path); }
        QString path;
        DataSource source;
    } data;
    return data.source;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ReportLayout layout = ReportLayout::parse(text, QStringLiteral("fuzz.rpt"));
        if (!layout.table)
            return 0;
        const SelectionFormula formula = SelectionFormula::compile(layout.selection, *layout.table);
        ReportRows rows = readRows(layout, formula, trainingData());
        const ReportDocument document(std::move(layout), std::move(rows), QDateTime(QDate(2004, 8, 11), QTime(9, 0)));
        document.page(0).texts();
        document.page(document.pageCount() - 1).texts();
    } catch (const EngineError&) {
        // Refused with a message naming the line: the expected answer to most inputs.
    }
    return 0;
}
