/*
 * Words an errno value in Indonesian for the clerk and probes paths to get such a value. openError
 * and folderError return 0 or an errno, which cause and remedy turn into text and explained joins.
 * Check for 0 first, because the texts have no case for success.
 */
#include "FileProblem.h"

#include "Platform.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileProblem {

QString cause(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("tidak ada izin");
    case ELOOP:
        return QStringLiteral("jalurnya berupa tautan simbolik yang melingkar: tautan itu akhirnya menunjuk ke "
                              "dirinya sendiri");
    case EROFS:
        return QStringLiteral("disknya hanya dapat dibaca (dipasang read-only)");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disk penuh");
    case EFBIG:
        return QStringLiteral("berkasnya melebihi ukuran yang diizinkan");
    case ENOENT:
        return QStringLiteral("tidak ditemukan");
    case ENOTDIR:
        return QStringLiteral("salah satu bagian jalurnya bukan folder");
    case EISDIR:
        return QStringLiteral("itu sebuah folder, bukan berkas");
    case ENAMETOOLONG:
        return QStringLiteral("jalurnya terlalu panjang");
    case EIO:
        return QStringLiteral("disk gagal dibaca atau ditulis");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("terlalu banyak berkas yang sedang terbuka");
    default:
        // strerror answers in the locale's encoding, hence fromLocal8Bit.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString remedy(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Minta pengelola komputer memberi izin baca dan tulis di sana.");
    case ELOOP:
        return QStringLiteral("Hapus atau betulkan tautan itu agar menunjuk ke berkas atau folder yang sebenarnya.");
    case EROFS:
        return QStringLiteral("Pasang ulang disk itu agar dapat ditulis, atau pilih folder data di disk lain "
                              "(diklat-admin config data/folder).");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Kosongkan sebagian disk, lalu coba lagi.");
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
        return QStringLiteral("Periksa folder data (diklat-admin config data/folder).");
    case EIO:
        return QStringLiteral("Periksa disk itu; bila berkasnya rusak, pulihkan dari cadangan (diklat-admin restore).");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Tutup beberapa jendela atau program lain, lalu coba lagi.");
    default:
        return QStringLiteral("Periksa berkas itu dan foldernya, lalu coba lagi.");
    }
}

QString explained(int error) {
    // The two-argument arg() fills both places in one pass, so a percent sign in the system's text
    // is never taken for a placeholder.
    return QStringLiteral("(%1). %2").arg(cause(error), remedy(error));
}

int openError(const QString& path, bool* danglingLink) {
    if (danglingLink)
        *danglingLink = false;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer. A folder also
    // opens with O_RDONLY, so it gives 0 here, not EISDIR.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    // Saved at once, because the lstat below may overwrite errno.
    const int error = errno;
    struct stat link {};
    // open follows links while lstat looks at the link itself, so ENOENT together with an existing
    // link means its target is gone. When a parent folder is absent, lstat fails too and the flag
    // stays false.
    if (error == ENOENT && danglingLink && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        *danglingLink = true;
    return error;
}

int folderError(const QString& folder) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

bool onReadOnlyDisk(const QString& folder) {
    return Platform::onReadOnlyDisk(folder);
}

} // namespace FileProblem
