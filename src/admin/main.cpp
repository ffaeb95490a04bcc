#include "AdminTool.h"
#include "Platform.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // A file size limit (ulimit -f) then fails a write as a full disk does, told and cleaned up.
    Platform::treatFileSizeLimitAsFullDisk();
    // Only the report, sertifikat, periksa and __baca-qr commands draw or read pictures (and need fonts
    // or image plugins, so a GUI application); they never show a window, so they run on the offscreen
    // platform unless the caller chose another one. Every other command stays a console program that
    // needs no display at all.
    const bool drawing = argc > 1 && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "sertifikat") == 0 ||
                                      qstrcmp(argv[1], "periksa") == 0 || qstrcmp(argv[1], "__baca-qr") == 0);
    std::unique_ptr<QCoreApplication> app;
    if (drawing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("DIKLAT"));
    QCoreApplication::setApplicationName(QStringLiteral("diklat"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    AdminIo io{out, err, in};
    Settings settings;
    return runAdmin(QCoreApplication::arguments().mid(1), settings, io);
}
