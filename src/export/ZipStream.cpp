#include "ZipStream.h"

#include "ExportError.h"
#include "StagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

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

// The processors this process may run on (taskset and the like included).
int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}
} // namespace

// An entry's bytes deflated a piece at a time on threads of their own, as pigz does: each piece is
// deflated on its own and ends on a byte boundary (a sync flush; the last one ends the stream), so
// the pieces written one after the other in their order are one deflate stream, which every unzip
// reads. Deflate is most of an export's time; with it beside the markup, a sheet is written about
// as fast as the markup is made. The checksum is taken on the threads too, and joined in order.
// A few pieces are under way at once, so the memory stays a few megabytes whatever the sheet.
// The pieces' buffers are used again from piece to piece rather than made anew.
class ZipStream::Deflater {
public:
    explicit Deflater(ZipStream& zip) : zip_(zip) {}
    ~Deflater() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void begin() {
        crc_ = crc32(0, nullptr, 0);
        piece_.clear();
    }

    void add(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t room = pieceSize - piece_.size();
            const std::size_t taken = std::min(room, bytes.size());
            piece_.append(bytes.data(), taken);
            bytes.remove_prefix(taken);
            if (piece_.size() == pieceSize)
                submit(false);
        }
    }

    // Deflates what is left, ending the stream, and writes every piece still under way.
    std::uint32_t finish() {
        if (pending_.empty()) {
            // A small entry (most of an XLSX file's) in one piece: no thread is worth it.
            const auto job = std::make_shared<Job>();
            job->input = std::move(piece_);
            job->last = true;
            deflatePiece(*job, stream());
            piece_.clear();
            take(*job);
            return crc_;
        }
        submit(true);
        while (!pending_.empty())
            writeOldest();
        return crc_;
    }

private:
    // Large enough that starting a piece costs nothing worth measuring, small enough that the few
    // under way stay a few megabytes.
    static constexpr std::size_t pieceSize = std::size_t(512) << 10;

    struct Job {
        std::string input;
        std::string output;
        bool last = false;
        bool done = false;
        bool failed = false;
        std::uint32_t crc = 0;
    };

    struct Stream {
        z_stream z{};
        bool ready = false;
        Stream() = default;
        ~Stream() {
            if (ready)
                deflateEnd(&z);
        }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
    };

    // The caller's own stream, for the entries deflated in one piece.
    Stream& stream() { return ownStream_; }

    static void deflatePiece(Job& job, Stream& stream) {
        if (!stream.ready) {
            if (deflateInit2(&stream.z, fastLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                job.failed = true;
                return;
            }
            stream.ready = true;
        } else {
            deflateReset(&stream.z);
        }
        job.crc = std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(job.input.data()), job.input.size()));
        job.output.resize(deflateBound(&stream.z, uLong(job.input.size())) + 16);
        z_stream& z = stream.z;
        z.next_in = reinterpret_cast<Bytef*>(job.input.data());
        z.avail_in = uInt(job.input.size());
        z.next_out = reinterpret_cast<Bytef*>(job.output.data());
        z.avail_out = uInt(job.output.size());
        const int result = deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((job.last && result != Z_STREAM_END) || (!job.last && result != Z_OK) || z.avail_in != 0) {
            job.failed = true;
            return;
        }
        job.output.resize(job.output.size() - z.avail_out);
    }

    void submit(bool last) {
        startWorkers();
        std::shared_ptr<Job> job;
        if (spare_.empty()) {
            job = std::make_shared<Job>();
        } else {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
        // The piece goes with the job, and the job's last buffers come back for the next piece.
        job->input.swap(piece_);
        piece_.clear();
        job->last = last;
        job->done = false;
        job->failed = false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_one();
        pending_.push_back(std::move(job));
        // One more than the threads: each has the next piece at hand when it is done.
        while (pending_.size() > workers_.size() + 1)
            writeOldest();
    }

    void writeOldest() {
        const std::shared_ptr<Job> job = pending_.front();
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&job] { return job->done; });
        }
        pending_.pop_front();
        take(*job);
        spare_.push_back(job);
    }

    void take(const Job& job) {
        if (job.failed)
            zip_.fail(ENOMEM);
        crc_ = std::uint32_t(crc32_combine(crc_, job.crc, z_off_t(job.input.size())));
        zip_.writeDeflated(job.output);
    }

    void startWorkers() {
        if (!workers_.empty())
            return;
        const int count = std::min(usableProcessors(), 4);
        for (int i = 0; i < count; ++i)
            workers_.emplace_back([this] { work(); });
    }

    void work() {
        Stream stream;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            deflatePiece(*job, stream);
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
            }
            done_.notify_all();
        }
    }

    ZipStream& zip_;
    std::string piece_;
    std::uint32_t crc_ = 0;
    Stream ownStream_;
    // In the order of the entry, written as each is done.
    std::deque<std::shared_ptr<Job>> pending_;
    std::vector<std::shared_ptr<Job>> spare_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
};

ZipStream::ZipStream(const StagedFile& file, std::uint64_t limit)
    : file_(file), limit_(limit), deflater_(std::make_unique<Deflater>(*this)) {
    output_.descriptor = ::open(QFile::encodeName(file.temporaryPath()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (output_.descriptor < 0)
        fail(errno);
    zlib_filefunc64_def functions{openOutput, readOutput,  writeOutput,   tellOutput,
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
    // The threads end before the file they write to closes.
    deflater_.reset();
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
    // Raw: minizip writes the bytes the deflater made, and the sizes and checksum it is given.
    check(zipOpenNewFileInZip2_64(zip_, path.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, fastLevel, 1,
                                  0));
    entryOpen_ = true;
    entrySize_ = 0;
    ++entries_;
    deflater_->begin();
}

void ZipStream::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // minizip takes at most 4 GiB at once, which the limit keeps to anyway.
        const std::size_t piece = std::min<std::size_t>(bytes.size(), std::size_t(1) << 30);
        entrySize_ += piece;
        requireWithinLimit(entrySize_);
        deflater_->add(bytes.substr(0, piece));
        bytes.remove_prefix(piece);
    }
}

void ZipStream::writeDeflated(std::string_view bytes) {
    check(zipWriteInFileInZip(zip_, bytes.data(), unsigned(bytes.size())));
    requireWithinLimit(output_.end);
}

void ZipStream::endEntry() {
    entryOpen_ = false;
    const std::uint32_t crc = deflater_->finish();
    check(zipCloseFileInZipRaw64(zip_, entrySize_, crc));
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
