#pragma once

#include "Schema.h"

#include <QString>
#include <vector>

// How the training database's layout grew, step by step. A database's schema version is the number
// of migrations it has had: 0 for one that predates versions (its tables hold the fields no
// migration added), the program's version once every migration below is applied. Each engine keeps
// the version in the database itself (SQLite: PRAGMA user_version; PostgreSQL: a table of its own)
// and applies a migration's changes in its own SQL; a new database is made as version 0 and brought
// up to the program's version by the same steps, so every init runs them.
//
// A migration is added at the end, never changed once released: a new field is an AddField change
// (with the field at the end of its table in Schema), a new index an AddIndex. Changes are written
// so that a database that already has them (one made before versions were kept) takes them as done.
struct SchemaChange {
    enum class Kind {
        AddIdentity, // the engine's own record identity (PostgreSQL's record_id; SQLite has its rowid)
        AddIndex,
        AddField,
        AddTable,   // a table of its own, whole, with the program's identity; its indexes follow as AddIndex
        AddSaveKey, // the key of the save that made each new record, on an engine that keeps one
        AddHistory, // the history of changes (History.h), with whatever the engine keeps it by
    };
    Kind kind;
    const TableSchema* table = nullptr;
    int field = -1;                             // AddField: its position in the table
    const Schema::IndexSchema* index = nullptr; // AddIndex
};

struct Migration {
    int version; // what a database is once it has had this one
    QString summary;
    // Whether the program needs it to read and write the tables. One that is not (an index) may be
    // left out where the database takes no change (a read-only file, a user without the right): the
    // program then works without it and tries again at the next open.
    bool required;
    std::vector<SchemaChange> changes;
};

namespace Migrations {
// In order: all()[i].version is i + 1.
const std::vector<Migration>& all();
// The version this program makes and expects.
int current();
// The version from which a database keeps the history of changes.
int historyVersion();
// The migrations a database of `version` still lacks, in order.
std::vector<const Migration*> after(int version);
// Whether one of those is required.
bool requiredAfter(int version);
// The fields `table` had at version 0: every field no migration added, in order.
std::vector<int> baseFields(const TableSchema& table);
// Whether a database of `version` has the field (older sources lack fields added since).
bool hasField(int version, const TableSchema& table, int field);
} // namespace Migrations
