#pragma once

#include <QString>
#include <QStringList>

// The layout files that ship with the program. They are compiled in, so the program works
// from its build folder; an installed program also has them as read-only files in
// <prefix>/share/diklat/reports, and those are what a new data folder gets.
namespace ReportLayouts {

// buktipeserta.rpt, spp.rpt, crbukti.rpt, ringkasan.rpt, sertifikat.rpt.
QStringList names();
// The installed program's folder of shipped layouts, found from the executable's folder
// (<prefix>/bin); empty when there is none, as in the build folder.
QString installedFolder();
// The shipped text of one of them: the copy in `installed` when that folder holds a readable one,
// else the compiled-in copy (":/reports/<name>"); empty for another name.
QByteArray shipped(const QString& name, const QString& installed = installedFolder());

struct Installed {
    enum class What {
        Written,  // there was none
        Repaired, // there was one, but it was empty or could not be read
        Kept,     // a copy was there already and was left as it was
    };
    QString path;
    What what;
};

// Puts the shipped layouts (see shipped()) into the folder; a file already there (perhaps edited by
// the office) is never overwritten, unless it holds nothing (left by a full disk, for one) or cannot
// be read: such a file is no layout, so it counts as missing. Every write is checked to its end;
// throws EngineError when a file cannot be written, and then that file is as it was.
QList<Installed> install(const QString& folder, const QString& installed = installedFolder());

} // namespace ReportLayouts
