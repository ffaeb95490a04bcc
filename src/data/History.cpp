/*
 * Converts history entries between their stored form and the program's types. valuesJson writes a
 * record's values as a JSON object keyed by field name, and valuesFromJson reads it back into the
 * table's field order. entryFrom builds a whole entry from a row, using the table's schema to read
 * the values before and after.
 */
#include "History.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace History {

QByteArray storedKind(HistoryKind kind) {
    switch (kind) {
    case HistoryKind::Added:
        return "tambah";
    case HistoryKind::Changed:
        return "ubah";
    case HistoryKind::Removed:
        return "hapus";
    }
    return "ubah";
}

// Searches the output of storedKind, so the two directions cannot disagree. The match is exact,
// letter case included.
std::optional<HistoryKind> kindFromStored(std::string_view stored) {
    for (const HistoryKind kind : {HistoryKind::Added, HistoryKind::Changed, HistoryKind::Removed}) {
        if (stored == std::string_view(storedKind(kind).constData()))
            return kind;
    }
    return std::nullopt;
}

QString kindShown(HistoryKind kind) {
    switch (kind) {
    case HistoryKind::Added:
        return QStringLiteral("Tambah");
    case HistoryKind::Changed:
        return QStringLiteral("Ubah");
    case HistoryKind::Removed:
        return QStringLiteral("Hapus");
    }
    return {};
}

QByteArray valuesJson(const TableSchema& table, const StoredValues& values) {
    QJsonObject object;
    // Stops at the shorter of the two. A field without a value is left out of the object and reads
    // back as null.
    for (int i = 0; i < table.fieldCount() && i < static_cast<int>(values.size()); ++i) {
        const StoredValue& value = values[static_cast<size_t>(i)];
        object.insert(QLatin1String(table.fields[static_cast<size_t>(i)].name),
                      value.null ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromUtf8(value.bytes)));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {
// A value as the program reads it, from the program's own text or the server's JSON form of it.
StoredValue fromJson(FieldKind kind, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // Undefined is what a field absent from the object gives, so it is treated like a JSON
        // null.
        return {};
    case QJsonValue::Bool:
        return StoredValue::text(value.toBool() ? "1" : "0");
    case QJsonValue::Double:
        // 17 significant digits bring a double back exactly, and 'g' drops needless zeros: 5.0
        // becomes "5".
        return StoredValue::text(QByteArray::number(value.toDouble(), 'g', 17));
    case QJsonValue::String:
        break;
    default:
        // An array or object is kept as JSON text, wrapped under "v" because a QJsonDocument
        // cannot hold a bare value.
        return StoredValue::text(QJsonDocument(QJsonObject{{QStringLiteral("v"), value}}).toJson());
    }
    QByteArray text = value.toString().toUtf8();
    // The blank must replace the 'T' before the next test, which looks for " 00:00:00". So
    // "2004-08-17T00:00:00" ends as "2004-08-17", while "2004-08-17T08:30:00" keeps its time as
    // "2004-08-17 08:30:00". Text fields of the same shape are left alone.
    if (kind == FieldKind::Date && text.size() == 19 && text[10] == 'T')
        text[10] = ' ';
    if (kind == FieldKind::Date && text.size() == 19 && text.endsWith(" 00:00:00"))
        text.chop(9);
    return StoredValue::text(text);
}
} // namespace

// The result has one value per field of the table whatever the JSON holds. Text that does not
// parse gives an empty object, hence all nulls.
StoredValues valuesFromJson(const TableSchema& table, std::string_view json) {
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size()))).object();
    StoredValues values(static_cast<size_t>(table.fieldCount()));
    for (int i = 0; i < table.fieldCount(); ++i) {
        const FieldSchema& field = table.fields[static_cast<size_t>(i)];
        values[static_cast<size_t>(i)] = fromJson(field.kind, object.value(QLatin1String(field.name)));
    }
    return values;
}

DataError nothingToRestore(qint64 number) {
    return DataError(DataError::Kind::Other,
                     QStringLiteral("Riwayat nomor %1 tidak ada, atau tidak memuat isi data yang dapat dikembalikan "
                                    "(data yang baru ditambah tidak memiliki isi sebelumnya).")
                         .arg(number));
}

HistoryEntry entryFrom(const StoredRow& row) {
    const auto number = [&row](int column) {
        const std::string_view text = row.text(column);
        return row.isNull(column) ? qint64(0) : QByteArray(text.data(), qsizetype(text.size())).toLongLong();
    };
    const auto text = [&row](int column) {
        const std::string_view text = row.text(column);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    };
    HistoryEntry entry;
    entry.number = number(0);
    entry.when = text(1);
    entry.clerk = text(2);
    entry.table = Schema::table(text(3));
    entry.record = number(4);
    // An unknown kind is read as a change, so the entry still shows.
    entry.kind = kindFromStored(row.text(5)).value_or(HistoryKind::Changed);
    // Without a schema the field names are unknown, so both value sets stay empty and
    // canBeRestored() is false.
    if (entry.table) {
        if (!row.isNull(6))
            entry.before = valuesFromJson(*entry.table, row.text(6));
        if (!row.isNull(7))
            entry.after = valuesFromJson(*entry.table, row.text(7));
    }
    // NULL becomes 0, which means the entry is not a restore.
    entry.restoredFrom = number(8);
    return entry;
}

} // namespace History
