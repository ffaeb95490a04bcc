#include "AdminTool.h"
#include "Settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DIKLAT"));
    QCoreApplication::setApplicationName(QStringLiteral("diklat"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    AdminIo io{out, err, in};
    Settings settings;
    return runAdmin(QCoreApplication::arguments().mid(1), settings, io);
}
