/*
 * Packs named byte streams into a ZIP file, passing headers, deflated data and the closing
 * directory through one output buffer that flushOutput() empties to the descriptor. For each entry
 * the calls are beginEntry(), write() as often as needed and endEntry(); finish() comes once,
 * last. written_ + used_ is the current position in the finished file, since a flush only moves
 * bytes from one count to the other, and offsets and compressed sizes are derived from it.
 * Failures leave as ExportError, worded by the StagedFile, which must outlive the stream.
 */
#include "ZipStream.h"

#include "ExportError.h"
#include "StagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::size_t outputCapacity = std::size_t(256) * 1024;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t descriptorSignature = 0x08074b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint16_t versionNeeded = 20; // deflate
constexpr std::uint16_t sizesFollowData = 0x0008;
constexpr std::uint16_t deflated = 8;
// Deflate's fastest level: a sheet is mostly repeated markup, which even this packs to a tenth.
constexpr int fastLevel = 1;
// Negative window bits make zlib emit bare deflate data; a ZIP entry must not carry zlib's own
// header and trailer.
constexpr int rawDeflate = -15;
} // namespace

ZipStream::ZipStream(const StagedFile& file, std::uint64_t limit)
    : file_(file), limit_(limit), output_(outputCapacity) {
    descriptor_ = ::open(QFile::encodeName(file.temporaryPath()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor_ < 0)
        fail(errno);
    if (deflateInit2(&zlib_, fastLevel, Z_DEFLATED, rawDeflate, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(ENOMEM);
    zlibReady_ = true;
    // MS-DOS time of the entries: local time, two-second steps, years from 1980.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // The clamp keeps a clock set before 1980 from giving a negative year field. In the time
    // below, 13:45:30 packs as 13 << 11 | 45 << 5 | 15 = 28079. Taken once, the stamp is the same
    // in the local and the central headers.
    dosDate_ = std::uint16_t(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
    dosTime_ = std::uint16_t((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

// Releases resources only: buffered bytes are not flushed, so a stream destroyed before finish()
// leaves an incomplete file.
ZipStream::~ZipStream() {
    if (zlibReady_)
        deflateEnd(&zlib_);
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void ZipStream::beginEntry(std::string_view name) {
    Entry entry;
    entry.name = name;
    entry.offset = written_ + used_;
    requireWithinLimit(entry.offset);
    entries_.push_back(std::move(entry));
    append32(localHeaderSignature);
    append16(versionNeeded);
    append16(sizesFollowData);
    append16(deflated);
    append16(dosTime_);
    append16(dosDate_);
    append32(0); // checksum and sizes: in the data descriptor
    append32(0);
    append32(0);
    append16(std::uint16_t(name.size()));
    append16(0);
    append(name.data(), name.size());
    // Each entry is a deflate stream of its own; the reset starts a new one but keeps the memory
    // zlib has allocated.
    deflateReset(&zlib_);
    entryOpen_ = true;
}

void ZipStream::write(std::string_view bytes) {
    // crc32 returns its start value when given a null pointer, so an empty view without data would
    // wipe the checksum gathered so far.
    if (bytes.empty())
        return;
    Entry& entry = entries_.back();
    entry.size += bytes.size();
    requireWithinLimit(entry.size);
    // crc32 takes at most 4 GiB at once, which the limit above already keeps to.
    entry.crc = std::uint32_t(crc32(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    deflateInto(bytes, Z_NO_FLUSH);
}

void ZipStream::endEntry() {
    deflateInto({}, Z_FINISH);
    entryOpen_ = false;
    Entry& entry = entries_.back();
    // 30 is the size of the local header's fixed part; the name follows it, then the data. An
    // entry at offset 0 with an 11-byte name, whose data ends at position 141, has 100 compressed
    // bytes. This must be computed before the descriptor is appended, or its bytes would count as
    // data.
    entry.compressed = written_ + used_ - entry.offset - 30 - entry.name.size();
    requireWithinLimit(entry.compressed);
    append32(descriptorSignature);
    append32(entry.crc);
    append32(std::uint32_t(entry.compressed));
    append32(std::uint32_t(entry.size));
}

void ZipStream::finish() {
    const std::uint64_t directory = written_ + used_;
    for (const Entry& entry : entries_) {
        append32(centralHeaderSignature);
        append16(versionNeeded); // made by: MS-DOS attributes, zip 2.0
        append16(versionNeeded);
        append16(sizesFollowData);
        append16(deflated);
        append16(dosTime_);
        append16(dosDate_);
        append32(entry.crc);
        // The casts to 32 bits lose nothing while limit_ is at most classicLimit: compressed, size
        // and offset were each checked when they were taken.
        append32(std::uint32_t(entry.compressed));
        append32(std::uint32_t(entry.size));
        append16(std::uint16_t(entry.name.size()));
        append16(0); // extra field
        append16(0); // comment
        append16(0); // disk
        append16(0); // internal attributes
        append32(0); // external attributes
        append32(std::uint32_t(entry.offset));
        append(entry.name.data(), entry.name.size());
    }
    const std::uint64_t directorySize = written_ + used_ - directory;
    requireWithinLimit(directory);
    requireWithinLimit(directory + directorySize);
    append32(endSignature);
    append16(0); // this disk
    append16(0); // the disk with the directory
    append16(std::uint16_t(entries_.size()));
    append16(std::uint16_t(entries_.size()));
    append32(std::uint32_t(directorySize));
    append32(std::uint32_t(directory));
    append16(0); // comment
    flushOutput();
    const int descriptor = descriptor_;
    // Cleared before the close, so the destructor does not close the same descriptor again when a
    // failed close throws.
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        fail(errno);
}

void ZipStream::deflateInto(std::string_view bytes, int flush) {
    zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zlib_.avail_in = uInt(bytes.size());
    for (;;) {
        if (used_ == output_.size())
            flushOutput();
        zlib_.next_out = output_.data() + used_;
        zlib_.avail_out = uInt(output_.size() - used_);
        const int result = deflate(&zlib_, flush);
        used_ = output_.size() - zlib_.avail_out;
        if (result == Z_STREAM_END)
            return;
        // Z_BUF_ERROR only means that no progress was possible, as when the previous call took all
        // input and filled the buffer exactly; the test below then ends the loop.
        if (result != Z_OK && result != Z_BUF_ERROR)
            fail(EIO);
        // Done when zlib took all input and, unless finishing, had room left over.
        if (flush == Z_NO_FLUSH && zlib_.avail_in == 0 && zlib_.avail_out != 0)
            return;
    }
}

void ZipStream::append(const void* bytes, std::size_t count) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        if (used_ == output_.size())
            flushOutput();
        // A piece may straddle a flush: with 262140 of the 262144 bytes used, 10 bytes go in as 4,
        // a flush, then 6.
        const std::size_t part = std::min(count, output_.size() - used_);
        std::memcpy(output_.data() + used_, from, part);
        used_ += part;
        from += part;
        count -= part;
    }
}

void ZipStream::append16(std::uint16_t value) {
    const unsigned char bytes[2]{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    append(bytes, sizeof bytes);
}

void ZipStream::append32(std::uint32_t value) {
    const unsigned char bytes[4]{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                 static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    append(bytes, sizeof bytes);
}

void ZipStream::flushOutput() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t count = ::write(descriptor_, output_.data() + done, used_ - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A zero count sets no errno and would repeat the loop without progress, so it is reported
        // as a full disk.
        if (count == 0)
            fail(ENOSPC);
        done += std::size_t(count);
    }
    written_ += used_;
    used_ = 0;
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
