/*
 * Compiles a record selection formula into a tree and answers two questions with it: whether a
 * given record is selected, and which part of the test the database can do. Text passes through
 * tokenize and the recursive Parser, which checks names and types, so evaluation needs no checks
 * of its own. selects() walks the tree for one record. pushDown() translates the tree into a
 * RowCondition and says whether that condition is the whole formula; if it is not, the returned
 * records must still go through selects().
 */
#include "Formula.h"

#include "FieldText.h"

#include <algorithm>
#include <optional>

// The position is filled in before the text, so a percent sign followed by a digit inside `what`
// is not mistaken for a placeholder.
FormulaError::FormulaError(int position, const QString& what)
    : EngineError(QStringLiteral("Rumus pemilihan salah pada posisi %1: %2").arg(position).arg(what)),
      position_(position), what_(what) {}

namespace {

enum class Type { Boolean, Number, Text, Date };

QString typeName(Type type) {
    switch (type) {
    case Type::Boolean:
        return QStringLiteral("benar/salah");
    case Type::Number:
        return QStringLiteral("angka");
    case Type::Text:
        return QStringLiteral("teks");
    case Type::Date:
        return QStringLiteral("tanggal");
    }
    return {};
}

// Only the member that belongs to `type` has a meaning. A fresh Value is the boolean False, which
// is why the logical nodes below set just `boolean`.
struct Value {
    Type type = Type::Boolean;
    bool boolean = false;
    double number = 0;
    QString text;
    QDate date;
};

// -1, 0 or 1. Values of one type only; an empty (invalid) date sorts before every date.
int compareValues(const Value& a, const Value& b) {
    switch (a.type) {
    case Type::Boolean:
        // False sorts before True: comparing False with True gives 0 - 1 = -1.
        return int(a.boolean) - int(b.boolean);
    case Type::Number:
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case Type::Text: {
        // Compares UTF-16 code units with case, so "a" and "A" differ and "B" comes before "a".
        // The result can be any integer and is brought down to its sign.
        const int c = QString::compare(a.text, b.text, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Type::Date: {
        // An invalid date gets the smallest possible number, so two empty dates are equal and an
        // empty one is less than any real date.
        const qint64 x = a.date.isValid() ? a.date.toJulianDay() : std::numeric_limits<qint64>::min();
        const qint64 y = b.date.isValid() ? b.date.toJulianDay() : std::numeric_limits<qint64>::min();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

// Keywords have no kind of their own; they arrive as Ident and the parser recognises them by their
// text.
enum class Tok { Field, String, Number, Ident, Op, LParen, RParen, Comma, End };

struct Token {
    Tok kind;
    QString text; // field: "Table.Field"; string: its value; ident: as written; op: the operator
    double number = 0;
    int position; // 1-based
};

// Splits the text from left to right and throws a FormulaError at the first character it cannot
// place. The list ends with exactly one End token, which the parser relies on to stop.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const int position = int(i) + 1;
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('{')) {
            // Everything up to the next closing brace is the name, spaces included; there is no
            // way to escape a brace.
            const qsizetype close = s.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                throw FormulaError(position, QStringLiteral("nama field tidak ditutup dengan }"));
            tokens.push_back({Tok::Field, s.mid(i + 1, close - i - 1), 0, position});
            i = close + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            qsizetype j = i + 1;
            // A doubled quote of the opening kind stands for one such quote. For the four
            // characters """" the second and third give one quote as the value and the fourth
            // closes it. The other kind of quote needs no doubling: "it's" is read as it stands.
            for (;;) {
                if (j >= n)
                    throw FormulaError(position, QStringLiteral("teks tidak ditutup dengan tanda kutip %1").arg(c));
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += s[j++];
            }
            tokens.push_back({Tok::String, value, 0, position});
            i = j + 1;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && s[j].isDigit())
                ++j;
            // The point belongs to the number only when a digit follows: "12.5" is one token,
            // while "12." ends after 12 and the point is then refused at position 3. There are no
            // signs, so a minus is refused as well.
            if (j + 1 < n && s[j] == QLatin1Char('.') && s[j + 1].isDigit()) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            const QString digits = s.mid(i, j - i);
            tokens.push_back({Tok::Number, digits, digits.toDouble(), position});
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            tokens.push_back({Tok::Ident, s.mid(i, j - i), 0, position});
            i = j;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
            QString op(c);
            // Takes the longer operator where there is one, so "<=" is one token. "=>" becomes "="
            // and ">", and the parser then reports a missing value at the ">". At the end of the
            // text `next` is a null character, which matches nothing.
            const QChar next = i + 1 < n ? s[i + 1] : QChar();
            const bool twoCharacters =
                (c == QLatin1Char('<') && (next == QLatin1Char('>') || next == QLatin1Char('='))) ||
                (c == QLatin1Char('>') && next == QLatin1Char('='));
            if (twoCharacters)
                op += next;
            tokens.push_back({Tok::Op, op, 0, position});
            i += op.size();
        } else if (c == QLatin1Char('(')) {
            tokens.push_back({Tok::LParen, c, 0, position});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens.push_back({Tok::RParen, c, 0, position});
            ++i;
        } else if (c == QLatin1Char(',')) {
            tokens.push_back({Tok::Comma, c, 0, position});
            ++i;
        } else {
            throw FormulaError(position, QStringLiteral("tanda '%1' tidak dikenal").arg(c));
        }
    }
    // One past the last character, so an unfinished formula of 10 characters is reported at
    // position 11.
    tokens.push_back({Tok::End, {}, 0, int(n) + 1});
    return tokens;
}

// The kind is tested first, so the quoted text "and" or a field named {and} is never taken for the
// keyword. Case does not matter: AND, And and and are alike.
bool isKeyword(const Token& token, const char* word) {
    return token.kind == Tok::Ident && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Writes a token back the way the clerk would have typed it, for the error messages.
QString describe(const Token& token) {
    switch (token.kind) {
    case Tok::End:
        return QStringLiteral("akhir rumus");
    case Tok::Field:
        return QStringLiteral("{%1}").arg(token.text);
    case Tok::String:
        return QStringLiteral("teks \"%1\"").arg(token.text);
    default:
        return QStringLiteral("'%1'").arg(token.text);
    }
}

} // namespace

// One node of the compiled tree. `kind` decides which members are in use: `constant` for Constant,
// `field` and `fieldKind` for Field, `left` alone for Not, `left`, `right` and `op` for Compare,
// and `terms` for And and Or. `type` is what the node yields and is set by the parser for every
// node.
struct SelectionFormula::Node {
    enum class Kind { Constant, Field, Not, And, Or, Compare };
    Kind kind;
    Type type;
    Value constant;
    int field = -1;
    FieldKind fieldKind = FieldKind::Text;
    QString op;
    std::unique_ptr<Node> left, right;
    // And, Or: every term of one chain, so a chain of any length is evaluated in a loop and freed
    // without a deep recursion.
    std::vector<std::unique_ptr<Node>> terms;

    // Relies on the parser's type checks: operands of the logical kinds are boolean and the two
    // sides of a comparison share one type. Nothing is cached, so one tree serves any number of
    // records.
    Value evaluate(const FormulaRow& row) const {
        switch (kind) {
        case Kind::Constant:
            return constant;
        case Kind::Field: {
            Value v;
            v.type = type;
            switch (fieldKind) {
            case FieldKind::Text:
                // A null never makes a comparison undecided, as it would in SQL. It reads as an
                // empty text, an invalid date or False, depending on the field, so a null date
                // satisfies a "<" against any real date.
                v.text = row.isNull(field) ? QString() : row.text(field);
                break;
            case FieldKind::Date:
                v.date = row.isNull(field) ? QDate() : FieldText::parseStoredDate(row.text(field));
                break;
            case FieldKind::Boolean:
                // As the grid and the entry dialogs read it: 1, -1 and "True" are true alike.
                v.boolean = !row.isNull(field) && FieldText::parseStoredBoolean(row.text(field));
                break;
            }
            return v;
        }
        case Kind::Not: {
            Value v = left->evaluate(row);
            v.boolean = !v.boolean;
            return v;
        }
        case Kind::And:
        case Kind::Or: {
            // Stops at the first term that decides the chain: false for and, true for or.
            const bool decisive = kind == Kind::Or;
            Value v;
            // The result when no term decides: True for and, False for or.
            v.boolean = !decisive;
            for (const auto& term : terms) {
                if (term->evaluate(row).boolean == decisive) {
                    v.boolean = decisive;
                    break;
                }
            }
            return v;
        }
        case Kind::Compare: {
            Value v;
            v.boolean = holds(compareValues(left->evaluate(row), right->evaluate(row)));
            return v;
        }
        }
        return {};
    }

    // Whether this comparison holds for `c`, the -1, 0 or 1 of comparing its two sides.
    bool holds(int c) const {
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        // Only ">=" is left, as tokenize makes no operators beyond these six.
        return c >= 0;
    }
};

namespace {

using Node = SelectionFormula::Node;

// A recursive descent parser in which each level calls the next tighter one: or, and, not,
// comparison, single value. So `a or b and c` becomes an Or of `a` and the And of `b` and `c`. One
// instance parses one formula, and the table must outlive it.
class Parser {
public:
    Parser(std::vector<Token> tokens, const TableSchema& table) : tokens_(std::move(tokens)), table_(table) {}

    // An operand may end early without an error, so leftovers are looked for here: in `True False`
    // the second word is reported. A lone value such as 5 parses well but cannot select records,
    // so the final type is checked too.
    std::unique_ptr<Node> parseFormula() {
        auto node = parseOr();
        if (peek().kind != Tok::End)
            fail(peek(), QStringLiteral("diharapkan and, or atau akhir rumus, ternyata %1").arg(describe(peek())));
        if (node->type != Type::Boolean)
            throw FormulaError(
                1, QStringLiteral("rumus harus bernilai True atau False, bukan %1").arg(typeName(node->type)));
        return node;
    }

    // Indexes of the fields used, each once, in order of first use. compile() takes the list away
    // after parsing.
    std::vector<int> fields;

private:
    const Token& peek() const { return tokens_[pos_]; }
    // Does not check for the end. Callers that step without knowing the kind, parsePrimary and
    // dateArgument, throw when they get End, so pos_ is never used beyond it. The token list does
    // not change while parsing, so the returned references stay valid.
    const Token& next() { return tokens_[pos_++]; }
    [[noreturn]] static void fail(const Token& at, const QString& what) { throw FormulaError(at.position, what); }

    void requireBoolean(const Node& node, const Token& at, const QString& keyword) {
        if (node.type != Type::Boolean)
            fail(at, QStringLiteral("%1 memerlukan nilai benar/salah, bukan %2").arg(keyword, typeName(node.type)));
    }

    // Reads operands joined by one keyword into a single flat node: `a or b or c` gives one Or
    // with three terms, not two nested ones. Without the keyword the operand is returned
    // untouched, with whatever type it has. That lets a parenthesised text through, as in `("x") =
    // {T.F}`, so the boolean check is made only once the keyword has been seen.
    std::unique_ptr<Node> chain(Node::Kind kind, const char* keyword, std::unique_ptr<Node> (Parser::*operand)()) {
        const Token& first = peek();
        auto term = (this->*operand)();
        if (!isKeyword(peek(), keyword))
            return term;
        requireBoolean(*term, first, QLatin1String(keyword));
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->type = Type::Boolean;
        node->terms.push_back(std::move(term));
        while (isKeyword(peek(), keyword)) {
            next();
            // Kept from before the operand is read, so that an error points to its first token and
            // not behind it.
            const Token& at = peek();
            term = (this->*operand)();
            requireBoolean(*term, at, QLatin1String(keyword));
            node->terms.push_back(std::move(term));
        }
        return node;
    }

    // Parentheses and not nest by recursion; a limit far beyond any formula a person writes keeps an
    // edited or generated formula from exhausting the stack.
    class Nesting {
    public:
        // Counts one open level for as long as the object lives, including when an error unwinds
        // the parser. The check must come before the count is raised: a constructor that throws
        // runs no destructor, so nothing would lower it again.
        Nesting(Parser& parser, const Token& at) : parser_(parser) {
            if (parser_.depth_ >= SelectionFormula::maxNesting) {
                fail(at, QStringLiteral("rumus bersarang terlalu dalam: lebih dari %1 tingkat tanda kurung "
                                        "atau not")
                             .arg(SelectionFormula::maxNesting));
            }
            ++parser_.depth_;
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    std::unique_ptr<Node> parseOr() { return chain(Node::Kind::Or, "or", &Parser::parseAnd); }
    std::unique_ptr<Node> parseAnd() { return chain(Node::Kind::And, "and", &Parser::parseNot); }

    // Binds looser than a comparison: `not {T.F} = "x"` negates the whole comparison. It calls
    // itself, so `not not` is allowed, and each one counts as a level of nesting.
    std::unique_ptr<Node> parseNot() {
        if (!isKeyword(peek(), "not"))
            return parseComparison();
        // next() steps over the keyword here and also supplies the position for an error about the
        // depth.
        const Nesting nesting(*this, next());
        const Token& at = peek();
        auto operand = parseNot();
        requireBoolean(*operand, at, QStringLiteral("not"));
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Not;
        node->type = Type::Boolean;
        node->left = std::move(operand);
        return node;
    }

    // Both sides are single values, so a logical expression on either side needs parentheses. With
    // no operator the left value is passed up as it is, which is how a bare boolean field can
    // stand as a condition.
    std::unique_ptr<Node> parseComparison() {
        auto left = parsePrimary();
        if (peek().kind != Tok::Op)
            return left;
        const Token& op = next();
        const Token& at = peek();
        auto right = parsePrimary();
        // There is no conversion between types: a date field must be compared with Date(...), not
        // with a quoted text. The error points to the operator.
        if (left->type != right->type) {
            fail(op, QStringLiteral("%1 tidak dapat dibandingkan dengan %2 memakai %3")
                         .arg(typeName(left->type), typeName(right->type), op.text));
        }
        Q_UNUSED(at);
        // Without this, `1 < 2 < 3` would end up as a vague complaint in parseFormula; here the
        // clerk is told to use and or or.
        if (peek().kind == Tok::Op)
            fail(peek(), QStringLiteral("perbandingan tidak dapat disambung; pakai and atau or"));
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Compare;
        node->type = Type::Boolean;
        node->op = op.text;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> constant(Value value) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Constant;
        node->type = value.type;
        node->constant = std::move(value);
        return node;
    }

    // The name is split at the first point, and the table part must match exactly, case included.
    // A name without a point has no table part and is refused along with unknown names; the
    // message lists the fields that exist.
    std::unique_ptr<Node> field(const Token& token) {
        const qsizetype dot = token.text.indexOf(QLatin1Char('.'));
        const QString tableName = dot < 0 ? QString() : token.text.left(dot);
        const QString fieldName = dot < 0 ? token.text : token.text.mid(dot + 1);
        const int index = tableName == QLatin1String(table_.name) ? table_.fieldIndex(fieldName) : -1;
        if (index < 0) {
            fail(token,
                 QStringLiteral("field {%1} tidak dikenal; laporan ini membaca tabel %2 (%3)")
                     .arg(token.text, QLatin1String(table_.name), table_.fieldNames().join(QStringLiteral(", "))));
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Field;
        node->field = index;
        node->fieldKind = table_.fields[index].kind;
        // No field yields a Number, so a field compared with 5 is a type error and has to be
        // compared with "5".
        node->type = node->fieldKind == FieldKind::Date      ? Type::Date
                     : node->fieldKind == FieldKind::Boolean ? Type::Boolean
                                                             : Type::Text;
        if (std::find(fields.begin(), fields.end(), index) == fields.end())
            fields.push_back(index);
        return node;
    }

    // A number too large for an int turns into 0, which date() then refuses, as no year, month or
    // day is 0.
    int dateArgument() {
        const Token& token = next();
        if (token.kind != Tok::Number || token.text.contains(QLatin1Char('.')))
            fail(token, QStringLiteral("Date memerlukan bilangan bulat, ternyata %1").arg(describe(token)));
        return token.text.toInt();
    }

    void expect(Tok kind, const QString& what) {
        if (peek().kind != kind)
            fail(peek(), QStringLiteral("diharapkan %1, ternyata %2").arg(what, describe(peek())));
        next();
    }

    // Called with the word Date already consumed; that token is kept for the position. The
    // calendar is checked while compiling, so Date(2001, 2, 30) is an error at once and evaluation
    // meets only real dates in constants.
    std::unique_ptr<Node> date(const Token& keyword) {
        expect(Tok::LParen, QStringLiteral("'(' sesudah Date"));
        const int y = dateArgument();
        expect(Tok::Comma, QStringLiteral("','"));
        const int m = dateArgument();
        expect(Tok::Comma, QStringLiteral("','"));
        const int d = dateArgument();
        expect(Tok::RParen, QStringLiteral("')'"));
        Value value;
        value.type = Type::Date;
        value.date = QDate(y, m, d);
        if (!value.date.isValid())
            fail(keyword, QStringLiteral("Date(%1, %2, %3) bukan tanggal yang ada").arg(y).arg(m).arg(d));
        return constant(value);
    }

    // Always consumes a token first, and every path that does not return a node throws.
    // Parentheses leave no node behind: the inner expression itself is returned, so they cost
    // nothing when records are tested.
    std::unique_ptr<Node> parsePrimary() {
        const Token& token = next();
        switch (token.kind) {
        case Tok::Field:
            return field(token);
        case Tok::String: {
            Value value;
            value.type = Type::Text;
            value.text = token.text;
            return constant(value);
        }
        case Tok::Number: {
            Value value;
            value.type = Type::Number;
            value.number = token.number;
            return constant(value);
        }
        case Tok::LParen: {
            // Held until the closing parenthesis has been read, so sibling groups do not add up:
            // `(a) and (b)` is never deeper than one level.
            const Nesting nesting(*this, token);
            auto inner = parseOr();
            expect(Tok::RParen, QStringLiteral("')'"));
            return inner;
        }
        case Tok::Ident:
            if (isKeyword(token, "true") || isKeyword(token, "false")) {
                Value value;
                value.type = Type::Boolean;
                value.boolean = isKeyword(token, "true");
                return constant(value);
            }
            if (isKeyword(token, "date"))
                return date(token);
            // A misplaced keyword gets the message about a missing value, as in `a and or b`, and
            // not the one about an unknown word.
            if (isKeyword(token, "and") || isKeyword(token, "or") || isKeyword(token, "not"))
                fail(token, QStringLiteral("diharapkan nilai, ternyata %1").arg(describe(token)));
            fail(token,
                 QStringLiteral("kata '%1' tidak dikenal; nama field ditulis {Tabel.Field}, teks dalam tanda kutip")
                     .arg(token.text));
        default:
            fail(token, QStringLiteral("diharapkan nilai, ternyata %1").arg(describe(token)));
        }
    }

    std::vector<Token> tokens_;
    const TableSchema& table_;
    size_t pos_ = 0;
    // Levels of parentheses and not that are open right now.
    int depth_ = 0;
};

} // namespace

// Throws FormulaError for any mistake, so a formula that is returned can be evaluated. Blank text
// is no mistake: it gives a formula without a tree, which selects every record.
SelectionFormula SelectionFormula::compile(const QString& text, const TableSchema& table) {
    SelectionFormula formula;
    if (text.trimmed().isEmpty())
        return formula;
    // The text goes in untrimmed, so the reported positions count from its true beginning.
    Parser parser(tokenize(text), table);
    formula.root_ = parser.parseFormula();
    formula.fields_ = std::move(parser.fields);
    std::sort(formula.fields_.begin(), formula.fields_.end());
    return formula;
}

namespace {

// Stands in for a record where only constants are evaluated and no field is ever asked for.
class NoRow : public FormulaRow {
public:
    bool isNull(int) const override { return true; }
    QString text(int) const override { return {}; }
};

// How many comparisons one query may hand the database. A formula may chain any number of them,
// but SQLite refuses an expression more than 1000 deep, and a query that long gains nothing; past
// this the rest of the formula is tested here on the records the database returns.
constexpr int pushedComparisonLimit = 64;

// The condition a boolean node stands for, when the database can answer it exactly, drawing on a
// budget of comparisons; empty when it cannot, or when the budget runs out.
std::optional<RowCondition> conditionOf(const Node& node, int& budget);

// A comparison of a boolean with True or False is one of four things for each record: never,
// always, the boolean itself or its opposite, by what it gives for a false and for a true boolean.
std::optional<RowCondition> booleanComparison(const Node& compare, const Node& side, bool constant, bool constantOnLeft,
                                              int& budget) {
    // Tries the comparison with both possible values. For `{T.F} <> False` it fails for False and
    // holds for True, so it is the field itself. For `True > {T.F}` it holds only for False, so it
    // is the opposite. The side of the constant matters, because it turns the sign of the result.
    auto holdsFor = [&](bool value) {
        const int c = constantOnLeft ? int(constant) - int(value) : int(value) - int(constant);
        return compare.holds(c);
    };
    const bool whenFalse = holdsFor(false);
    const bool whenTrue = holdsFor(true);
    // Settled without looking at the other side, so even a side that the database could not test
    // is no obstacle: anything boolean `>= False` always holds.
    if (whenFalse == whenTrue)
        return whenTrue ? RowCondition::always() : RowCondition::never();
    std::optional<RowCondition> value = conditionOf(side, budget);
    if (!value)
        return std::nullopt;
    return whenTrue ? std::move(*value) : RowCondition::negation(std::move(*value));
}

std::optional<RowCondition> comparisonOf(const Node& node, int& budget) {
    const Node& left = *node.left;
    const Node& right = *node.right;
    using Kind = Node::Kind;
    // Neither side reads a field, so the answer is worked out now, on a record that does not
    // exist.
    if (left.kind == Kind::Constant && right.kind == Kind::Constant)
        return node.evaluate(NoRow()).boolean ? RowCondition::always() : RowCondition::never();
    const bool constantOnLeft = left.kind == Kind::Constant;
    const Node& constant = constantOnLeft ? left : right;
    const Node& other = constantOnLeft ? right : left;
    if (constant.kind != Kind::Constant)
        return std::nullopt;
    if (constant.type == Type::Boolean)
        return booleanComparison(node, other, constant.constant.boolean, constantOnLeft, budget);
    // Text fields compare as their stored bytes in the database; only equality is the same there,
    // since the order of texts differs between UTF-16 and UTF-8 outside the common characters.
    if (constant.type != Type::Text || other.kind != Kind::Field || other.fieldKind != FieldKind::Text)
        return std::nullopt;
    const QByteArray text = constant.constant.text.toUtf8();
    // Equality and difference are the same from both sides, so it does not matter here on which
    // side the constant stood.
    if (node.op == QLatin1String("="))
        return RowCondition::textEquals(other.field, text);
    if (node.op == QLatin1String("<>"))
        return RowCondition::textDiffers(other.field, text);
    return std::nullopt;
}

// Must be called with boolean nodes only. The answer is all or nothing: one part without an exact
// translation makes the whole node untranslatable. The budget goes down as parts are visited and
// is not given back on failure, so a caller that wants to go on has to pass a copy.
std::optional<RowCondition> conditionOf(const Node& node, int& budget) {
    switch (node.kind) {
    case Node::Kind::Constant:
        return node.constant.boolean ? RowCondition::always() : RowCondition::never();
    case Node::Kind::Field:
        // A bare boolean field counts as one comparison. A field of another kind is refused before
        // it is charged.
        if (node.fieldKind != FieldKind::Boolean || --budget < 0)
            return std::nullopt;
        return RowCondition::booleanIs(node.field, true);
    case Node::Kind::Not: {
        std::optional<RowCondition> operand = conditionOf(*node.left, budget);
        if (!operand)
            return std::nullopt;
        // Constants are turned over directly instead of being wrapped in a negation, so that an
        // enclosing chain still recognises them as Always or Never.
        if (operand->kind == RowCondition::Kind::Always || operand->kind == RowCondition::Kind::Never)
            return operand->kind == RowCondition::Kind::Always ? RowCondition::never() : RowCondition::always();
        return RowCondition::negation(std::move(*operand));
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
        // Constants are settled here, not handed on: "True and True and ..." of any length is one
        // constant, and a chain reaches the database only with the terms that read a field.
        const bool isAnd = node.kind == Node::Kind::And;
        std::vector<RowCondition> parts;
        for (const auto& term : node.terms) {
            std::optional<RowCondition> part = conditionOf(*term, budget);
            if (!part)
                return std::nullopt;
            // A term that cannot change the outcome is dropped: True in an and, False in an or.
            if (part->kind == (isAnd ? RowCondition::Kind::Always : RowCondition::Kind::Never))
                continue;
            // One term that decides the chain makes it constant: `{T.F} = "x" and False` is Never,
            // and the terms after it are not visited.
            if (part->kind == (isAnd ? RowCondition::Kind::Never : RowCondition::Kind::Always))
                return std::move(*part);
            parts.push_back(std::move(*part));
        }
        if (parts.size() == 1)
            return std::move(parts.front());
        return isAnd ? RowCondition::all(std::move(parts)) : RowCondition::any(std::move(parts));
    }
    case Node::Kind::Compare:
        // Charged before the sides are looked at, so a comparison of constants costs one as well.
        // `{T.F} = True` costs two: one for the comparison and one for the boolean field.
        if (--budget < 0)
            return std::nullopt;
        return comparisonOf(node, budget);
    }
    return std::nullopt;
}

// The parts of the outermost "and", each answered by the database where it can be, as many as the
// budget holds.
void pushDownParts(const Node& node, std::vector<RowCondition>& parts, int& budget) {
    // An and can be taken apart because each term must hold by itself: leaving one out only lets
    // extra records through, which selects() removes later. An or is kept whole, since leaving out
    // one of its terms would lose records.
    if (node.kind == Node::Kind::And) {
        for (const auto& term : node.terms)
            pushDownParts(*term, parts, budget);
        return;
    }
    // Works on a copy, so a term that fails costs nothing. With 64 left, an or of 70 comparisons
    // is refused, and a single comparison after it is still accepted and leaves 63.
    int left = budget;
    if (std::optional<RowCondition> part = conditionOf(node, left)) {
        // A term that holds for every record narrows nothing.
        if (!part->selectsEverything())
            parts.push_back(std::move(*part));
        budget = left;
    }
}

} // namespace

// The flag is true when the condition is the whole formula and false when it only narrows the
// records. For `{T.F} = "x" and {T.D} < Date(2001, 2, 3)` the text comparison goes to the database
// with false, as dates are compared here.
SelectionFormula::PushDown SelectionFormula::pushDown() const {
    if (!root_)
        return {RowCondition::always(), true};
    int budget = pushedComparisonLimit;
    if (std::optional<RowCondition> whole = conditionOf(*root_, budget))
        return {std::move(*whole), true};
    std::vector<RowCondition> parts;
    // The attempt at the whole formula has used up some of the budget, so the count starts afresh
    // for the parts.
    budget = pushedComparisonLimit;
    pushDownParts(*root_, parts, budget);
    // Nothing could be translated, so the database returns every record and the formula does all
    // the selecting.
    if (parts.empty())
        return {RowCondition::always(), false};
    return {parts.size() == 1 ? std::move(parts.front()) : RowCondition::all(std::move(parts)), false};
}

// Defaulted here and not where they are declared, because freeing the tree needs the full
// definition of Node.
SelectionFormula::SelectionFormula(SelectionFormula&&) noexcept = default;
SelectionFormula& SelectionFormula::operator=(SelectionFormula&&) noexcept = default;
SelectionFormula::~SelectionFormula() = default;

// Gives the full answer for one record whatever pushDown() handed over, so testing a record that
// the database has already filtered does no harm.
bool SelectionFormula::selects(const FormulaRow& row) const {
    return !root_ || root_->evaluate(row).boolean;
}
