#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class StagedFile;

// A ZIP file written front to back with minizip (Debian's libminizip): each entry is deflated as it
// is handed over, at deflate's fastest level, a megabyte at a time on threads beside the caller, and
// its sizes and checksum are filled into its header once it is complete, so no entry is ever held
// whole in memory. Entries, offsets and the whole file
// stay within the classic ZIP's 4 GiB; what would pass that is refused with an ExportError instead
// of a file other programs would read wrongly. Every write is checked; a failure is an ExportError
// naming the target file.
class ZipStream {
public:
    // The classic ZIP's limit for a size or an offset.
    static constexpr std::uint64_t classicLimit = 0xFFFFFFFFu;

    // Writes into the staged file's temporary file. `limit` lowers the size limit (for tests).
    explicit ZipStream(const StagedFile& file, std::uint64_t limit = classicLimit);
    ~ZipStream();
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // Starts an entry (an ASCII path inside the file); the previous one must be closed.
    void beginEntry(std::string_view name);
    // Deflates bytes into the open entry.
    void write(std::string_view bytes);
    void endEntry();
    // Writes the central directory and closes the file; nothing may follow.
    void finish();

    // The file's descriptor and the first failed write's error, for minizip's file functions.
    struct Output {
        int descriptor = -1;
        int error = 0;
        std::uint64_t end = 0; // the furthest byte written
    };

private:
    class Deflater;
    // Writes deflated bytes of the open entry.
    void writeDeflated(std::string_view bytes);
    void check(int result);
    void requireWithinLimit(std::uint64_t value) const;
    [[noreturn]] void fail(int error) const;

    const StagedFile& file_;
    std::uint64_t limit_;
    Output output_;
    void* zip_ = nullptr;
    bool entryOpen_ = false;
    std::uint64_t entrySize_ = 0;
    std::uint32_t dosDate_ = 0; // MS-DOS date and time of the entries
    std::uint64_t entries_ = 0;
    std::unique_ptr<Deflater> deflater_;
};
