#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class MessageService;
class QWidget;
class Settings;

// Saving something as a spreadsheet file from a window, the same way everywhere: the save dialog
// starts in the folder last saved into, a long export shows its progress and may be cancelled, and
// a failure is shown while the window stays as it was. The writing itself is the caller's.
namespace SpreadsheetSaving {

enum class Format { Excel, Csv };

// Writes the chosen file; told how far it is, it returns false to stop. Throws ExportError, or
// ExportCancelled when told to stop.
using Writer = std::function<void(const QString& path, const std::function<bool(qint64, qint64)>& progress)>;

struct Request {
    QWidget* window;
    Settings& settings;
    MessageService& messages;
    Format format;
    QString dialogTitle;
    QString proposedName; // without the extension
    QString progressLabel;
};

// Returns the path written, or the empty text when nothing was (cancelled, or failed and reported).
QString save(const Request& request, const Writer& write);

// The file name as chosen, with the format's extension added when it has none.
QString withExtension(const QString& path, Format format);

} // namespace SpreadsheetSaving
