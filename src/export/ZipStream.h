#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

class StagedFile;

// A ZIP file written front to back in one pass: each entry is deflated as it is handed over, its
// sizes and checksum following it in a data descriptor, so no entry is ever held whole in memory.
// Entries, offsets and the whole file stay within the classic ZIP's 4 GiB; what would pass that is
// refused with an ExportError instead of a file other programs would read wrongly. Every write is
// checked; a failure is an ExportError naming the target file.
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

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };

    void deflateInto(std::string_view bytes, int flush);
    void append(const void* bytes, std::size_t count);
    void append16(std::uint16_t value);
    void append32(std::uint32_t value);
    void flushOutput();
    void requireWithinLimit(std::uint64_t value) const;
    [[noreturn]] void fail(int error) const;

    const StagedFile& file_;
    std::uint64_t limit_;
    int descriptor_ = -1;
    z_stream zlib_{};
    bool zlibReady_ = false;
    bool entryOpen_ = false;
    std::vector<unsigned char> output_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0; // bytes handed to the file so far
    std::uint16_t dosTime_ = 0;
    std::uint16_t dosDate_ = 0;
    std::vector<Entry> entries_;
};
