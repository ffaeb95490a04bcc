#pragma once

#include "Formula.h"

#include <QVariantList>

// A record held in a list of values by field position, for selection formulas; a null QVariant is a
// NULL field.
class ListRow : public FormulaRow {
public:
    explicit ListRow(QVariantList values) : values_(std::move(values)) {}
    bool isNull(int field) const override { return values_.value(field).isNull(); }
    QString text(int field) const override { return values_.value(field).toString(); }

private:
    QVariantList values_;
};
