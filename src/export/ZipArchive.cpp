/*
 * Reads ZIP entries by giving minizip its own set of file functions, which serve bytes from either
 * a file descriptor or a block of memory. The constructors choose the source and open the
 * directory. After that, every lookup moves minizip's single current entry, and the size query and
 * the reading act on that entry. Reading checks the declared size and packing method before
 * inflating, then passes on buffers and compares checksum and length at the end. Failures surface
 * as ImportError with a message in Indonesian.
 */
#include "ZipArchive.h"

#include "ImportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>

// A descriptor below 0 means the bytes come from `memory`; `size` bounds reads and seeks for both
// kinds.
struct ZipArchive::Source {
    int descriptor = -1;
    std::string_view memory;
    std::uint64_t size = 0;
};

namespace {
// One open stream of a source: minizip may open several and asks each for its own position.
struct Stream {
    ZipArchive::Source* source;
    std::uint64_t position = 0;
    bool failed = false;
};

// The name is ignored, since the source arrives through `opaque`; that is why the constructors can
// pass an empty one.
voidpf openStream(voidpf opaque, const void*, int) {
    return new Stream{static_cast<ZipArchive::Source*>(opaque)};
}

uLong readStream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    const ZipArchive::Source& source = *s->source;
    // Keeps the subtraction below from wrapping around. With size 100 and position 90, a request
    // for 64 bytes is cut to 10.
    if (s->position >= source.size)
        return 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(size, source.size - s->position);
    if (source.descriptor < 0) {
        std::memcpy(buffer, source.memory.data() + s->position, wanted);
        s->position += wanted;
        return uLong(wanted);
    }
    std::uint64_t done = 0;
    while (done < wanted) {
        // pread leaves the descriptor's own offset alone, so several streams can share one
        // descriptor. It may return less than asked, hence the loop.
        const ssize_t count =
            ::pread(source.descriptor, static_cast<char*>(buffer) + done, wanted - done, off_t(s->position + done));
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 means the file ended before the size taken at opening: the read comes back
        // short, but is not marked as failed.
        if (count <= 0) {
            s->failed = count < 0;
            break;
        }
        done += std::uint64_t(count);
    }
    s->position += done;
    return uLong(done);
}

uLong writeStream(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T tellStream(voidpf, voidpf stream) {
    return static_cast<Stream*>(stream)->position;
}

long seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<Stream*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = s->source->size;
        break;
    default:
        break;
    }
    // `offset` is unsigned, so testing it alone first keeps the sum from wrapping. With size 100
    // and position 40, a relative seek of 70 gives 110 and is refused, leaving the position at 40;
    // landing exactly on 100 is allowed.
    if (offset > s->source->size || base + offset > s->source->size)
        return -1;
    s->position = base + offset;
    return 0;
}

int closeStream(voidpf, voidpf stream) {
    delete static_cast<Stream*>(stream);
    return 0;
}

int errorOfStream(voidpf, voidpf stream) {
    return static_cast<Stream*>(stream)->failed ? 1 : 0;
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString megabytes(std::uint64_t bytes) {
    return QLocale(QLocale::Indonesian).toString(double(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}

// minizip's value for ignoring case in unzLocateFile; 1 would compare exactly, and 0 would follow
// the platform's habit.
constexpr int caseInsensitive = 2;
} // namespace

ZipArchive::ZipArchive(const QString& path) : shown_(shownPath(path)), source_(std::make_unique<Source>()) {
    source_->descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (source_->descriptor < 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        throw ImportError(QStringLiteral("Berkas %1 tidak dapat dibuka: %2.")
                              .arg(shown_, error == ENOENT   ? QStringLiteral("berkas itu tidak ada")
                                           : error == EACCES ? QStringLiteral("tidak ada izin membacanya")
                                                             : QString::fromLocal8Bit(std::strerror(error))));
    }
    // An empty file or a failed seek gives size 0; every read then returns nothing and the opening
    // below ends in damaged().
    const off_t end = ::lseek(source_->descriptor, 0, SEEK_END);
    source_->size = end > 0 ? std::uint64_t(end) : 0;
    zlib_filefunc64_def functions{openStream, readStream,  writeStream,   tellStream,
                                  seekStream, closeStream, errorOfStream, source_.get()};
    zip_ = unzOpen2_64("", &functions);
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here.
    if (!zip_) {
        ::close(source_->descriptor);
        source_->descriptor = -1;
        damaged();
    }
}

ZipArchive::ZipArchive(std::string_view bytes, const QString& shown)
    : shown_(shown), source_(std::make_unique<Source>()) {
    source_->memory = bytes;
    source_->size = bytes.size();
    zlib_filefunc64_def functions{openStream, readStream,  writeStream,   tellStream,
                                  seekStream, closeStream, errorOfStream, source_.get()};
    zip_ = unzOpen2_64("", &functions);
    if (!zip_)
        damaged();
}

ZipArchive::~ZipArchive() {
    // minizip goes first: closing it calls closeStream, and its streams point into `source_` and
    // use the descriptor.
    if (zip_)
        unzClose(zip_);
    if (source_ && source_->descriptor >= 0)
        ::close(source_->descriptor);
}

void ZipArchive::damaged(const QString& detail) const {
    throw ImportError(QStringLiteral("Berkas %1 rusak atau bukan buku kerja Excel (.xlsx)%2. Buka berkas itu di "
                                     "program lembar kerja dan simpan lagi sebagai .xlsx, atau simpan sebagai CSV.")
                          .arg(shown_, detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

// Though const, this moves the current entry of `zip_`. The calls that follow a successful lookup
// depend on it, so a `piece` callback must not use the same archive while read() is running.
bool ZipArchive::locate(std::string_view name) const {
    const std::string wanted(name);
    return unzLocateFile(zip_, wanted.c_str(), caseInsensitive) == UNZ_OK;
}

bool ZipArchive::contains(std::string_view name) const {
    return locate(name);
}

// 0 also stands for an entry that is really empty; contains() tells the two apart.
std::uint64_t ZipArchive::declaredSize(std::string_view name) const {
    unz_file_info64 info{};
    if (!locate(name) || unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return info.uncompressed_size;
}

void ZipArchive::read(std::string_view name, std::uint64_t limit, const QString& what,
                      const std::function<void(std::string_view)>& piece) const {
    if (!locate(name))
        damaged(QStringLiteral("bagian %1 tidak ada").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        damaged();
    // Refused before anything is inflated or handed on; a size equal to `limit` still passes.
    if (info.uncompressed_size > limit) {
        throw ImportError(QStringLiteral("Berkas %1 ditolak: %2 berukuran %3 setelah dibuka, lebih dari batas %4 "
                                         "yang dibaca program ini. Berkas sebesar itu bukan daftar biasa (mungkin "
                                         "berkas yang sengaja dibuat merusak); bagi datanya ke beberapa berkas.")
                              .arg(shown_, what, megabytes(info.uncompressed_size), megabytes(limit)));
    }
    // Method 0 is stored as is, and Z_DEFLATED is 8; others are refused by number.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        damaged(QStringLiteral("cara pemadatan %1 tidak dikenal").arg(info.compression_method));
    if (unzOpenCurrentFile(zip_) != UNZ_OK)
        damaged();
    // minizip inflates no more than the size the directory declares, which is checked above.
    std::string buffer(std::size_t(64) * 1024, '\0');
    std::uint64_t total = 0;
    try {
        for (;;) {
            const int count = unzReadCurrentFile(zip_, buffer.data(), unsigned(buffer.size()));
            if (count < 0)
                damaged(QStringLiteral("isi %1 tidak dapat dibuka").arg(what));
            if (count == 0)
                break;
            // minizip compares the checksum on closing only if all declared bytes were read, so
            // this total is what reveals an entry that ended early.
            total += std::uint64_t(count);
            // The view points into a buffer that the next round overwrites, so `piece` must copy
            // what it keeps. The bytes arrive before the checksum is known: if read() throws,
            // discard them.
            piece(std::string_view(buffer.data(), std::size_t(count)));
        }
    } catch (...) {
        // Reached for exceptions from `piece` too. The entry is closed so the archive can be used
        // again, and the first error is the one that goes on.
        unzCloseCurrentFile(zip_);
        throw;
    }
    // A wrong checksum is told here: the entry was changed or cut.
    if (unzCloseCurrentFile(zip_) != UNZ_OK || total != info.uncompressed_size)
        damaged(QStringLiteral("isi %1 tidak utuh").arg(what));
}

// `limit` also bounds the string's length, and a failure part way throws, so no partial content is
// returned.
std::string ZipArchive::readAll(std::string_view name, std::uint64_t limit, const QString& what) const {
    std::string whole;
    read(name, limit, what, [&whole](std::string_view piece) { whole.append(piece); });
    return whole;
}
