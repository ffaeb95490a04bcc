#pragma once

#include "AdminTool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// One run of diklat-admin in the test process: what it printed and its exit code.
struct AdminRun {
    int code = 0;
    QString out;
    QString err;
};

inline AdminRun runAdminCommand(Settings& settings, const QStringList& args, QString input = {}) {
    AdminRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    QTextStream in(&input);
    AdminIo io{out, err, in};
    run.code = runAdmin(args, settings, io);
    out.flush();
    err.flush();
    return run;
}
