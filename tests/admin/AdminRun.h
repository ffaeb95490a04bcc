#pragma once

#include "AdminProgram.h"
#include "AdminTool.h"
#include "ImportMdb.h"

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
    // The import reads its source in diklat-admin started again, not in this test program.
    ImportMdb::setReaderProgram(AdminProgram::path());
    run.code = runAdmin(args, settings, io);
    out.flush();
    err.flush();
    return run;
}
