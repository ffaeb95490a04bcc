/*
 * Refuses tables too long for a sheet, then has XlsxWriter fill a staged file through a ZIP stream
 * and renames it over the target; an exception before the rename leaves the target untouched.
 */
#include "ExportError.h"
#include "SpreadsheetExport.h"
#include "StagedFile.h"
#include "XlsxWriter.h"
#include "ZipStream.h"

#include <QLocale>

namespace SpreadsheetExport {

void writeXlsx(const QString& path, const std::vector<const ExportTable*>& sheets, const Progress& progress) {
    for (const ExportTable* table : sheets) {
        // The header takes a row of its own, so maxXlsxRows - 1 records fit. All tables are
        // checked before the staged file is made.
        if (table->rowCount() + 1 > maxXlsxRows) {
            throw ExportError(QStringLiteral("%1 memiliki %2 data, lebih dari %3 baris yang muat dalam satu lembar "
                                             "Excel, jadi berkas Excel tidak dibuat. Ekspor ke CSV untuk menyimpan "
                                             "semua data.")
                                  .arg(table->name(), QLocale(QLocale::Indonesian).toString(table->rowCount()),
                                       QLocale(QLocale::Indonesian).toString(maxXlsxRows - 1)));
        }
    }
    StagedFile staged(path);
    {
        // Closed before the commit, and before the staged file is removed on a failure.
        ZipStream zip(staged);
        XlsxWriter(zip, sheets).write(progress);
        zip.finish();
    }
    staged.commit();
    if (progress)
        progress(1, 1);
}

} // namespace SpreadsheetExport
