/*
 * Asks for a file name, lets the caller's writer fill the file under a progress display, and tells
 * the clerk how it ended. Cancelling, in the dialog or during the writing, returns the empty text
 * without a message; an ExportError is reported first.
 */
#include "SpreadsheetSaving.h"

#include "ExportError.h"
#include "LongWork.h"
#include "MessageService.h"
#include "Settings.h"

#include <QDir>

#include <algorithm>

namespace SpreadsheetSaving {

namespace {
QString extension(Format format) {
    return format == Format::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
}

QString filter(Format format) {
    return format == Format::Excel ? QStringLiteral("Berkas Excel (*.xlsx)") : QStringLiteral("Berkas CSV (*.csv)");
}
} // namespace

QString withExtension(const QString& path, Format format) {
    return path.endsWith(extension(format), Qt::CaseInsensitive) ? path : path + extension(format);
}

QString save(const Request& request, const Writer& write) {
    const QString proposed =
        QDir(request.settings.saveFolder()).filePath(request.proposedName + extension(request.format));
    const QString chosen = request.messages.saveFileName({request.dialogTitle, proposed, filter(request.format)});
    if (chosen.isEmpty())
        return {};
    // For Excel, "laporan" becomes "laporan.xlsx", while "Laporan.XLSX" stays as typed. The folder
    // is remembered before writing, so it is kept even if the export fails.
    QString path = withExtension(chosen, request.format);
    request.settings.rememberSaveFolder(path);
    try {
        // Declared inside the try block, so it is destroyed before a handler runs and before the
        // closing message.
        LongWork work(request.window, request.progressLabel.isEmpty()
                                          ? QStringLiteral("Menyimpan %1 ...").arg(QDir::toNativeSeparators(path))
                                          : request.progressLabel);
        work.countIn(QStringLiteral("data"));
        write(path, [&work](qint64 done, qint64 total) { return work.progress(done, total); });
    } catch (const ExportCancelled&) {
        return {};
    } catch (const ExportError& error) {
        request.messages.reportError(error.text());
        return {};
    }
    request.messages.notify(QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(path)), request.window);
    return path;
}

} // namespace SpreadsheetSaving
