#pragma once

#include <QByteArray>
#include <vector>

// A test on a record's fields that an engine answers itself, so that a read hands over only the
// records it selects (and an index can find them). Each engine turns it into its own SQL with the
// values bound as parameters, never written into the SQL text. Every condition is either true or
// false for a record, never unknown: a NULL text reads as the empty text, a NULL boolean as false.
struct RowCondition {
    enum class Kind {
        Always,
        Never,
        TextEquals,  // the field's stored text equals `text` byte for byte, letter case included
        TextDiffers, // the opposite of TextEquals
        BooleanIs,   // the field read as a stored boolean (FieldText::parseStoredBoolean) is `boolean`
        Not,         // the opposite of parts[0]
        All,         // every one of `parts` (Always when there are none)
        Any,         // one of `parts` at least (Never when there are none)
    };

    Kind kind = Kind::Always;
    int field = -1; // position in the table
    QByteArray text;
    bool boolean = false;
    std::vector<RowCondition> parts;

    static RowCondition always() { return {}; }
    static RowCondition never() { return of(Kind::Never); }
    static RowCondition textEquals(int field, const QByteArray& text) {
        RowCondition condition = of(Kind::TextEquals);
        condition.field = field;
        condition.text = text;
        return condition;
    }
    static RowCondition textDiffers(int field, const QByteArray& text) {
        RowCondition condition = textEquals(field, text);
        condition.kind = Kind::TextDiffers;
        return condition;
    }
    static RowCondition booleanIs(int field, bool value) {
        RowCondition condition = of(Kind::BooleanIs);
        condition.field = field;
        condition.boolean = value;
        return condition;
    }
    static RowCondition negation(RowCondition part) {
        RowCondition condition = of(Kind::Not);
        condition.parts.push_back(std::move(part));
        return condition;
    }
    static RowCondition all(std::vector<RowCondition> parts) { return joined(Kind::All, std::move(parts)); }
    static RowCondition any(std::vector<RowCondition> parts) { return joined(Kind::Any, std::move(parts)); }

    bool selectsEverything() const { return kind == Kind::Always; }

private:
    static RowCondition of(Kind kind) {
        RowCondition condition;
        condition.kind = kind;
        return condition;
    }
    static RowCondition joined(Kind kind, std::vector<RowCondition> parts) {
        RowCondition condition = of(kind);
        condition.parts = std::move(parts);
        return condition;
    }
};
