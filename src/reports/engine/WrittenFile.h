#pragma once

#include <QString>

class QSaveFile;

namespace WrittenFile {

// Moves the new file of a QSaveFile into place only when every byte of it reached the disk. Qt 6.4's
// QSaveFile::commit() reports success although its last buffered bytes could not be written (a full
// disk), and then puts a short or empty file in place of the old one; and it replaces a device or a
// FIFO at that name by a regular file. On a failure the new file is discarded, the old one stays,
// and `why` says what went wrong.
bool commit(QSaveFile& file, QString& why);

} // namespace WrittenFile
