/*
 * Turns a refused change or delete into a DataError of kind Conflict, with a main text and, where
 * a change holds typed values, a detail to copy from. of() directs the work: happened() picks the
 * sentence from the attempt and the outcome, typedFields() finds what differs from the record as
 * shown, and fieldLines() writes those fields out through shownValue(). Nothing here reads the
 * database or keeps state, so the caller must have tried the second read already and pass in its
 * result.
 */
#include "RefusedChange.h"

#include "FieldText.h"

namespace RefusedChange {

// Null is settled before the bytes are looked at, so a null field reads "(kosong)" whatever its
// kind.
QString shownValue(FieldKind kind, const StoredValue& value) {
    return value.null ? QStringLiteral("(kosong)") : FieldText::shown(kind, QString::fromUtf8(value.bytes));
}

namespace {
// Neither lookup is range-checked: each index in `fields` must exist in both the table and
// `values`.
QString fieldLines(const TableSchema& table, const StoredValues& values, const std::vector<int>& fields) {
    QString lines;
    for (const int field : fields) {
        const FieldSchema& schema = table.fields[static_cast<size_t>(field)];
        // Both arguments go into one arg() call, so a typed value that itself contains "%1" is not
        // taken for a placeholder.
        lines += QStringLiteral("%1: %2\n")
                     .arg(QLatin1String(schema.name), shownValue(schema.kind, values[static_cast<size_t>(field)]));
    }
    return lines;
}

// The clerk's own work: the fields the change would have set to something the window did not show.
std::vector<int> typedFields(const StoredValues& shown, const StoredValues& typed) {
    std::vector<int> fields;
    // Only positions present in both records are compared: shown A, B, C against typed A, X, C
    // gives {1}.
    for (size_t i = 0; i < typed.size() && i < shown.size(); ++i) {
        if (typed[i] != shown[i])
            fields.push_back(static_cast<int>(i));
    }
    return fields;
}

QString happened(Attempt attempt, bool deleted, bool readAgain) {
    const QString since = QStringLiteral("di tempat lain (jendela, program atau pengguna lain) sejak jendela ini "
                                         "membacanya");
    // Tested first, because without a second read nobody can tell a changed record from a deleted
    // one.
    if (!readAgain) {
        return QStringLiteral("Data ini sudah diubah atau dihapus %1, jadi %2. Data terbarunya tidak dapat dibaca "
                              "sekarang; tutup lalu buka kembali jendela ini untuk melihatnya.")
            .arg(since, attempt == Attempt::Change ? QStringLiteral("perubahan Anda tidak disimpan")
                                                   : QStringLiteral("data ini tidak dihapus"));
    }
    if (deleted) {
        return attempt == Attempt::Change
                   ? QStringLiteral("Data ini sudah dihapus %1, jadi perubahan Anda tidak disimpan, dan data itu tidak "
                                    "ada lagi di jendela ini.")
                         .arg(since)
                   : QStringLiteral("Data ini sudah dihapus %1; jendela ini tidak memuatnya lagi.").arg(since);
    }
    return attempt == Attempt::Change
               ? QStringLiteral("Data ini sudah diubah %1, jadi perubahan Anda tidak disimpan. Data yang tersimpan "
                                "sudah dibaca ulang; ulangi perubahan Anda bila masih perlu.")
                     .arg(since)
               : QStringLiteral("Data ini sudah diubah %1, jadi tidak dihapus. Data yang tersimpan sudah dibaca "
                                "ulang; hapus lagi bila data ini memang harus dihapus.")
                     .arg(since);
}
} // namespace

DataError of(const TableSchema& table, Attempt attempt, const StoredValues& shown, const StoredValues& typed,
             const std::optional<StoredValues>& now, bool readAgain) {
    // An empty `now` means deleted only when the second read worked.
    QString text = happened(attempt, readAgain && !now, readAgain);
    const std::vector<int> fields = attempt == Attempt::Change ? typedFields(shown, typed) : std::vector<int>{};
    // A delete, or a change equal to what was shown, has nothing to copy and gets no detail.
    if (fields.empty())
        return DataError(DataError::Kind::Conflict, text);
    text += QStringLiteral(" Yang Anda ketik ada pada rinciannya (Tampilkan Rincian), untuk disalin.");
    QString detail = QStringLiteral("Yang Anda ketik, tidak disimpan:\n") + fieldLines(table, typed, fields);
    // A deleted record has no stored values to set beside the typed ones.
    if (now)
        detail += QStringLiteral("\nYang tersimpan sekarang:\n") + fieldLines(table, *now, fields);
    return DataError(DataError::Kind::Conflict, text, detail.trimmed());
}

} // namespace RefusedChange
