#include "WrittenFile.h"

#include "Platform.h"

#include <QSaveFile>

namespace WrittenFile {

bool commit(QSaveFile& file, QString& why) {
    // Only a regular file is replaced (a link leads to its file): a device or a FIFO stays as it is.
    if (const Platform::Kind kind = Platform::kindOf(file.fileName());
        kind == Platform::Kind::Folder || kind == Platform::Kind::Other) {
        why = QStringLiteral("di tempat itu ada perangkat, pipa (FIFO), soket atau folder, bukan berkas biasa; hanya "
                             "berkas biasa yang ditulis. Pilih nama berkas lain");
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        why = file.errorString();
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
