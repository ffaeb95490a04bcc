#include "ZipStream.h"

#include "ExportError.h"
#include "StagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace {
// Deflate's fastest level: a sheet is mostly repeated markup, which even this packs to a tenth.
constexpr int fastLevel = 1;
// An entry's local header and central record, without its name: what the offsets grow by.
constexpr std::uint64_t entryOverhead = 30 + 46;

// minizip's file functions over the staged file's descriptor: every write is checked whole, and
// the first failure's error number is kept for the clerk's message.
voidpf openOutput(voidpf opaque, const void*, int) {
    return opaque;
}

uLong writeOutput(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* output = static_cast<ZipStream::Output*>(stream);
    const auto* bytes = static_cast<const char*>(buffer);
    uLong done = 0;
    while (done < size) {
        const ssize_t count = ::write(output->descriptor, bytes + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (output->error == 0)
                output->error = count < 0 ? errno : ENOSPC;
            break;
        }
        done += uLong(count);
    }
    const off_t at = ::lseek(output->descriptor, 0, SEEK_CUR);
    if (at > 0)
        output->end = std::max(output->end, std::uint64_t(at));
    return done;
}

uLong readOutput(voidpf, voidpf, void*, uLong) {
    return 0;
}

ZPOS64_T tellOutput(voidpf, voidpf stream) {
    const off_t at = ::lseek(static_cast<ZipStream::Output*>(stream)->descriptor, 0, SEEK_CUR);
    return at < 0 ? ZPOS64_T(-1) : ZPOS64_T(at);
}

long seekOutput(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return ::lseek(static_cast<ZipStream::Output*>(stream)->descriptor, off_t(offset), whence) < 0 ? -1 : 0;
}

int closeOutput(voidpf, voidpf stream) {
    auto* output = static_cast<ZipStream::Output*>(stream);
    const int result = ::close(output->descriptor);
    if (result != 0 && output->error == 0)
        output->error = errno;
    output->descriptor = -1;
    return result;
}

int errorOfOutput(voidpf, voidpf stream) {
    return static_cast<ZipStream::Output*>(stream)->error;
}
} // namespace

ZipStream::ZipStream(const StagedFile& file, std::uint64_t limit) : file_(file), limit_(limit) {
    output_.descriptor = ::open(QFile::encodeName(file.temporaryPath()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (output_.descriptor < 0)
        fail(errno);
    zlib_filefunc64_def functions{openOutput, readOutput, writeOutput, tellOutput,
                                  seekOutput, closeOutput, errorOfOutput, &output_};
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip_) {
        ::close(output_.descriptor);
        output_.descriptor = -1;
        fail(output_.error ? output_.error : ENOMEM);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    dosDate_ = (std::uint32_t((std::max(date.year(), 1980) - 1980) << 9 | date.month() << 5 | date.day()) << 16) |
               std::uint32_t(time.hour() << 11 | time.minute() << 5 | time.second() / 2);
}

ZipStream::~ZipStream() {
    if (zip_)
        zipClose(zip_, nullptr);
    if (output_.descriptor >= 0)
        ::close(output_.descriptor);
}

void ZipStream::check(int result) {
    if (result != ZIP_OK)
        fail(output_.error ? output_.error : EIO);
}

void ZipStream::beginEntry(std::string_view name) {
    requireWithinLimit(output_.end + entryOverhead * (entries_ + 1) + name.size());
    zip_fileinfo info{};
    info.dosDate = dosDate_;
    const std::string path(name);
    check(zipOpenNewFileInZip64(zip_, path.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, fastLevel,
                                0));
    entryOpen_ = true;
    entrySize_ = 0;
    ++entries_;
}

void ZipStream::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // minizip takes at most 4 GiB at once, which the limit keeps to anyway.
        const std::size_t piece = std::min<std::size_t>(bytes.size(), std::size_t(1) << 30);
        entrySize_ += piece;
        requireWithinLimit(entrySize_);
        check(zipWriteInFileInZip(zip_, bytes.data(), unsigned(piece)));
        requireWithinLimit(output_.end);
        bytes.remove_prefix(piece);
    }
}

void ZipStream::endEntry() {
    entryOpen_ = false;
    check(zipCloseFileInZip(zip_));
    requireWithinLimit(output_.end);
}

void ZipStream::finish() {
    void* zip = zip_;
    zip_ = nullptr;
    const int result = zipClose(zip, nullptr);
    check(result);
    if (output_.error)
        fail(output_.error);
    requireWithinLimit(output_.end);
}

void ZipStream::requireWithinLimit(std::uint64_t value) const {
    if (value <= limit_)
        return;
    const QLocale indonesian(QLocale::Indonesian);
    const QString limit = limit_ == classicLimit
                              ? QStringLiteral("4 GiB")
                              : QStringLiteral("%1 bita").arg(indonesian.toString(qulonglong(limit_)));
    throw ExportError(file_.failure(QStringLiteral("isinya lebih dari %1, batas berkas ZIP yang ditulis program ini; "
                                                   "ekspor ke CSV untuk menyimpan data sebanyak ini")
                                        .arg(limit)));
}

void ZipStream::fail(int error) const {
    throw ExportError(file_.failure(error ? error : EIO));
}
