#include "TrainingDatabase.h"

#include "Platform.h"

#include <QFile>

namespace TrainingDatabase {

FileFormat detectFormat(const QString& path) {
    switch (Platform::kindOf(path)) {
    case Platform::Kind::Missing:
        return FileFormat::Missing;
    case Platform::Kind::File:
        break;
    case Platform::Kind::Folder:
    case Platform::Kind::Other:
        // A FIFO or a device is never opened: the first read would wait without end.
        return FileFormat::Other;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileFormat::Other;
    const QByteArray head = file.read(32);
    if (head.startsWith("SQLite format 3"))
        return FileFormat::Sqlite;
    // A Jet (Access 97/2000/2003) or ACE file carries its signature at byte 4.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return FileFormat::Jet;
    // A zero-length file is what SQLite itself would treat as empty; it holds no tables.
    return head.isEmpty() ? FileFormat::Sqlite : FileFormat::Other;
}

} // namespace TrainingDatabase
