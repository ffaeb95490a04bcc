/*
 * Lists the recorded changes of the database, on the screen or as a CSV file, narrowed by day and
 * by clerk. The options fill a HistoryRead, and the connection hands each matching entry to one
 * callback, which writes it at once, so the history is not gathered in memory here. The helpers
 * above the command choose an entry's fields and turn stored values into text for both outputs.
 * The screen gets a heading for each entry with its fields below, the CSV file one row for each
 * field.
 */
#include "AdminTool.h"

#include "Connection.h"
#include "DataError.h"
#include "ExportError.h"
#include "FieldText.h"
#include "History.h"
#include "RefusedChange.h"
#include "Settings.h"
#include "SpreadsheetExport.h"

namespace {
// ISO is tried first and the day-first form second, so 05/04/2026 is 5 April. Text that fits
// neither is refused with the option's name in the message.
QDate parsedDay(const QString& option, const QString& text) {
    // The clerk's form or ISO, as the rest of the tool takes dates.
    QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        day = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!day.isValid())
        throw AdminError(
            QStringLiteral("%1 memerlukan tanggal seperti 2026-12-21 atau 21/12/2026, bukan \"%2\"").arg(option, text));
    return day;
}

// The fields an entry is about: every field of a record added or deleted, the changed ones of a change.
std::vector<int> fieldsOf(const HistoryEntry& entry) {
    std::vector<int> fields;
    for (int field = 0; field < entry.table->fieldCount(); ++field) {
        // Gives nothing when that side of the entry is absent. An absent side differs from any
        // stored value, so a change with only one side lists all its fields.
        const auto at = [field](const std::optional<StoredValues>& values) {
            return values ? std::optional<StoredValue>(values->at(static_cast<size_t>(field))) : std::nullopt;
        };
        // The comparison matters for changes only: with (1, 2) before and (1, 3) after, just field
        // 1 is listed. For the other kinds the first test already lets every field in.
        if (entry.kind != HistoryKind::Changed || at(entry.before) != at(entry.after))
            fields.push_back(field);
    }
    return fields;
}

// An absent side gives an empty string. The field's kind decides how a stored value is put into
// words.
QString shown(const HistoryEntry& entry, const std::optional<StoredValues>& values, int field) {
    if (!values)
        return {};
    return RefusedChange::shownValue(entry.table->fields[static_cast<size_t>(field)].kind,
                                     values->at(static_cast<size_t>(field)));
}

QString moment(const HistoryEntry& entry) {
    // Only the first ten characters, the length of a date such as 2026-12-21, are reformatted;
    // what follows them is appended unchanged.
    return FieldText::displayDateFromStored(entry.when.left(10)) + entry.when.mid(10);
}

// The order here must match the cells that runHistory appends, as nothing but their position ties
// a value to its heading. The list is built once, on the first call.
const std::vector<ExportColumn>& csvColumns() {
    static const std::vector<ExportColumn> columns{{QStringLiteral("Nomor"), ExportKind::Integer},
                                                   {QStringLiteral("Waktu")},
                                                   {QStringLiteral("Pengguna")},
                                                   {QStringLiteral("Tabel")},
                                                   {QStringLiteral("Data"), ExportKind::Integer},
                                                   {QStringLiteral("Perubahan")},
                                                   {QStringLiteral("Dikembalikan dari")},
                                                   {QStringLiteral("Field")},
                                                   {QStringLiteral("Sebelum")},
                                                   {QStringLiteral("Sesudah")}};
    return columns;
}
} // namespace

int runHistory(const QStringList& args, Settings& settings, AdminIo& io) {
    HistoryRead read;
    // Entries are asked for oldest first, so the output reads in the order the changes were made.
    read.newestFirst = false;
    QString csv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Unknown options are refused through this flag before the chain below, which is why its
        // last branch can take the value as the CSV file without testing for --csv.
        const bool takesValue = arg == QLatin1String("--sejak") || arg == QLatin1String("--sampai") ||
                                arg == QLatin1String("--oleh") || arg == QLatin1String("--csv");
        if (!takesValue)
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1\npemakaian: diklat-admin riwayat [--sejak "
                                            "TANGGAL] [--sampai TANGGAL] [--oleh PENGGUNA] [--csv BERKAS]")
                                 .arg(arg));
        if (i + 1 >= args.size())
            throw AdminError(QStringLiteral("%1 memerlukan nilai").arg(arg));
        const QString& value = args[++i];
        if (arg == QLatin1String("--sejak"))
            read.since = parsedDay(arg, value);
        else if (arg == QLatin1String("--sampai"))
            read.until = parsedDay(arg, value);
        else if (arg == QLatin1String("--oleh"))
            read.clerk = value;
        else
            csv = value;
    }
    // Compared only when both days were given; the same day for both is accepted.
    if (read.since.isValid() && read.until.isValid() && read.until < read.since)
        throw AdminError(QStringLiteral("--sampai jatuh sebelum --sejak; tidak ada yang ditampilkan"));

    // Read as it is: looking at the history changes nothing.
    DataSource source = DataSource::fromSettings(settings);
    source.keepsSchema = true;
    const std::unique_ptr<Connection> connection = Connection::open(source);
    // The source is opened without bringing its schema up to date, so a database that does not
    // keep a history yet has to be caught here, before it is read.
    if (!connection->keepsHistory()) {
        throw AdminError(QStringLiteral("%1 belum memiliki riwayat perubahan; jalankan diklat-admin upgrade")
                             .arg(source.described()));
    }
    qint64 entries = 0;
    try {
        // Null means output to the screen; the callback tests this pointer to choose between the
        // two forms.
        std::unique_ptr<SpreadsheetExport::CsvStream> file;
        if (!csv.isEmpty())
            file = std::make_unique<SpreadsheetExport::CsvStream>(csv, csvColumns());
        connection->readHistory(read, [&](const HistoryEntry& entry) {
            ++entries;
            // An entry may come without a table. Everything below reads the table's name and
            // fields through this pointer, so such an entry has to be left here.
            if (!entry.table)
                return;
            // These arrays own the bytes that the CSV cells only point to. They are made once for
            // an entry and must live until its last field row has been appended.
            const QByteArray number = QByteArray::number(entry.number);
            const QByteArray when = moment(entry).toUtf8();
            const QByteArray clerk = entry.clerk.toUtf8();
            const QByteArray record = QByteArray::number(entry.record);
            const QByteArray kind = History::kindShown(entry.kind).toUtf8();
            // Numbers above zero name the entry that was restored; otherwise the array stays empty
            // and the cell is left without a value.
            const QByteArray from = entry.restoredFrom > 0 ? QByteArray::number(entry.restoredFrom) : QByteArray();
            if (!file) {
                io.out << '#' << entry.number << "  " << moment(entry) << "  " << entry.clerk << "  "
                       << entry.table->name << " data " << entry.record << "  " << History::kindShown(entry.kind);
                if (entry.restoredFrom > 0)
                    io.out << " (dikembalikan dari #" << entry.restoredFrom << ')';
                io.out << '\n';
            }
            for (const int field : fieldsOf(entry)) {
                const char* name = entry.table->fields[static_cast<size_t>(field)].name;
                const QString before = shown(entry, entry.before, field);
                const QString after = shown(entry, entry.after, field);
                if (!file) {
                    io.out << "    " << name << ": ";
                    if (entry.kind == HistoryKind::Changed)
                        io.out << before << " -> " << after << '\n';
                    else
                        io.out << (entry.kind == HistoryKind::Added ? after : before) << '\n';
                    continue;
                }
                // Named variables, not temporaries, because cell() returns a view that would
                // otherwise point to freed bytes.
                const QByteArray was = before.toUtf8();
                const QByteArray now = after.toUtf8();
                const auto cell = [](const QByteArray& text) {
                    return std::optional<std::string_view>(std::string_view(text.constData(), size_t(text.size())));
                };
                // Ten cells in the order of csvColumns(). A missing side is passed as no value,
                // which keeps it apart from a side that is present but shows as empty text: a
                // deleted record has no value under Sesudah.
                file->append({cell(number), cell(when), cell(clerk), std::string_view(entry.table->name), cell(record),
                              cell(kind), from.isEmpty() ? std::nullopt : cell(from), std::string_view(name),
                              entry.before ? cell(was) : std::nullopt, entry.after ? cell(now) : std::nullopt});
            }
        });
        // Reached only when the reading ran to its end; an exception on the way skips the commit.
        if (file)
            file->commit();
    } catch (const ExportError& error) {
        throw AdminError(error.text());
    }
    // The number counts entries, not CSV rows: one added record with eight fields makes eight rows
    // but one entry.
    if (!csv.isEmpty())
        io.out << "Riwayat " << entries << " perubahan ditulis ke " << csv << '\n';
    else if (entries == 0)
        io.out << "Tidak ada perubahan yang tercatat untuk pilihan ini.\n";
    io.out.flush();
    return 0;
}
