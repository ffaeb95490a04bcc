#pragma once

#include "EngineError.h"
#include "RowCondition.h"
#include "Schema.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

// The values of one record as the selection formula sees them; fields by their position in the table.
class FormulaRow {
public:
    virtual ~FormulaRow() = default;
    virtual bool isNull(int field) const = 0;
    virtual QString text(int field) const = 0;
};

// A failure of a selection formula: the message names the 1-based character position.
class FormulaError : public EngineError {
public:
    FormulaError(int position, const QString& what);
    int position() const { return position_; }
    const QString& problem() const { return what_; }

private:
    int position_;
    QString what_;
};

// A record selection in the formula language of classic banded report designers:
//   {Tspp.Keterangan} = True and not ({Tspp.NIP} = "A""1" or {Tspp.Selesai_Pelatihan} < Date(2004, 8, 11))
// Literals: "text" or 'text' (the quote doubled inside), numbers, True, False, Date(y, m, d).
// Operators, tightest first: comparison (= <> < > <= >=), not, and, or; parentheses group.
// Keywords in any letter case; text compares with letter case. The empty formula selects everything.
// Compiling checks syntax, field names (of the report's own table) and types, so a formula that
// compiles cannot fail on a record. Chains of and / or may be of any length; parentheses and not
// nest at most maxNesting deep.
class SelectionFormula {
public:
    struct Node;
    static constexpr int maxNesting = 100;

    // Throws FormulaError.
    static SelectionFormula compile(const QString& text, const TableSchema& table);

    SelectionFormula(SelectionFormula&&) noexcept;
    SelectionFormula& operator=(SelectionFormula&&) noexcept;
    ~SelectionFormula();

    bool selectsEverything() const { return root_ == nullptr; }
    bool selects(const FormulaRow& row) const;

    // The part of the formula the database can answer itself: a text field equal or not equal to a
    // text, a boolean field compared with True or False, and not, and, or over those. When the whole
    // formula is of that kind the condition selects exactly the same records (`exact`); otherwise it
    // holds the parts joined by the formula's outermost "and" that are, so it selects every record
    // the formula selects and some more, and each of them must still be tested with selects().
    struct PushDown {
        RowCondition condition;
        bool exact = false;
    };
    PushDown pushDown() const;
    // Positions of the fields the formula reads, ascending, without repeats.
    const std::vector<int>& fields() const { return fields_; }

private:
    SelectionFormula() = default;
    std::unique_ptr<Node> root_;
    std::vector<int> fields_;
};
