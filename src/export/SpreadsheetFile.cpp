/*
 * Chooses the reader for a spreadsheet by the file's first bytes and uses its name only to refuse
 * a workbook without workbook content.
 */
#include "SpreadsheetFile.h"

#include "CsvReader.h"
#include "ImportError.h"
#include "XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<SpreadsheetFile> SpreadsheetFile::open(const QString& path) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ImportError(QStringLiteral("Berkas %1 tidak dapat dibuka: %2.")
                              .arg(shown, file.exists() ? QStringLiteral("tidak ada izin membacanya")
                                                        : QStringLiteral("berkas itu tidak ada")));
    }
    // Eight bytes cover the longest signature compared below. An empty file gives none, matches no
    // signature and goes to the CSV reader unless its name is a workbook's.
    const QByteArray start = file.read(8);
    file.close();
    // A ZIP archive begins with a file's header, or with the end record when it holds no files.
    if (start.startsWith("PK\x03\x04") || start.startsWith("PK\x05\x06"))
        return std::make_unique<XlsxReader>(path);
    if (start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        throw ImportError(QStringLiteral("Berkas %1 adalah buku kerja Excel lama (.xls). Buka berkas itu di program "
                                         "lembar kerja dan simpan sebagai Buku Kerja Excel (.xlsx) atau CSV, lalu "
                                         "impor berkas itu.")
                              .arg(shown));
    }
    // Reached only without a ZIP signature, so a workbook's name here means damaged content;
    // otherwise it would be read as CSV text.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive)) {
        throw ImportError(QStringLiteral("Berkas %1 rusak atau bukan buku kerja Excel (.xlsx). Buka berkas itu di "
                                         "program lembar kerja dan simpan lagi sebagai .xlsx, atau simpan sebagai "
                                         "CSV.")
                              .arg(shown));
    }
    return std::make_unique<CsvReader>(path);
}
