// A selection formula as a layout's `selection` or `diklat-admin report --formula` gives it: compiled
// for each table, and a formula that compiles is evaluated on records with and without values.
#include "Formula.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {
class Row : public FormulaRow {
public:
    explicit Row(bool empty) : empty_(empty) {}
    bool isNull(int) const override { return empty_; }
    QString text(int field) const override { return field % 2 ? QStringLiteral("2004-08-11") : QStringLiteral("A\"1"); }

private:
    bool empty_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const TableSchema* table : Schema::tables()) {
        try {
            const SelectionFormula formula = SelectionFormula::compile(text, *table);
            formula.selects(Row(false));
            formula.selects(Row(true));
        } catch (const FormulaError&) {
            // A refused formula is the expected answer to most inputs.
        }
    }
    return 0;
}
