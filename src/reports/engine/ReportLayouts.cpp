#include "ReportLayouts.h"

#include "EngineError.h"
#include "FileProblem.h"
#include "WrittenFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace ReportLayouts {

QStringList names() {
    return {QStringLiteral("buktipeserta.rpt"), QStringLiteral("spp.rpt"), QStringLiteral("crbukti.rpt"),
            QStringLiteral("ringkasan.rpt"), QStringLiteral("sertifikat.rpt")};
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

namespace {
// Whether a file at `path` is a layout someone may have edited, and so must be kept. A file holding
// nothing but blanks and zero bytes, or one that cannot be read, is none.
bool holdsALayout(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = qint64(64) * 1024;
    for (;;) {
        const QByteArray bytes = file.read(chunk);
        if (bytes.isEmpty())
            return false;
        for (const char c : bytes) {
            if (c != '\0' && !QChar::isSpace(uchar(c)))
                return true;
        }
    }
}

// Why a layout could not be written, in the clerk's words (Qt's own text is English): the rights on
// the file or its folder, else the system's reason for the last failed call.
QString cause(const QString& path, int error) {
    const QFileInfo file(path);
    if (file.exists() && (!file.isWritable() || !file.isFile()))
        error = file.isDir() ? EISDIR : EACCES;
    else if (!QFileInfo(file.absolutePath()).isWritable())
        error = EACCES;
    if (error == 0)
        error = EIO;
    return FileProblem::cause(error) + QStringLiteral(". ") + FileProblem::remedy(error);
}

void write(const QString& path, const QByteArray& text) {
    // Written through QSaveFile, not copied: a copy of a resource would be read-only, and the office
    // may want to edit its layouts.
    QSaveFile file(path);
    QString why;
    errno = 0;
    if (text.isEmpty())
        why = QStringLiteral("tata letak bawaan tidak ada dalam program");
    else if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !WrittenFile::commit(file, why))
        why = cause(path, errno);
    if (!why.isEmpty()) {
        if (file.isOpen())
            file.cancelWriting();
        throw EngineError(
            QStringLiteral("Berkas laporan %1 tidak dapat ditulis: %2").arg(QDir::toNativeSeparators(path), why));
    }
}
} // namespace

QList<Installed> install(const QString& folder, const QString& installed) {
    QList<Installed> result;
    const QDir dir(folder);
    for (const QString& name : names()) {
        const QString path = dir.absoluteFilePath(name);
        const bool there = QFileInfo::exists(path);
        if (there && holdsALayout(path)) {
            result.append({path, Installed::What::Kept});
            continue;
        }
        write(path, shipped(name, installed));
        result.append({path, there ? Installed::What::Repaired : Installed::What::Written});
    }
    return result;
}

} // namespace ReportLayouts
