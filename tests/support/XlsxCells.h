#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// An XLSX file read back by an independent reader, Python's openpyxl (Debian: python3-openpyxl),
// through tests/support/xlsx_cells.py: a list of sheets, each with its name, frozen cell, filter range
// and rows of cells (null, or value, type, number format, whether a date, whether bold).
inline QJsonArray readXlsx(const QString& path) {
    // Debian's own interpreter: the one that has python3-openpyxl, whatever else is first on PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral(XLSX_CELLS_SCRIPT), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("openpyxl could not read %s: %s", qPrintable(path), process.readAllStandardError().constData());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}
