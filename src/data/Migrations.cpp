#include "Migrations.h"

namespace Migrations {

const std::vector<Migration>& all() {
    using Kind = SchemaChange::Kind;
    static const std::vector<Migration> migrations = [] {
        std::vector<Migration> list;
        // Every engine's own identity of a record, which is its place in the order of entry: the
        // server's tables have carried record_id since there was a server engine.
        Migration identity{.version = 1,
                           .summary = QStringLiteral("identitas data pada setiap tabel"),
                           .required = true,
                           .changes = {}};
        for (const TableSchema* table : Schema::tables())
            identity.changes.push_back({.kind = Kind::AddIdentity, .table = table});
        list.push_back(identity);
        // The NIP indexes, which programs before versions made when they opened a file to write.
        Migration indexes{
            .version = 2, .summary = QStringLiteral("indeks NIP pada Tdnp dan Tspp"), .required = false, .changes = {}};
        for (const Schema::IndexSchema& index : Schema::indexes())
            indexes.changes.push_back({.kind = Kind::AddIndex, .table = index.table, .index = &index});
        list.push_back(indexes);
        // The register of training certificates, with its unique numbers and its lookup by NIP.
        Migration certificates{.version = 3,
                               .summary = QStringLiteral("register sertifikat pelatihan (Tsertifikat)"),
                               .required = false,
                               .changes = {{.kind = Kind::AddTable, .table = &Schema::tsertifikat()}}};
        for (const Schema::IndexSchema& index : Schema::certificateIndexes())
            certificates.changes.push_back({.kind = Kind::AddIndex, .table = index.table, .index = &index});
        list.push_back(certificates);
        // The key each new record carries for the save that made it, so that a save tried again
        // after its answer was lost finds the record instead of storing it twice. The program works
        // without it (as before) where a user may not change the tables.
        Migration saveKeys{.version = 4,
                           .summary = QStringLiteral("kunci penyimpanan pada setiap tabel, agar simpan ulang "
                                                     "tidak menggandakan data"),
                           .required = false,
                           .changes = {}};
        for (const TableSchema* table : Schema::tables())
            saveKeys.changes.push_back({.kind = Kind::AddSaveKey, .table = table});
        list.push_back(saveKeys);
        // The history of every change. A database that cannot take it (a read-only file, a server
        // user without the right) is still read; a write there is refused until it has it.
        list.push_back({.version = 5,
                        .summary = QStringLiteral("riwayat perubahan data"),
                        .required = false,
                        .changes = {{.kind = Kind::AddHistory}}});
        return list;
    }();
    return migrations;
}

int historyVersion() {
    return 5;
}

int current() {
    return static_cast<int>(all().size());
}

std::vector<const Migration*> after(int version) {
    std::vector<const Migration*> missing;
    for (const Migration& migration : all()) {
        if (migration.version > version)
            missing.push_back(&migration);
    }
    return missing;
}

bool requiredAfter(int version) {
    for (const Migration* migration : after(version)) {
        if (migration->required)
            return true;
    }
    return false;
}

bool hasField(int version, const TableSchema& table, int field) {
    for (const Migration* migration : after(version)) {
        for (const SchemaChange& change : migration->changes) {
            if (change.kind == SchemaChange::Kind::AddField && change.table == &table && change.field == field)
                return false;
        }
    }
    return true;
}

std::vector<int> baseFields(const TableSchema& table) {
    std::vector<int> fields;
    for (int field = 0; field < table.fieldCount(); ++field) {
        if (hasField(0, table, field))
            fields.push_back(field);
    }
    return fields;
}

} // namespace Migrations
