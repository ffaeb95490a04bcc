#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

class Settings;
struct DataSource;
struct SchemaUpgrade;

// diklat-admin: the office's administration commands. Each command is one entry of the table in
// AdminTool.cpp; its text for the user is Indonesian.
struct AdminIo {
    QTextStream& out;
    QTextStream& err;
    QTextStream& in;
};

struct AdminCommand {
    QString name;
    QString usage;   // the arguments, as shown in --help
    QString summary; // one line for --help
    std::function<int(const QStringList& args, Settings& settings, AdminIo& io)> run;
};

// A failure of a command, worded for the user; the tool prints it and exits with 1.
class AdminError : public std::runtime_error {
public:
    explicit AdminError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

const std::vector<AdminCommand>& adminCommands();
// Runs the command line without the program name; returns the exit code.
int runAdmin(const QStringList& args, Settings& settings, AdminIo& io);

// The commands, one function each (files Admin*.cpp).
int runInit(const QStringList& args, Settings& settings, AdminIo& io);
int runConfig(const QStringList& args, Settings& settings, AdminIo& io);
int runLogin(const QStringList& args, Settings& settings, AdminIo& io);
int runImportMdb(const QStringList& args, Settings& settings, AdminIo& io);
int runCopy(const QStringList& args, Settings& settings, AdminIo& io);
int runReports(const QStringList& args, Settings& settings, AdminIo& io);
int runExport(const QStringList& args, Settings& settings, AdminIo& io);
int runImportTable(const QStringList& args, Settings& settings, AdminIo& io);
int runBackup(const QStringList& args, Settings& settings, AdminIo& io);
int runRestore(const QStringList& args, Settings& settings, AdminIo& io);
int runUpgrade(const QStringList& args, Settings& settings, AdminIo& io);
int runHistory(const QStringList& args, Settings& settings, AdminIo& io);
int runKeys(const QStringList& args, Settings& settings, AdminIo& io);
// Need a QGuiApplication (fonts, pictures); main() makes one for these commands.
int runReport(const QStringList& args, Settings& settings, AdminIo& io);
int runCertificates(const QStringList& args, Settings& settings, AdminIo& io);
int runCheck(const QStringList& args, Settings& settings, AdminIo& io);
// The QR codes of a picture or PDF, for the program's "Periksa Sertifikat", which reads them in this
// process of its own (not in --help).
int runReadCodes(const QStringList& args, Settings& settings, AdminIo& io);

// Brings the database up to the program's schema version, after the engine's copy of it, and tells
// what it did (AdminUpgrade.cpp). Throws DataError.
SchemaUpgrade upgradeSchema(DataSource source);
void reportUpgrade(const SchemaUpgrade& upgrade, const DataSource& source, AdminIo& io);

// Puts the shipped report layouts into the data folder, never over an existing copy (AdminReports.cpp).
void installReportLayouts(Settings& settings, AdminIo& io);
