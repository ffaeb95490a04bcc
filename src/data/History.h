#pragma once

#include "Connection.h"
#include "DataError.h"
#include "Schema.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The history of changes: one entry for every record added, changed or deleted in the four tables,
// with when, who, which table and record, and the record's values before and after. It lives in the
// database beside the tables (the table diklat_riwayat, made by a schema step), written in the same
// transaction as the change: by the program on a file, by the server's own triggers on a server, so
// that what another tool changes there is recorded too. Nobody changes or removes an entry.
enum class HistoryKind { Added, Changed, Removed };

namespace History {
inline constexpr const char* tableName = "diklat_riwayat";
// How an entry's kind is stored, and how the clerk reads it.
QByteArray storedKind(HistoryKind kind);
std::optional<HistoryKind> kindFromStored(std::string_view stored);
QString kindShown(HistoryKind kind);

// A record's values as an entry keeps them: a JSON object of the fields by name, each the text the
// program reads (or null). Written in the program's texts; read also in the server's own JSON forms
// (a date as "2004-08-17T00:00:00", a boolean as true).
QByteArray valuesJson(const TableSchema& table, const StoredValues& values);
StoredValues valuesFromJson(const TableSchema& table, std::string_view json);
} // namespace History

struct HistoryEntry {
    qint64 number = 0; // its place in the history: entries are numbered in the order they were recorded
    QString when;      // "YYYY-MM-DD HH:MM:SS", the database's local time
    QString clerk;     // who made the change: the server login, or on a file the program's clerk
    const TableSchema* table = nullptr;
    RecordId record = 0;
    HistoryKind kind = HistoryKind::Changed;
    std::optional<StoredValues> before; // none for an added record
    std::optional<StoredValues> after;  // none for a deleted record
    qint64 restoredFrom = 0;            // the entry that "Kembalikan" brought back, or 0

    // Whether Kembalikan can bring back what the record held before this change.
    bool canBeRestored() const { return before.has_value(); }
};

// What a read of the history selects, and in which order.
struct HistoryRead {
    const TableSchema* table = nullptr;  // nullptr: the four tables
    std::optional<RecordId> record = {}; // only this record's entries (with `table`)
    QDate since = {};                    // from this day on
    QDate until = {};                    // up to this day, itself included
    QString clerk = {};                  // only this clerk's changes, when not empty
    std::optional<HistoryKind> kind = {};
    // Newest first (the windows, a page at a time) or in the order they were recorded (the admin tool).
    bool newestFirst = true;
    // A page goes on after the entry the previous one ended with.
    std::optional<HistoryEntry> after = {};
    int limit = -1;
};

namespace History {
// An entry as a read of SqlBuilder::historySelect gives it, its columns in that statement's order.
// An entry of a table the program does not know has no table.
HistoryEntry entryFrom(const StoredRow& row);
// Entry `number` is not there, or holds nothing that could be brought back (an added record).
DataError nothingToRestore(qint64 number);
} // namespace History

// A record brought back from the history: as the database now holds it.
struct RestoredRecord {
    RecordId id = 0;
    StoredValues values;
    bool added = false; // a new record (the deleted one again), rather than a change of one that is there
};
