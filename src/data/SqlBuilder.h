#pragma once

#include "Connection.h"
#include "History.h"
#include "RowCondition.h"
#include "Schema.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// A value a statement binds: a text, NULL or an integer. Values never become part of the SQL text.
struct SqlParameter {
    enum class Kind { Text, Null, Integer };
    Kind kind = Kind::Null;
    QByteArray text;
    std::int64_t integer = 0;

    static SqlParameter ofText(QByteArray text) { return {Kind::Text, std::move(text), 0}; }
    static SqlParameter ofInteger(std::int64_t value) { return {Kind::Integer, {}, value}; }
};

// One statement's SQL with its parameters, numbered from 1 in their order.
struct SqlStatement {
    QByteArray sql;
    std::vector<SqlParameter> parameters;
};

// What sets one engine's SQL apart: how it names parameters and the record's identity, its column
// types, how it compares texts byte for byte and reads a stored boolean, and how it takes a list of
// identities. Each engine class implements it; the shape of every statement is SqlBuilder's.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The parameter with this number ("?1", "$1").
    virtual QByteArray placeholder(int number) const = 0;
    // The column that holds a record's identity, whose order is the order of entry.
    virtual QByteArray identity() const = 0;
    // What a new table's identity column is declared as, or empty when the engine keeps one itself.
    virtual QByteArray identityDeclaration() const = 0;
    virtual QByteArray columnType(FieldKind kind) const = 0;
    // `column` as compared with a text byte for byte; also the form an index on it is made in.
    virtual QByteArray textColumn(const QByteArray& column) const = 0;
    // True when `column`, read as a stored boolean (FieldText::parseStoredBoolean), is `value`.
    virtual QByteArray booleanIs(const QByteArray& column, bool value) const = 0;
    virtual QByteArray trueLiteral() const = 0;
    virtual QByteArray falseLiteral() const = 0;
    // What LIMIT takes for no limit at all, for a read that only skips records.
    virtual QByteArray noLimit() const = 0;
    // True when the identity is one of those that the parameter lists (identityList()).
    virtual QByteArray identityIn(const QByteArray& parameter) const = 0;
    virtual QByteArray identityList(const std::vector<RecordId>& ids) const = 0;
    // The identity a new record of `table` takes, as an expression, when the engine's own would
    // give it one that a deleted record had (its history would then name two records); empty when
    // the engine never does.
    virtual QByteArray newIdentity(const TableSchema& table) const = 0;
    // A field's value as the engine binds it for writing.
    virtual SqlParameter written(FieldKind kind, const StoredValue& value) const = 0;
    // The hidden column of each new record's save key and its type, or empty for an engine that
    // keeps none.
    virtual QByteArray saveKeyColumn() const { return {}; }
    virtual QByteArray saveKeyType() const { return {}; }

    // The history's columns: its numbering (kept by a copy), whole numbers, a moment to the second,
    // a record's values as JSON; and how a read gives the last two as text, and takes a moment.
    virtual QByteArray historyNumberDeclaration() const = 0;
    virtual QByteArray integerType() const = 0;
    virtual QByteArray momentType() const = 0;
    virtual QByteArray jsonType() const = 0;
    virtual QByteArray momentText(const QByteArray& column) const = 0;
    virtual QByteArray jsonText(const QByteArray& column) const = 0;
    virtual QByteArray momentParameter(const QByteArray& placeholder) const = 0;

protected:
    SqlDialect() = default;
};

// The statements every engine runs, written once over its dialect. Names come from the fixed
// schema, never from outside, and are always quoted; values are always parameters.
class SqlBuilder {
public:
    explicit SqlBuilder(const SqlDialect& dialect) : dialect_(dialect) {}

    static QByteArray quoted(const char* name);

    // The identity, then the read's fields, of the records it selects, in the order of entry.
    SqlStatement select(const TableRead& read) const;
    SqlStatement count(const TableRead& read) const;
    // The table's last identity and the count of what the read selects, in one statement.
    SqlStatement extent(const TableRead& read) const;
    // The identity and `fields` of the records with the identities of the one parameter.
    SqlStatement selectRecords(const TableSchema& table, const std::vector<int>& fields,
                               const std::vector<RecordId>& ids) const;
    // The identity and every field of the record that carries this save key.
    SqlStatement selectBySaveKey(const TableSchema& table, const QByteArray& key) const;
    // Every field of the record with this identity.
    SqlStatement selectRecord(const TableSchema& table, RecordId id) const;
    // The new record, given back with its identity and every field as stored.
    SqlStatement insert(const TableSchema& table, const StoredValues& values) const;
    // The same with the save's key: a record that carries the key already is given back instead,
    // and nothing is stored. The first column says which: true for the record stored before.
    SqlStatement insertOnce(const TableSchema& table, const StoredValues& values, const QByteArray& key) const;
    // An insert of every field with its parameters still to bind, for a load; with the identity
    // first when `withIdentity`.
    QByteArray insertAll(const TableSchema& table, bool withIdentity = false) const;
    // Every field of the record; when `expected` is given, only while it still holds those values.
    // Gives back every field as stored.
    SqlStatement update(const TableSchema& table, RecordId id, const StoredValues& values,
                        const StoredValues* expected) const;
    // The record goes; when `expected` is given, only while it still holds those values. Gives back
    // one row when it went.
    SqlStatement remove(const TableSchema& table, RecordId id, const StoredValues* expected) const;

    // The table with the fields it had before any schema step added one, and with its identity
    // column when the engine declares one.
    QByteArray createTable(const TableSchema& table, const std::vector<int>& fields) const;
    QByteArray addField(const TableSchema& table, int field) const;
    QByteArray addIdentity(const TableSchema& table) const;
    // The save key's column and the unique index that finds a record by it.
    std::vector<QByteArray> addSaveKey(const TableSchema& table) const;
    QByteArray createIndex(const Schema::IndexSchema& index) const;

    // The history of changes (History.h): its table and indexes, without the engine's own additions.
    std::vector<QByteArray> createHistory() const;
    // One entry, its moment and clerk given.
    SqlStatement historyInsert(const HistoryEntry& entry) const;
    // The entries the read selects, in its order: number, moment, clerk, table, record, kind, before,
    // after, restored from (History::entryFrom reads them).
    SqlStatement historySelect(const HistoryRead& read) const;
    SqlStatement historyEntry(qint64 number) const;
    // Number, table and record of the entries after `number`, in order; and the last number.
    SqlStatement historySince(qint64 number) const;
    QByteArray historyLast() const;
    // The clerks the history of `table` (all four: nullptr) names, each once, in order, found
    // through the index instead of by reading every entry.
    SqlStatement historyClerks(const TableSchema* table) const;

    QByteArray fieldList(const TableSchema& table, const std::vector<int>& fields) const;
    static std::vector<int> allFields(const TableSchema& table);

private:
    class Where;

    const SqlDialect& dialect_;
};
