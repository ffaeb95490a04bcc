/*
 * Turns reads, changes and history queries into SQL text with a list of parameters beside it;
 * nothing is executed here. A method opens a Where over its statement's parameter list, and each
 * value added through it joins the list and yields the placeholder to put into the text. Values
 * therefore stay out of the SQL, while table and field names come from the schema and are written
 * in quotes. Whatever differs between engines, such as the identity column, literals and column
 * types, is asked of the dialect. The order of the result columns is part of the contract with the
 * code that reads the rows.
 */
#include "SqlBuilder.h"

// A statement's parameters as they are added, each named by the dialect.
class SqlBuilder::Where {
public:
    // All three are kept as references, so the statement whose parameters are passed must outlive
    // this object. A list that already holds values is continued, which insertOnce() relies on.
    Where(const SqlDialect& dialect, const TableSchema& table, std::vector<SqlParameter>& parameters)
        : dialect_(dialect), table_(table), parameters_(parameters) {}

    QByteArray parameter(SqlParameter value) {
        // The value goes in first, so the size is its number counted from 1: the first value gets
        // placeholder 1, the next 2. A placeholder belongs to its number, so it may be repeated in
        // the text without adding the value again.
        parameters_.push_back(std::move(value));
        return dialect_.placeholder(static_cast<int>(parameters_.size()));
    }
    QByteArray text(const QByteArray& value) { return parameter(SqlParameter::ofText(value)); }
    QByteArray integer(std::int64_t value) { return parameter(SqlParameter::ofInteger(value)); }

    // The conditions of a read, joined by AND.
    QByteArray of(const TableRead& read) {
        // The condition comes first and is never empty, so the bounds can simply be appended with
        // AND. The lower bound is exclusive and the upper one inclusive: after 10 and up to 20
        // covers identities 11 to 20.
        QByteArray sql = condition(read.where);
        if (read.after)
            sql += " AND " + dialect_.identity() + " > " + integer(*read.after);
        if (read.upTo)
            sql += " AND " + dialect_.identity() + " <= " + integer(*read.upTo);
        return sql;
    }
    // Looks at the conditions alone; a limit or a skip in the read does not count as one.
    static bool selectsEverything(const TableRead& read) {
        return read.where.selectsEverything() && !read.after && !read.upTo;
    }

private:
    // The position is not checked, so it must be valid for the table this object was made with.
    QByteArray field(int position) const { return quoted(table_.fields[static_cast<size_t>(position)].name); }
    // An empty list gives the neutral value the caller passes: true for AND, false for OR. The
    // parentheses keep a nested OR together when it stands inside an AND.
    QByteArray join(const std::vector<RowCondition>& parts, const char* op, const QByteArray& none) {
        if (parts.empty())
            return none;
        QByteArray sql = "(";
        for (size_t i = 0; i < parts.size(); ++i)
            sql += (i > 0 ? op : "") + condition(parts[i]);
        return sql + ")";
    }
    // Each part is true or false, never NULL, so NOT and OR give what the program's own test gives:
    // a NULL text reads as the empty text. `field = value` stands alone where it can, so an index
    // finds it.
    QByteArray condition(const RowCondition& c) {
        switch (c.kind) {
        case RowCondition::Kind::Always:
            return dialect_.trueLiteral();
        case RowCondition::Kind::Never:
            return dialect_.falseLiteral();
        // With a NULL field and the text A, the comparison is NULL, but NULL AND false is false,
        // so a NOT around it gives true. With the empty text, NULL OR true is true, so a NULL
        // field matches.
        case RowCondition::Kind::TextEquals: {
            const QByteArray compared = dialect_.textColumn(field(c.field)) + " = " + text(c.text);
            if (c.text.isEmpty())
                return "(" + compared + " OR " + field(c.field) + " IS NULL)";
            return "(" + compared + " AND " + field(c.field) + " IS NOT NULL)";
        }
        // The exact opposite of TextEquals: a NULL field differs from A (NULL OR true) but not
        // from the empty text (NULL AND false).
        case RowCondition::Kind::TextDiffers: {
            const QByteArray compared = dialect_.textColumn(field(c.field)) + " <> " + text(c.text);
            if (c.text.isEmpty())
                return "(" + compared + " AND " + field(c.field) + " IS NOT NULL)";
            return "(" + compared + " OR " + field(c.field) + " IS NULL)";
        }
        case RowCondition::Kind::BooleanIs:
            return dialect_.booleanIs(field(c.field), c.boolean);
        case RowCondition::Kind::Not:
            // A Not needs one part; without it, at() throws std::out_of_range. Further parts are
            // ignored.
            return "(NOT " + condition(c.parts.at(0)) + ")";
        case RowCondition::Kind::All:
            return join(c.parts, " AND ", dialect_.trueLiteral());
        case RowCondition::Kind::Any:
            return join(c.parts, " OR ", dialect_.falseLiteral());
        }
        // Reached by a kind that has no case above, which then puts no restriction on the read. A
        // new kind needs its own case.
        return dialect_.trueLiteral();
    }

    const SqlDialect& dialect_;
    const TableSchema& table_;
    std::vector<SqlParameter>& parameters_;
};

// The quotes keep the case of names such as Nama_Peserta, which SQL may otherwise fold. A double
// quote inside the name is not doubled, so a name must not contain one.
QByteArray SqlBuilder::quoted(const char* name) {
    return '"' + QByteArray(name) + '"';
}

std::vector<int> SqlBuilder::allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}

// The columns follow the order of the given positions, and so do the values in the result. An
// empty list gives an empty text, so callers that allow one must leave out the comma before it.
QByteArray SqlBuilder::fieldList(const TableSchema& table, const std::vector<int>& fields) const {
    QByteArray list;
    for (const int field : fields)
        list += (list.isEmpty() ? "" : ", ") + quoted(table.fields[static_cast<size_t>(field)].name);
    return list;
}

// The identity is the first result column, so the requested fields start at column 1; with no
// fields the rows hold identities alone. Ordering by identity lets a caller go on from the last
// one it saw through the read's lower bound.
SqlStatement SqlBuilder::select(const TableRead& read) const {
    SqlStatement statement;
    Where where(dialect_, read.table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity();
    if (!read.fields.empty())
        statement.sql += ", " + fieldList(read.table, read.fields);
    statement.sql +=
        " FROM " + quoted(read.table.name) + " WHERE " + where.of(read) + " ORDER BY " + dialect_.identity();
    // A negative limit means no limit, while 0 asks for no rows. Some engines accept OFFSET only
    // after LIMIT, so a skip without a limit first writes the dialect's own form of "no limit".
    if (read.limit >= 0)
        statement.sql += " LIMIT " + where.integer(read.limit);
    else if (read.skip > 0)
        statement.sql += " LIMIT " + dialect_.noLimit();
    if (read.skip > 0)
        statement.sql += " OFFSET " + where.integer(read.skip);
    return statement;
}

// The limit, skip and field list of the read play no part: the result is the number of all records
// that meet its conditions.
SqlStatement SqlBuilder::count(const TableRead& read) const {
    SqlStatement statement;
    Where where(dialect_, read.table, statement.parameters);
    statement.sql = "SELECT count(*) FROM " + quoted(read.table.name);
    // Without a condition an engine may count the table's pages instead of stepping through its records.
    if (!Where::selectsEverything(read))
        statement.sql += " WHERE " + where.of(read);
    return statement;
}

// Gives one row of two values: the highest identity in the whole table, whether or not that record
// meets the conditions, and the count of those that do. The first is NULL for an empty table. It
// adds no parameters, so the placeholders inside the count stay valid.
SqlStatement SqlBuilder::extent(const TableRead& read) const {
    SqlStatement counted = count(read);
    counted.sql =
        "SELECT (SELECT max(" + dialect_.identity() + ") FROM " + quoted(read.table.name) + "), (" + counted.sql + ")";
    return counted;
}

SqlStatement SqlBuilder::selectRecords(const TableSchema& table, const std::vector<int>& fields,
                                       const std::vector<RecordId>& ids) const {
    // The identities travel together as one text parameter, so the SQL stays the same however many
    // there are. Rows come back by identity, not in the order of the list, so the caller must
    // match them by the first column.
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity();
    if (!fields.empty())
        statement.sql += ", " + fieldList(table, fields);
    statement.sql += " FROM " + quoted(table.name) + " WHERE " +
                     dialect_.identityIn(where.text(dialect_.identityList(ids))) + " ORDER BY " + dialect_.identity();
    return statement;
}

// Needs a dialect with a save key column. The unique index from addSaveKey() means at most one
// row, laid out as in insert(): the identity, then all fields.
SqlStatement SqlBuilder::selectBySaveKey(const TableSchema& table, const QByteArray& key) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity() + ", " + fieldList(table, allFields(table)) + " FROM " +
                    quoted(table.name) + " WHERE " + dialect_.saveKeyColumn() + " = " + where.text(key);
    return statement;
}

// The identity is not repeated in the result, since the caller has it: field 0 is column 0 here,
// not column 1 as in select().
SqlStatement SqlBuilder::selectRecord(const TableSchema& table, RecordId id) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + fieldList(table, allFields(table)) + " FROM " + quoted(table.name) + " WHERE " +
                    dialect_.identity() + " = " + where.integer(id);
    return statement;
}

// The values must be in schema order, one for each field, and the dialect converts each by its
// field's kind. RETURNING hands back the identity and the fields as the engine stored them, which
// saves a second read.
SqlStatement SqlBuilder::insert(const TableSchema& table, const StoredValues& values) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    QByteArray placeholders;
    // The fields take the placeholders from 1 up to the field count; insertOnce() counts on these
    // numbers.
    for (int i = 0; i < table.fieldCount(); ++i)
        placeholders += (i > 0 ? ", " : "") +
                        where.parameter(dialect_.written(table.fields[i].kind, values[static_cast<size_t>(i)]));
    const QByteArray fields = fieldList(table, allFields(table));
    // Empty when the engine numbers records by itself. Otherwise this is an expression that has to
    // stand first in both the column list and the values.
    const QByteArray identity = dialect_.newIdentity(table);
    statement.sql = "INSERT INTO " + quoted(table.name) + " (" +
                    (identity.isEmpty() ? QByteArray() : dialect_.identity() + ", ") + fields + ") VALUES (" +
                    (identity.isEmpty() ? QByteArray() : identity + ", ") + placeholders + ") RETURNING " +
                    dialect_.identity() + ", " + fields;
    return statement;
}

// Adds the record unless one with this key exists, so a save can be repeated after a lost answer
// without making a second record. The first result column is false for a record just added and
// true for one that was already stored; the identity and the fields follow.
SqlStatement SqlBuilder::insertOnce(const TableSchema& table, const StoredValues& values, const QByteArray& key) const {
    // Taken for its parameters; the SQL is replaced below. The new text leaves out the identity,
    // so the engine has to supply it.
    SqlStatement statement = insert(table, values);
    Where where(dialect_, table, statement.parameters);
    // The key follows the field values: for Tunit with its two fields it is parameter 3. The same
    // placeholder is used for the insert and for the lookup, so the key is bound once.
    const QByteArray keyParameter = where.text(key);
    const QByteArray keyColumn = dialect_.saveKeyColumn();
    const QByteArray fields = fieldList(table, allFields(table));
    const QByteArray name = quoted(table.name);
    QByteArray placeholders;
    for (int i = 1; i <= table.fieldCount(); ++i)
        placeholders += (i > 1 ? ", " : "") + dialect_.placeholder(i);
    // The stored one is read in the same statement: within it the record just added is not seen yet,
    // so exactly one of the two parts gives a row.
    statement.sql = "WITH added AS (INSERT INTO " + name + " (" + fields + ", " + keyColumn + ") VALUES (" +
                    placeholders + ", " + keyParameter + ") ON CONFLICT (" + keyColumn + ") DO NOTHING RETURNING " +
                    dialect_.identity() + ", " + fields + ") SELECT " + dialect_.falseLiteral() +
                    ", * FROM added UNION ALL SELECT " + dialect_.trueLiteral() + ", " + dialect_.identity() + ", " +
                    fields + " FROM " + name + " WHERE " + keyColumn + " = " + keyParameter;
    return statement;
}

// Gives the text alone, to be run with values the caller binds for each record. With the identity
// everything moves up by one: for Tunit it is 1 and the fields are 2 and 3, without it the fields
// are 1 and 2.
QByteArray SqlBuilder::insertAll(const TableSchema& table, bool withIdentity) const {
    QByteArray placeholders;
    const int count = table.fieldCount() + (withIdentity ? 1 : 0);
    for (int i = 1; i <= count; ++i)
        placeholders += (i > 1 ? ", " : "") + dialect_.placeholder(i);
    return "INSERT INTO " + quoted(table.name) + " (" + (withIdentity ? dialect_.identity() + ", " : QByteArray()) +
           fieldList(table, allFields(table)) + ") VALUES (" + placeholders + ")";
}

namespace {
// " AND field IS NOT DISTINCT FROM value" for every field: NULL equals NULL.
QByteArray unchanged(const TableSchema& table, const StoredValues& expected, const SqlDialect& dialect,
                     const std::function<QByteArray(SqlParameter)>& parameter) {
    // The expected values pass through the same conversion as values being saved, so they are
    // compared in their stored form. The text starts with AND and must follow an existing
    // condition.
    QByteArray sql;
    for (int i = 0; i < table.fieldCount(); ++i) {
        sql += " AND " + SqlBuilder::quoted(table.fields[i].name) + " IS NOT DISTINCT FROM " +
               parameter(dialect.written(table.fields[i].kind, expected[static_cast<size_t>(i)]));
    }
    return sql;
}
} // namespace

// With expected values, the record is changed only if all its fields still hold them, so another
// user's change is not overwritten; without them it is changed regardless. No returned row means
// that the record is gone or differs, and this result does not tell which.
SqlStatement SqlBuilder::update(const TableSchema& table, RecordId id, const StoredValues& values,
                                const StoredValues* expected) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    // Parameters are numbered as they are added: for Tunit the new values are 1 and 2, the
    // identity 3, and the expected values 4 and 5.
    QByteArray assignments;
    for (int i = 0; i < table.fieldCount(); ++i) {
        assignments += (i > 0 ? ", " : "") + quoted(table.fields[i].name) + " = " +
                       where.parameter(dialect_.written(table.fields[i].kind, values[static_cast<size_t>(i)]));
    }
    statement.sql = "UPDATE " + quoted(table.name) + " SET " + assignments + " WHERE " + dialect_.identity() + " = " +
                    where.integer(id);
    if (expected)
        statement.sql +=
            unchanged(table, *expected, dialect_, [&where](SqlParameter p) { return where.parameter(std::move(p)); });
    statement.sql += " RETURNING " + fieldList(table, allFields(table));
    return statement;
}

SqlStatement SqlBuilder::remove(const TableSchema& table, RecordId id, const StoredValues* expected) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "DELETE FROM " + quoted(table.name) + " WHERE " + dialect_.identity() + " = " + where.integer(id);
    if (expected)
        statement.sql +=
            unchanged(table, *expected, dialect_, [&where](SqlParameter p) { return where.parameter(std::move(p)); });
    // A row comes back exactly when the record was deleted, so the caller can tell success from a
    // missing or changed record.
    statement.sql += " RETURNING 1";
    return statement;
}

// The columns are those of the given positions, in that order. The identity and the save key are
// not schema fields; addIdentity() and addSaveKey() have statements for them.
QByteArray SqlBuilder::createTable(const TableSchema& table, const std::vector<int>& fields) const {
    QByteArray columns;
    for (const int field : fields) {
        const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
        columns += (columns.isEmpty() ? "" : ", ") + quoted(schema.name) + ' ' + dialect_.columnType(schema.kind);
    }
    return "CREATE TABLE " + quoted(table.name) + " (" + columns + ")";
}

// The engine puts the new column after the existing ones, whatever its position in the schema. The
// statements here name their columns for this reason and do not rely on the table's physical
// order.
QByteArray SqlBuilder::addField(const TableSchema& table, int field) const {
    const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
    return "ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(schema.name) + ' ' +
           dialect_.columnType(schema.kind);
}

// An empty result means the dialect declares no identity column, so there is no statement to run.
QByteArray SqlBuilder::addIdentity(const TableSchema& table) const {
    if (dialect_.identityDeclaration().isEmpty())
        return {};
    return "ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + dialect_.identity() + ' ' +
           dialect_.identityDeclaration();
}

// The list is empty for a dialect without save keys. Otherwise the order counts, because the index
// needs the column. The index also has to be unique for the ON CONFLICT clause of insertOnce() to
// be accepted.
std::vector<QByteArray> SqlBuilder::addSaveKey(const TableSchema& table) const {
    const QByteArray column = dialect_.saveKeyColumn();
    if (column.isEmpty())
        return {};
    return {"ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + column + ' ' + dialect_.saveKeyType(),
            "CREATE UNIQUE INDEX IF NOT EXISTS " + quoted((QByteArray(table.name) + "_" + column).constData()) +
                " ON " + quoted(table.name) + " (" + column + ")"};
}

// The column is wrapped by textColumn() just as in the TextEquals condition, since an engine uses
// an index on an expression only for the same expression. IF NOT EXISTS goes by the name alone: a
// changed definition under an old name leaves the old index in place.
QByteArray SqlBuilder::createIndex(const Schema::IndexSchema& index) const {
    const QByteArray column = quoted(index.table->fields[static_cast<size_t>(index.field)].name);
    return QByteArray(index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") +
           quoted(index.name) + " ON " + quoted(index.table->name) + " (" + dialect_.textColumn(column) + ")";
}

namespace {
// The history's columns, in the order historySelect() gives them.
constexpr const char* historyColumns[] = {"id",    "waktu",   "pengguna", "tabel", "data",
                                          "jenis", "sebelum", "sesudah",  "asal"};

QByteArray historyTable() {
    return SqlBuilder::quoted(History::tableName);
}

// A moment as the history keeps it: the day's start for a date.
QByteArray dayStart(const QDate& day) {
    return day.toString(Qt::ISODate).toUtf8() + " 00:00:00";
}
} // namespace

std::vector<QByteArray> SqlBuilder::createHistory() const {
    const QByteArray table = historyTable();
    // The table comes first because the indexes refer to it. Each statement has IF NOT EXISTS, so
    // the list can be run again on a database that already has them.
    std::vector<QByteArray> statements;
    statements.push_back("CREATE TABLE IF NOT EXISTS " + table + " (id " + dialect_.historyNumberDeclaration() +
                         ", waktu " + dialect_.momentType() +
                         " NOT NULL, pengguna text NOT NULL, tabel text NOT NULL, "
                         "data " +
                         dialect_.integerType() + " NOT NULL, jenis text NOT NULL, sebelum " + dialect_.jsonType() +
                         ", sesudah " + dialect_.jsonType() + ", asal " + dialect_.integerType() + ")");
    // Every read of the windows is a range of one of these, newest first, a page at a time: a table's
    // history, one clerk's, one kind's, and one record's.
    const char* indexes[][2] = {{"diklat_riwayat_waktu", "tabel, waktu, id"},
                                {"diklat_riwayat_pengguna", "tabel, pengguna, waktu, id"},
                                {"diklat_riwayat_jenis", "tabel, jenis, waktu, id"},
                                {"diklat_riwayat_data", "tabel, data, id"}};
    for (const auto& index : indexes)
        statements.push_back("CREATE INDEX IF NOT EXISTS " + quoted(index[0]) + " ON " + table + " (" + index[1] + ")");
    return statements;
}

SqlStatement SqlBuilder::historyInsert(const HistoryEntry& entry) const {
    SqlStatement statement;
    // The entry's table must be set: its name is stored, and its fields give the JSON of the
    // values their meaning.
    Where where(dialect_, *entry.table, statement.parameters);
    // A missing before or after image is bound as a default parameter, and the two columns are
    // declared without NOT NULL to allow for it.
    const auto json = [&where, &entry](const std::optional<StoredValues>& values) {
        return values ? where.text(History::valuesJson(*entry.table, *values)) : where.parameter({});
    };
    // A copy keeps each entry's number; a new entry takes the next.
    QByteArray values = entry.number > 0 ? where.integer(entry.number) + ", " : QByteArray();
    values += dialect_.momentParameter(where.text(entry.when.toUtf8()));
    values += ", " + where.text(entry.clerk.toUtf8());
    values += ", " + where.text(QByteArray(entry.table->name));
    values += ", " + where.integer(entry.record);
    values += ", " + where.text(History::storedKind(entry.kind));
    values += ", " + json(entry.before);
    values += ", " + json(entry.after);
    values += ", " + (entry.restoredFrom > 0 ? where.integer(entry.restoredFrom) : where.parameter({}));
    statement.sql = "INSERT INTO " + historyTable() + " (" + (entry.number > 0 ? "id, " : "") +
                    "waktu, pengguna, tabel, data, jenis, sebelum, sesudah, asal) VALUES (" + values + ")";
    return statement;
}

namespace {
QByteArray historyColumnList(const SqlDialect& dialect) {
    QByteArray list;
    // Moments and JSON are read through the dialect's text form, so rows look alike from each
    // engine. The order stays that of historyColumns, which code reading by position depends on.
    for (const char* column : historyColumns) {
        QByteArray named = column;
        if (named == "waktu")
            named = dialect.momentText(named);
        else if (named == "sebelum" || named == "sesudah")
            named = dialect.jsonText(named);
        list += (list.isEmpty() ? "" : ", ") + named;
    }
    return list;
}
} // namespace

SqlStatement SqlBuilder::historySelect(const HistoryRead& read) const {
    SqlStatement statement;
    // A Where needs a table, but only its schema conditions use it. The history conditions below
    // name their columns directly, so tdnp() merely fills the place when the read covers all
    // tables.
    Where where(dialect_, read.table ? *read.table : Schema::tdnp(), statement.parameters);
    // Starting from a condition that is true lets each filter below be appended with AND, in
    // whatever combination they are set.
    QByteArray conditions = dialect_.trueLiteral();
    if (read.table)
        conditions += " AND tabel = " + where.text(QByteArray(read.table->name));
    if (read.record)
        conditions += " AND data = " + where.integer(*read.record);
    if (!read.clerk.isEmpty())
        conditions += " AND pengguna = " + where.text(read.clerk.toUtf8());
    if (read.kind)
        conditions += " AND jenis = " + where.text(History::storedKind(*read.kind));
    if (read.since.isValid())
        conditions += " AND waktu >= " + dialect_.momentParameter(where.text(dayStart(read.since)));
    // The last day is included whole: until the 5th becomes earlier than the start of the 6th, so
    // an entry at 23:59 on the 5th still counts.
    if (read.until.isValid())
        conditions += " AND waktu < " + dialect_.momentParameter(where.text(dayStart(read.until.addDays(1))));
    // A table's pages go by moment and number, which its indexes hold in that order; one record's
    // entries and the whole history in the order they were recorded, by number alone.
    const bool byMoment = read.table && !read.record;
    // Continues after the last entry of the previous page, which stays right when entries are
    // added meanwhile. The pair is compared by moment first, then by number: newest first after
    // 10:00 and number 7, number 6 at 10:00 still follows, but number 8 does not.
    if (read.after) {
        const QByteArray op = read.newestFirst ? " < " : " > ";
        if (byMoment) {
            conditions += " AND (waktu, id)" + op + "(" +
                          dialect_.momentParameter(where.text(read.after->when.toUtf8())) + ", " +
                          where.integer(read.after->number) + ")";
        } else {
            conditions += " AND id" + op + where.integer(read.after->number);
        }
    }
    // Both sort columns take the same direction; otherwise the order would not agree with the pair
    // comparison above, and pages would skip or repeat entries.
    const QByteArray direction = read.newestFirst ? " DESC" : "";
    statement.sql = "SELECT " + historyColumnList(dialect_) + " FROM " + historyTable() + " WHERE " + conditions +
                    " ORDER BY " + (byMoment ? "waktu" + direction + ", " : QByteArray()) + "id" + direction;
    if (read.limit >= 0)
        statement.sql += " LIMIT " + where.integer(read.limit);
    return statement;
}

// Uses the same column list as historySelect(), so one row reader serves both. An unknown number
// gives no row.
SqlStatement SqlBuilder::historyEntry(qint64 number) const {
    SqlStatement statement;
    Where where(dialect_, Schema::tdnp(), statement.parameters);
    statement.sql =
        "SELECT " + historyColumnList(dialect_) + " FROM " + historyTable() + " WHERE id = " + where.integer(number);
    return statement;
}

SqlStatement SqlBuilder::historyClerks(const TableSchema* table) const {
    SqlStatement statement;
    Where where(dialect_, Schema::tdnp(), statement.parameters);
    const QByteArray source = historyTable();
    // The indexes of the history all begin with the table's name, so the stepping below does not
    // work across tables, and the names are collected with DISTINCT.
    if (!table) {
        statement.sql = "SELECT DISTINCT pengguna FROM " + source + " ORDER BY pengguna";
        return statement;
    }
    // One step of the index per clerk: the next name after the one before.
    const QByteArray name = where.text(QByteArray(table->name));
    // After the last clerk min() gives NULL, which ends the recursion and is dropped by the final
    // SELECT. Entries by A, A and B give the steps A, B, NULL and the result A, B; a table without
    // history gives no rows.
    statement.sql = "WITH RECURSIVE clerk(name) AS (SELECT min(pengguna) FROM " + source + " WHERE tabel = " + name +
                    " UNION ALL SELECT (SELECT min(pengguna) FROM " + source + " WHERE tabel = " + name +
                    " AND pengguna > clerk.name) FROM clerk WHERE clerk.name IS NOT NULL) "
                    "SELECT name FROM clerk WHERE name IS NOT NULL";
    return statement;
}

// The given number itself is excluded, so a caller passes the last one it has handled and gets the
// later entries, oldest first. The rows tell which record changed, not how.
SqlStatement SqlBuilder::historySince(qint64 number) const {
    SqlStatement statement;
    Where where(dialect_, Schema::tdnp(), statement.parameters);
    statement.sql =
        "SELECT id, tabel, data FROM " + historyTable() + " WHERE id > " + where.integer(number) + " ORDER BY id";
    return statement;
}

// Gives one row even for an empty history, with NULL in it, so the caller must allow for that
// before using it as a starting point for historySince().
QByteArray SqlBuilder::historyLast() const {
    return "SELECT max(id) FROM " + historyTable();
}
