#include "FileMoves.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace FileMoves {

bool renameWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    // File systems without RENAME_NOREPLACE: QFile::rename also refuses an existing target.
    return (errno == EINVAL || errno == ENOSYS) && QFile::rename(from, to);
}

} // namespace FileMoves
