#include "ExportCells.h"
#include "ExportError.h"
#include "SpreadsheetExport.h"
#include "StagedFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <xlsxwriter.h>

namespace SpreadsheetExport {

namespace {
constexpr qint64 progressEvery = 1024;
// Packing the sheets into the file takes about twice as long as writing their rows.
constexpr qint64 packingWeight = 2;
constexpr int sampledRows = 200;

struct WorkbookDeleter {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

struct Formats {
    lxw_format* header;
    lxw_format* date;
    lxw_format* dateTime;
    lxw_format* integer;
    lxw_format* percent;
};

Formats makeFormats(lxw_workbook* workbook) {
    Formats formats{};
    formats.header = workbook_add_format(workbook);
    format_set_bold(formats.header);
    format_set_bottom(formats.header, LXW_BORDER_THIN);
    formats.date = workbook_add_format(workbook);
    format_set_num_format(formats.date, "dd/mm/yyyy");
    formats.dateTime = workbook_add_format(workbook);
    format_set_num_format(formats.dateTime, "dd/mm/yyyy hh:mm:ss");
    formats.integer = workbook_add_format(workbook);
    format_set_num_format(formats.integer, "#,##0");
    formats.percent = workbook_add_format(workbook);
    format_set_num_format(formats.percent, "0.0%");
    return formats;
}

// Excel's rules for sheet names: at most 31 characters, none of []:*?/\, no apostrophe at either
// end, and each name once in a workbook (letter case aside).
QString sheetName(const QString& wanted, QSet<QString>& used) {
    QString name = wanted;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.remove(c);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.trimmed().left(31);
    if (name.isEmpty())
        name = QStringLiteral("Data");
    QString unique = name;
    for (int n = 2; used.contains(unique.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = name.left(31 - suffix.size()) + suffix;
    }
    used.insert(unique.toLower());
    return unique;
}

int characters(std::string_view utf8) {
    return int(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Widths in characters from the header and the first records, so that opening costs the same for any size.
double columnWidth(const ExportTable& table, int column) {
    const ExportColumn& info = table.columns()[column];
    int widest = int(info.name.size()) + 3; // room for the filter button
    switch (info.kind) {
    case ExportKind::Date:
        widest = std::max(widest, 11);
        break;
    case ExportKind::Verdict:
        widest = std::max(widest, 13);
        break;
    case ExportKind::Integer:
    case ExportKind::Percent:
    case ExportKind::YesNo:
        widest = std::max(widest, 8);
        break;
    case ExportKind::Text:
        break;
    }
    const qint64 rows = std::min<qint64>(table.rowCount(), sampledRows);
    for (qint64 row = 0; row < rows; ++row) {
        const auto value = table.value(row, column);
        if (!value)
            continue;
        if (info.kind == ExportKind::Date) {
            const auto date = ExportCells::parseStoredDate(*value);
            widest = std::max(widest, date ? (date->hasTime() ? 19 : 11) : characters(*value) + 1);
        } else if (info.kind == ExportKind::Text) {
            widest = std::max(widest, characters(*value) + 1);
        }
    }
    return std::min(widest, 60);
}

class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, const ExportTable& table, const Formats& formats)
        : sheet_(sheet), table_(table), formats_(formats) {}

    void header() {
        const auto& columns = table_.columns();
        for (int c = 0; c < int(columns.size()); ++c) {
            worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), columnWidth(table_, c), nullptr);
            check(
                worksheet_write_string(sheet_, 0, lxw_col_t(c), columns[c].name.toUtf8().constData(), formats_.header),
                0, c);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
        if (!columns.empty())
            worksheet_autofilter(sheet_, 0, 0, lxw_row_t(table_.rowCount()), lxw_col_t(columns.size() - 1));
    }

    void row(qint64 row) {
        const auto& columns = table_.columns();
        const auto sheetRow = lxw_row_t(row + 1);
        for (int c = 0; c < int(columns.size()); ++c) {
            const auto stored = table_.value(row, c);
            if (!stored)
                continue; // NULL: no cell at all
            cell(sheetRow, lxw_col_t(c), columns[c].kind, *stored, row, c);
        }
    }

private:
    void text(lxw_row_t row, lxw_col_t column, std::string_view stored, qint64 record, int field) {
        const std::string_view valid = ExportCells::validUtf8(stored, scratch_);
        // The writer takes a C string; the stored bytes end with the next value.
        cString_.assign(valid);
        check(worksheet_write_string(sheet_, row, column, cString_.c_str(), nullptr), record, field);
    }

    void cell(lxw_row_t row, lxw_col_t column, ExportKind kind, std::string_view stored, qint64 record, int field) {
        switch (kind) {
        case ExportKind::Text:
            return text(row, column, stored, record, field);
        case ExportKind::Date: {
            const auto date = ExportCells::parseStoredDate(stored);
            if (!date)
                return text(row, column, stored, record, field); // not a date: as it stands
            if (date->year < 1900) {
                // Before Excel's first day: the date as the grid shows it, as text.
                std::string shown;
                ExportCells::appendDisplayDate(shown, *date);
                return text(row, column, shown, record, field);
            }
            lxw_datetime value{date->year, date->month, date->day, date->hour, date->minute, double(date->second)};
            check(worksheet_write_datetime(sheet_, row, column, &value,
                                           date->hasTime() ? formats_.dateTime : formats_.date),
                  record, field);
            return;
        }
        case ExportKind::Verdict:
            return text(row, column, ExportCells::parseStoredBoolean(stored) ? "LULUS" : "TIDAK LULUS", record, field);
        case ExportKind::YesNo:
            return text(row, column, ExportCells::parseStoredBoolean(stored) ? "Ya" : "Tidak", record, field);
        case ExportKind::Integer:
        case ExportKind::Percent: {
            cString_.assign(stored);
            const double number = std::strtod(cString_.c_str(), nullptr);
            check(worksheet_write_number(sheet_, row, column, number,
                                         kind == ExportKind::Percent ? formats_.percent : formats_.integer),
                  record, field);
            return;
        }
        }
    }

    void check(lxw_error error, qint64 record, int field) const {
        if (error == LXW_NO_ERROR)
            return;
        const QString column = table_.columns()[field].name;
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            throw ExportError(QStringLiteral("Isi %1 pada data ke-%2 lebih dari %3 karakter, batas satu sel Excel, "
                                             "jadi berkas Excel tidak dibuat. Ekspor ke CSV untuk menyimpan isi "
                                             "selengkapnya.")
                                  .arg(column)
                                  .arg(record + 1)
                                  .arg(QLocale(QLocale::Indonesian).toString(maxXlsxCellCharacters)));
        }
        throw ExportError(QStringLiteral("Isi %1 pada data ke-%2 tidak dapat ditulis ke berkas Excel (%3).")
                              .arg(column)
                              .arg(record + 1)
                              .arg(QString::fromUtf8(lxw_strerror(error))));
    }

    lxw_worksheet* sheet_;
    const ExportTable& table_;
    const Formats& formats_;
    std::string scratch_;
    std::string cString_;
};

// The rows of a sheet wait in a temporary file until the workbook is packed. The writer does not
// look at the result of writing them, so a full temporary disk would give a sheet cut short without
// a word; the file's error state tells.
void requireTemporaryDataWritten(lxw_worksheet* sheet) {
    if (!sheet->optimize_tmpfile)
        return;
    errno = 0;
    if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)) {
        const int error = errno ? errno : ENOSPC;
        throw ExportError(QStringLiteral("Berkas Excel tidak dapat dibuat: folder sementara %1 %2. Tidak ada "
                                         "berkas yang ditulis.")
                              .arg(QDir::toNativeSeparators(QDir::tempPath()),
                                   error == ENOSPC || error == EFBIG ? QStringLiteral("penuh")
                                                                     : QStringLiteral("tidak dapat ditulisi")));
    }
}
} // namespace

void writeXlsx(const QString& path, const std::vector<const ExportTable*>& sheets, const Progress& progress) {
    qint64 rows = 0;
    for (const ExportTable* table : sheets) {
        if (table->rowCount() + 1 > maxXlsxRows) {
            throw ExportError(QStringLiteral("%1 memiliki %2 data, lebih dari %3 baris yang muat dalam satu lembar "
                                             "Excel, jadi berkas Excel tidak dibuat. Ekspor ke CSV untuk menyimpan "
                                             "semua data.")
                                  .arg(table->name(), QLocale(QLocale::Indonesian).toString(table->rowCount()),
                                       QLocale(QLocale::Indonesian).toString(maxXlsxRows - 1)));
        }
        rows += table->rowCount();
    }
    const qint64 total = rows * (1 + packingWeight) + 1;

    StagedFile staged(path);
    const QByteArray temporary = QFile::encodeName(staged.temporaryPath());
    QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    Workbook workbook(workbook_new_opt(temporary.constData(), &options));
    if (!workbook)
        throw ExportError(staged.failure(ENOMEM));
    const Formats formats = makeFormats(workbook.get());
    QSet<QString> used;
    std::vector<lxw_worksheet*> written;
    qint64 done = 0;
    for (const ExportTable* table : sheets) {
        const QByteArray name = sheetName(table->name(), used).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), name.constData());
        if (!sheet)
            throw ExportError(staged.failure(ENOSPC));
        written.push_back(sheet);
        SheetWriter writer(sheet, *table, formats);
        writer.header();
        const qint64 count = table->rowCount();
        for (qint64 row = 0; row < count; ++row, ++done) {
            writer.row(row);
            if (progress && done % progressEvery == 0 && !progress(done, total))
                throw ExportCancelled();
        }
    }
    for (lxw_worksheet* sheet : written)
        requireTemporaryDataWritten(sheet);
    if (progress && !progress(done, total))
        throw ExportCancelled();
    errno = 0;
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR)
        throw ExportError(staged.failure(errno ? errno : EIO));
    staged.commit();
    if (progress)
        progress(total, total);
}

} // namespace SpreadsheetExport
