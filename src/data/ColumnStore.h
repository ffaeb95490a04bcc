#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The values of one field for every record of a snapshot, kept compactly: UTF-8 bytes with a length
// prefix in large blocks, and one 32-bit reference per record. NULL takes no bytes. A value seen a
// moment ago (a unit, a material, a place, a name) is kept once and referred to again, so a column of
// a few dozen different texts takes little more than its references. Stored bytes never change: a
// changed value is appended anew and its reference moved, so a record's other values stay as they are.
class ColumnStore {
public:
    std::size_t size() const { return refs_.size(); }
    // Makes room for one more value, appended or set, so that storing it cannot run out of memory.
    void prepare(std::string_view value, bool appending);

    void appendNull() { refs_.push_back(nullRef); }
    void append(std::string_view value) { refs_.push_back(store(value)); }
    void setNull(std::size_t row) { refs_[row] = nullRef; }
    void set(std::size_t row, std::string_view value) { refs_[row] = store(value); }
    void erase(std::size_t row) { refs_.erase(refs_.begin() + static_cast<std::ptrdiff_t>(row)); }
    // Drops the rows from `rows` on (what a batch took in before it failed).
    void keepFirst(std::size_t rows) { refs_.resize(std::min(rows, refs_.size())); }
    // A value between the others, before `row`; prepare() it as appended.
    void insertNull(std::size_t row) { refs_.insert(refs_.begin() + static_cast<std::ptrdiff_t>(row), nullRef); }
    void insert(std::size_t row, std::string_view value) {
        const std::uint32_t ref = store(value);
        refs_.insert(refs_.begin() + static_cast<std::ptrdiff_t>(row), ref);
    }

    bool isNull(std::size_t row) const { return refs_[row] == nullRef; }
    std::string_view value(std::size_t row) const { return decode(refs_[row]); }

    // First row at or after `from` whose value equals `wanted` byte for byte (NULL equals nothing), or size().
    std::size_t find(std::size_t from, std::string_view wanted) const;

    // Bytes held, for the benchmarks.
    std::size_t memoryUsed() const;

private:
    static constexpr std::uint32_t nullRef = 0xFFFFFFFFu;
    static constexpr std::uint32_t bigFlag = 0x80000000u;
    static constexpr int offsetBits = 20;
    static constexpr std::size_t blockSize = std::size_t{1} << offsetBits;
    static constexpr std::size_t maxPrefix = 5;
    // Values up to this long are looked for among those stored a moment ago.
    static constexpr std::size_t sharedLength = 64;
    static constexpr std::size_t recentSlots = 4096;

    std::uint32_t store(std::string_view value);
    std::uint32_t storeNew(std::string_view value);
    std::string_view decode(std::uint32_t ref) const {
        if (ref == nullRef)
            return {};
        if (ref & bigFlag)
            return big_[ref & ~bigFlag];
        const auto* p =
            reinterpret_cast<const unsigned char*>(blocks_[ref >> offsetBits].get()) + (ref & (blockSize - 1));
        std::uint32_t length = 0;
        int shift = 0;
        while (*p & 0x80u) {
            length |= std::uint32_t(*p++ & 0x7Fu) << shift;
            shift += 7;
        }
        length |= std::uint32_t(*p++) << shift;
        return {reinterpret_cast<const char*>(p), length};
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = blockSize; // bytes used in the last block; a full "block" forces the first allocation
    std::vector<std::uint32_t> refs_;
    std::vector<std::string> big_; // values too long for a block
    // References of short values stored lately, by a hash of their bytes.
    std::vector<std::uint32_t> recent_;
};
