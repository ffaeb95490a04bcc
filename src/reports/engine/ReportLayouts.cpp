#include "ReportLayouts.h"

#include "EngineError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ReportLayouts {

QStringList names() {
    return {QStringLiteral("buktipeserta.rpt"), QStringLiteral("spp.rpt"), QStringLiteral("crbukti.rpt"),
            QStringLiteral("ringkasan.rpt")};
}

QString installedFolder() {
    // Set by the build from the install folders: the way from bin/ to share/diklat/reports.
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(DIKLAT_SHIPPED_LAYOUTS_FROM_BIN));
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

QByteArray shipped(const QString& name, const QString& installed) {
    if (!names().contains(name))
        return {};
    if (!installed.isEmpty()) {
        QFile copy(QDir(installed).filePath(name));
        if (copy.open(QIODevice::ReadOnly)) {
            QByteArray text = copy.readAll();
            if (!text.isEmpty())
                return text;
        }
    }
    QFile file(QStringLiteral(":/reports/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<Installed> install(const QString& folder, const QString& installed) {
    QList<Installed> result;
    const QDir dir(folder);
    for (const QString& name : names()) {
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo::exists(path)) {
            result.append({path, false});
            continue;
        }
        const QByteArray text = shipped(name, installed);
        // Written through QSaveFile, not copied: a copy of a resource would be read-only, and the
        // office may want to edit its layouts.
        QSaveFile file(path);
        if (text.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            throw EngineError(QStringLiteral("Berkas laporan %1 tidak dapat ditulis: %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        result.append({path, true});
    }
    return result;
}

} // namespace ReportLayouts
