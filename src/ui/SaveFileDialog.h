#pragma once

#include <QString>

class QWidget;
class Settings;

// What a save dialog asks for: its title, the name it proposes, the file type it offers
// ("Berkas PDF (*.pdf)") and the ending a chosen name gets when it has none (".pdf").
struct SaveFileRequest {
    QString title;
    QString fileName;
    QString filter;
    QString suffix;
};

// Asks where to save a file the program writes (a report as PDF, an export of a table). The dialog
// starts in Settings::saveFolder() and remembers the folder chosen there for the next time. It is
// Qt's own dialog, which speaks the program's Indonesian. Returns the chosen path, ending in the
// request's suffix, or the empty text when the clerk cancelled.
QString askSaveFile(QWidget* parent, Settings& settings, const SaveFileRequest& request);
