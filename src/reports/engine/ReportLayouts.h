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
    enum class What {
        Written,  // there was none
        Repaired, // there was one, but it was empty or could not be read
        Kept,     // a copy was there already and was left as it was
    };
    QString path;
    What what;
};

// Puts the shipped layouts into the folder; a file already there (perhaps edited by the office) is
// never overwritten, unless it holds nothing (left by a full disk, for one) or cannot be read: such a
// file is no layout, so it counts as missing. Every write is checked to its end; throws EngineError
// when a file cannot be written, and then that file is as it was.
QList<Installed> install(const QString& folder);

} // namespace ReportLayouts
