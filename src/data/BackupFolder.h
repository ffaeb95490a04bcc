#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The data folder's backup/ folder and the names of the copies of DIKLAT.mdb in it. The program's
// daily copies and diklat-admin's own copies have names of their own, so removing old daily copies
// never touches anything else in that folder.
namespace BackupFolder {

// The backup/ folder of a data folder, ending in a separator.
QString of(const QString& dataFolder);
// "DIKLAT-harian-2026-12-21.mdb"
QString dailyName(QDate day);
// "DIKLAT-cadangan-2026-12-21-053012.mdb"
QString manualName(const QDateTime& moment);
// "DIKLAT-sebelum-versi-0-2026-12-21-053012.mdb": the file as it was before its layout was
// upgraded from that schema version.
QString beforeUpgradeName(int version, const QDateTime& moment);
// The names of the daily copies in `folder`, oldest first.
QStringList dailyCopies(const QString& folder);
// Makes the folder when it is missing. Throws DataError naming it and the cause.
void make(const QString& folder);

} // namespace BackupFolder
