/*
 * Installs the report layout files in the data folder and prints one report to PDF. Both commands
 * rely on the same folder: installReportLayouts creates it and fills it, and runReport later reads
 * the chosen layout from there, together with the data source named in the settings. Engine
 * failures are turned into AdminError, which runAdmin prints before it returns 1.
 */
#include "AdminTool.h"

#include "EngineError.h"
#include "PagePainter.h"
#include "ReportDocument.h"
#include "ReportLayouts.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <optional>

void installReportLayouts(Settings& settings, AdminIo& io) {
    // mkpath also succeeds when the folder already exists, so the command can be run again.
    if (!QDir().mkpath(settings.dataFolder()))
        throw AdminError(
            QStringLiteral("folder data %1 tidak dapat dibuat.").arg(QDir::toNativeSeparators(settings.dataFolder())));
    try {
        for (const auto& layout : ReportLayouts::install(settings.dataFolder())) {
            switch (layout.what) {
            case ReportLayouts::Installed::What::Written:
                io.out << "Tata letak laporan dipasang: ";
                break;
            case ReportLayouts::Installed::What::Repaired:
                io.out << "Tata letak laporan kosong atau tidak terbaca, dipasang ulang: ";
                break;
            case ReportLayouts::Installed::What::Kept:
                io.out << "Tata letak laporan sudah ada, tidak diubah: ";
                break;
            }
            io.out << QDir::toNativeSeparators(layout.path) << '\n';
        }
    } catch (const EngineError& error) {
        throw AdminError(error.text());
    }
}

int runReports(const QStringList& args, Settings& settings, AdminIo& io) {
    if (!args.isEmpty())
        throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(args.first()));
    installReportLayouts(settings, io);
    return 0;
}

int runReport(const QStringList& args, Settings& settings, AdminIo& io) {
    QString name;
    // Stays unset without --formula, so an empty formula given on purpose still reaches
    // buildReport as a value.
    std::optional<QString> formula;
    QString pdf;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Checked before either branch steps i forward, so args[++i] stays inside the list when
        // the option is the last word.
        if ((arg == QLatin1String("--formula") || arg == QLatin1String("--pdf")) && i + 1 >= args.size())
            throw AdminError(QStringLiteral("%1 memerlukan nilai").arg(arg));
        if (arg == QLatin1String("--formula"))
            formula = args[++i];
        else if (arg == QLatin1String("--pdf"))
            pdf = args[++i];
        else if (arg.startsWith(QLatin1String("--")) || !name.isEmpty())
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
        else
            name = arg;
    }
    // Tested after the loop because name and options may come in any order; an empty value for
    // --pdf is refused here too.
    if (name.isEmpty() || pdf.isEmpty())
        throw AdminError(QStringLiteral("pemakaian: diklat-admin report NAMA [--formula RUMUS] --pdf BERKAS"));
    // The suffix is optional: "spp" and "spp.rpt" both become "spp.rpt", the form that the list of
    // names is searched for.
    const QString file = name.endsWith(QLatin1String(".rpt")) ? name : name + QStringLiteral(".rpt");
    if (!ReportLayouts::names().contains(file))
        throw AdminError(QStringLiteral("laporan '%1' tidak dikenal (%2)")
                             .arg(name, ReportLayouts::names().join(QStringLiteral(", "))));
    // Text is measured and drawn with fonts, which Qt offers only to a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw AdminError(QStringLiteral("perintah report memerlukan QGuiApplication"));
    try {
        const ReportDocument document =
            buildReport(settings.dataFile(file), formula, DataSource::fromSettings(settings));
        PagePainter::writePdf(document, pdf);
        // Reached only once writePdf has returned, so a failure there prints no success line.
        io.out << "Laporan " << file << ": " << document.recordCount() << " data, " << document.pageCount()
               << " halaman, ditulis ke " << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    } catch (const EngineError& error) {
        throw AdminError(error.text());
    }
    return 0;
}
