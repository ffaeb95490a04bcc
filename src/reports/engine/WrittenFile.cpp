/*
 * Flushes before committing, so that a write error shows while the old file is still in place.
 */
#include "WrittenFile.h"

#include <QSaveFile>

namespace WrittenFile {

bool commit(QSaveFile& file, QString& why) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        why = file.errorString();
        // After cancelWriting(), commit() discards the temporary file.
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

} // namespace WrittenFile
