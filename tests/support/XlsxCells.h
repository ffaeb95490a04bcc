#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Debian's own interpreter: the one that has python3-openpyxl, whatever else is first on PATH.
inline QString debianPython() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// An XLSX file read back by an independent reader, Python's openpyxl (Debian: python3-openpyxl),
// through tests/support/xlsx_cells.py: a list of sheets, each with its name, frozen cell, filter range,
// the columns' widths in characters, and rows of cells (null, or value, type, number format, whether a
// date, whether bold).
inline QJsonArray readXlsx(const QString& path) {
    QProcess process;
    process.start(debianPython(), {QStringLiteral(XLSX_CELLS_SCRIPT), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("openpyxl could not read %s: %s", qPrintable(path), process.readAllStandardError().constData());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

// A ZIP file as Python's zipfile reads it, after checking every entry's checksum: "bad" is the first
// broken entry (null when none), "entries" each entry's name and text, "flags" their flag bits.
inline QJsonObject readZip(const QString& path) {
    static const char* script =
        "import json, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "json.dump({'bad': z.testzip(),\n"
        "           'entries': [[i.filename, z.read(i).decode('utf-8')] for i in z.infolist()],\n"
        "           'flags': [i.flag_bits for i in z.infolist()]}, sys.stdout)\n";
    QProcess process;
    process.start(debianPython(), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("zipfile could not read %s: %s", qPrintable(path), process.readAllStandardError().constData());
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}
