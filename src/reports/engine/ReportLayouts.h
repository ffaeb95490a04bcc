#pragma once

#include <QString>
#include <QStringList>

// The layout files that ship with the program (compiled in as Qt resources).
namespace ReportLayouts {

// buktipeserta.rpt, spp.rpt, crbukti.rpt, ringkasan.rpt.
QStringList names();
// The shipped text of one of them (":/reports/<name>"), empty for another name.
QByteArray shipped(const QString& name);

struct Installed {
    QString path;
    bool written; // false: a copy was there already and was left as it was
};

// Puts the shipped layouts into the folder; a file already there (perhaps edited by the office) is
// never overwritten. Throws EngineError when a file cannot be written.
QList<Installed> install(const QString& folder);

} // namespace ReportLayouts
