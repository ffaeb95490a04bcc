#include "Localisation.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

namespace Localisation {

bool install(QApplication& application) {
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // A native file dialog (GTK's or KDE's, through a platform theme) would speak the desktop's
    // language, not the program's; Qt's own dialogs take the translation below.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral(":/i18n/qtbase_id.qm"))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

QString count(qint64 number) {
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(number);
}

} // namespace Localisation
