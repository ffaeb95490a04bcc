#pragma once

#include <QString>
#include <QtGlobal>

class QApplication;

// Indonesian throughout, whatever language the machine is set to: month and day names (the date
// pickers' calendars, dates in the boxes) come from the Indonesian locale, and Qt's own windows (the
// print dialog, the file dialog, standard buttons, the boxes' context menus) from the program's own
// translation of Qt's texts, compiled in from translations/qtbase_id.ts.
namespace Localisation {

// Call once, before the first window is made. Returns false when the translation could not be
// loaded (Qt's windows then stay in English; everything else still works).
bool install(QApplication& application);

// A count as the clerk reads it, grouped the Indonesian way ("1.000.000"), whatever the desktop's
// language.
QString count(qint64 number);

} // namespace Localisation
