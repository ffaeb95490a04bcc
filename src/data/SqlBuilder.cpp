#include "SqlBuilder.h"

// A statement's parameters as they are added, each named by the dialect.
class SqlBuilder::Where {
public:
    Where(const SqlDialect& dialect, const TableSchema& table, std::vector<SqlParameter>& parameters)
        : dialect_(dialect), table_(table), parameters_(parameters) {}

    QByteArray parameter(SqlParameter value) {
        parameters_.push_back(std::move(value));
        return dialect_.placeholder(static_cast<int>(parameters_.size()));
    }
    QByteArray text(const QByteArray& value) { return parameter(SqlParameter::ofText(value)); }
    QByteArray integer(std::int64_t value) { return parameter(SqlParameter::ofInteger(value)); }

    // The conditions of a read, joined by AND.
    QByteArray of(const TableRead& read) {
        QByteArray sql = condition(read.where);
        if (read.after)
            sql += " AND " + dialect_.identity() + " > " + integer(*read.after);
        if (read.upTo)
            sql += " AND " + dialect_.identity() + " <= " + integer(*read.upTo);
        return sql;
    }
    static bool selectsEverything(const TableRead& read) {
        return read.where.selectsEverything() && !read.after && !read.upTo;
    }

private:
    QByteArray field(int position) const { return quoted(table_.fields[static_cast<size_t>(position)].name); }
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
        case RowCondition::Kind::TextEquals: {
            const QByteArray compared = dialect_.textColumn(field(c.field)) + " = " + text(c.text);
            if (c.text.isEmpty())
                return "(" + compared + " OR " + field(c.field) + " IS NULL)";
            return "(" + compared + " AND " + field(c.field) + " IS NOT NULL)";
        }
        case RowCondition::Kind::TextDiffers: {
            const QByteArray compared = dialect_.textColumn(field(c.field)) + " <> " + text(c.text);
            if (c.text.isEmpty())
                return "(" + compared + " AND " + field(c.field) + " IS NOT NULL)";
            return "(" + compared + " OR " + field(c.field) + " IS NULL)";
        }
        case RowCondition::Kind::BooleanIs:
            return dialect_.booleanIs(field(c.field), c.boolean);
        case RowCondition::Kind::Not:
            return "(NOT " + condition(c.parts.at(0)) + ")";
        case RowCondition::Kind::All:
            return join(c.parts, " AND ", dialect_.trueLiteral());
        case RowCondition::Kind::Any:
            return join(c.parts, " OR ", dialect_.falseLiteral());
        }
        return dialect_.trueLiteral();
    }

    const SqlDialect& dialect_;
    const TableSchema& table_;
    std::vector<SqlParameter>& parameters_;
};

QByteArray SqlBuilder::quoted(const char* name) {
    return '"' + QByteArray(name) + '"';
}

std::vector<int> SqlBuilder::allFields(const TableSchema& table) {
    std::vector<int> fields(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i)
        fields[static_cast<size_t>(i)] = i;
    return fields;
}

QByteArray SqlBuilder::fieldList(const TableSchema& table, const std::vector<int>& fields) const {
    QByteArray list;
    for (const int field : fields)
        list += (list.isEmpty() ? "" : ", ") + quoted(table.fields[static_cast<size_t>(field)].name);
    return list;
}

SqlStatement SqlBuilder::select(const TableRead& read) const {
    SqlStatement statement;
    Where where(dialect_, read.table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity();
    if (!read.fields.empty())
        statement.sql += ", " + fieldList(read.table, read.fields);
    statement.sql +=
        " FROM " + quoted(read.table.name) + " WHERE " + where.of(read) + " ORDER BY " + dialect_.identity();
    if (read.limit >= 0)
        statement.sql += " LIMIT " + where.integer(read.limit);
    else if (read.skip > 0)
        statement.sql += " LIMIT " + dialect_.noLimit();
    if (read.skip > 0)
        statement.sql += " OFFSET " + where.integer(read.skip);
    return statement;
}

SqlStatement SqlBuilder::count(const TableRead& read) const {
    SqlStatement statement;
    Where where(dialect_, read.table, statement.parameters);
    statement.sql = "SELECT count(*) FROM " + quoted(read.table.name);
    // Without a condition an engine may count the table's pages instead of stepping through its records.
    if (!Where::selectsEverything(read))
        statement.sql += " WHERE " + where.of(read);
    return statement;
}

SqlStatement SqlBuilder::extent(const TableRead& read) const {
    SqlStatement counted = count(read);
    counted.sql =
        "SELECT (SELECT max(" + dialect_.identity() + ") FROM " + quoted(read.table.name) + "), (" + counted.sql + ")";
    return counted;
}

SqlStatement SqlBuilder::selectRecords(const TableSchema& table, const std::vector<int>& fields,
                                       const std::vector<RecordId>& ids) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity();
    if (!fields.empty())
        statement.sql += ", " + fieldList(table, fields);
    statement.sql += " FROM " + quoted(table.name) + " WHERE " +
                     dialect_.identityIn(where.text(dialect_.identityList(ids))) + " ORDER BY " + dialect_.identity();
    return statement;
}

SqlStatement SqlBuilder::selectBySaveKey(const TableSchema& table, const QByteArray& key) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + dialect_.identity() + ", " + fieldList(table, allFields(table)) + " FROM " +
                    quoted(table.name) + " WHERE " + dialect_.saveKeyColumn() + " = " + where.text(key);
    return statement;
}

SqlStatement SqlBuilder::selectRecord(const TableSchema& table, RecordId id) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    statement.sql = "SELECT " + fieldList(table, allFields(table)) + " FROM " + quoted(table.name) + " WHERE " +
                    dialect_.identity() + " = " + where.integer(id);
    return statement;
}

SqlStatement SqlBuilder::insert(const TableSchema& table, const StoredValues& values) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
    QByteArray placeholders;
    for (int i = 0; i < table.fieldCount(); ++i)
        placeholders += (i > 0 ? ", " : "") +
                        where.parameter(dialect_.written(table.fields[i].kind, values[static_cast<size_t>(i)]));
    const QByteArray fields = fieldList(table, allFields(table));
    statement.sql = "INSERT INTO " + quoted(table.name) + " (" + fields + ") VALUES (" + placeholders + ") RETURNING " +
                    dialect_.identity() + ", " + fields;
    return statement;
}

SqlStatement SqlBuilder::insertOnce(const TableSchema& table, const StoredValues& values, const QByteArray& key) const {
    SqlStatement statement = insert(table, values);
    Where where(dialect_, table, statement.parameters);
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

QByteArray SqlBuilder::insertAll(const TableSchema& table) const {
    QByteArray placeholders;
    for (int i = 1; i <= table.fieldCount(); ++i)
        placeholders += (i > 1 ? ", " : "") + dialect_.placeholder(i);
    return "INSERT INTO " + quoted(table.name) + " (" + fieldList(table, allFields(table)) + ") VALUES (" +
           placeholders + ")";
}

namespace {
// " AND field IS NOT DISTINCT FROM value" for every field: NULL equals NULL.
QByteArray unchanged(const TableSchema& table, const StoredValues& expected, const SqlDialect& dialect,
                     const std::function<QByteArray(SqlParameter)>& parameter) {
    QByteArray sql;
    for (int i = 0; i < table.fieldCount(); ++i) {
        sql += " AND " + SqlBuilder::quoted(table.fields[i].name) + " IS NOT DISTINCT FROM " +
               parameter(dialect.written(table.fields[i].kind, expected[static_cast<size_t>(i)]));
    }
    return sql;
}
} // namespace

SqlStatement SqlBuilder::update(const TableSchema& table, RecordId id, const StoredValues& values,
                                const StoredValues* expected) const {
    SqlStatement statement;
    Where where(dialect_, table, statement.parameters);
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
    statement.sql += " RETURNING 1";
    return statement;
}

QByteArray SqlBuilder::createTable(const TableSchema& table, const std::vector<int>& fields) const {
    QByteArray columns;
    for (const int field : fields) {
        const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
        columns += (columns.isEmpty() ? "" : ", ") + quoted(schema.name) + ' ' + dialect_.columnType(schema.kind);
    }
    return "CREATE TABLE " + quoted(table.name) + " (" + columns + ")";
}

QByteArray SqlBuilder::addField(const TableSchema& table, int field) const {
    const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
    return "ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(schema.name) + ' ' +
           dialect_.columnType(schema.kind);
}

QByteArray SqlBuilder::addIdentity(const TableSchema& table) const {
    if (dialect_.identityDeclaration().isEmpty())
        return {};
    return "ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + dialect_.identity() + ' ' +
           dialect_.identityDeclaration();
}

std::vector<QByteArray> SqlBuilder::addSaveKey(const TableSchema& table) const {
    const QByteArray column = dialect_.saveKeyColumn();
    if (column.isEmpty())
        return {};
    return {"ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + column + ' ' + dialect_.saveKeyType(),
            "CREATE UNIQUE INDEX IF NOT EXISTS " + quoted((QByteArray(table.name) + "_" + column).constData()) +
                " ON " + quoted(table.name) + " (" + column + ")"};
}

QByteArray SqlBuilder::createIndex(const Schema::IndexSchema& index) const {
    const QByteArray column = quoted(index.table->fields[static_cast<size_t>(index.field)].name);
    return QByteArray(index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") +
           quoted(index.name) + " ON " + quoted(index.table->name) + " (" + dialect_.textColumn(column) + ")";
}
