/*
 * Packs the values of one column into blocks of 1 MiB and hands out 32-bit references to them.
 * With the top bit clear, a reference holds the block number above a 20-bit offset; with it set,
 * the rest is an index into the list of long values. Setting or erasing a row changes references
 * only, so replaced bytes stay in their block.
 */
#include "ColumnStore.h"

#include <cstring>
#include <functional>
#include <stdexcept>

void ColumnStore::prepare(std::string_view value, bool appending) {
    if (recent_.empty())
        recent_.assign(recentSlots, nullRef);
    // Grows by half plus 64, so a capacity of 1000 becomes 1564 and appends seldom reallocate.
    if (appending && refs_.size() == refs_.capacity())
        refs_.reserve(refs_.capacity() + refs_.capacity() / 2 + 64);
    if (value.size() > blockSize / 4) {
        big_.reserve(big_.size() + 1);
    } else if (used_ + value.size() + maxPrefix > blockSize) {
        // Block numbers must stay below the top bit, which allows 2047 blocks; one more throws.
        if ((blocks_.size() + 1) << offsetBits >= bigFlag)
            throw std::length_error("column store full");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        used_ = 0;
    }
}

std::uint32_t ColumnStore::store(std::string_view value) {
    if (value.size() > sharedLength)
        return storeNew(value);
    if (recent_.empty())
        recent_.assign(recentSlots, nullRef);
    // Each hash slot remembers one value, and the bytes are compared because different texts can
    // share a slot. A newcomer takes over the slot; the older text stays valid for its rows but is
    // stored again if it returns.
    std::uint32_t& slot = recent_[std::hash<std::string_view>{}(value) % recentSlots];
    if (slot != nullRef && decode(slot) == value)
        return slot;
    slot = storeNew(value);
    return slot;
}

std::uint32_t ColumnStore::storeNew(std::string_view value) {
    if (value.size() > blockSize / 4) {
        big_.emplace_back(value);
        return bigFlag | static_cast<std::uint32_t>(big_.size() - 1);
    }
    const std::size_t needed = value.size() + maxPrefix;
    if (used_ + needed > blockSize) {
        if ((blocks_.size() + 1) << offsetBits >= bigFlag)
            throw std::length_error("column store full");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        used_ = 0;
    }
    // Offset 5 in the third block gives 2 * 1048576 + 5 = 2097157.
    const auto ref = static_cast<std::uint32_t>(((blocks_.size() - 1) << offsetBits) | used_);
    auto* p = reinterpret_cast<unsigned char*>(blocks_.back().get()) + used_;
    auto length = static_cast<std::uint32_t>(value.size());
    // The length goes out seven bits at a time, lowest first, with the high bit meaning that more
    // follows: 300 becomes 0xAC 0x02. decode() reads it back the same way.
    while (length >= 0x80u) {
        *p++ = static_cast<unsigned char>(length | 0x80u);
        length >>= 7;
    }
    *p++ = static_cast<unsigned char>(length);
    std::memcpy(p, value.data(), value.size());
    used_ = static_cast<std::size_t>(p - reinterpret_cast<unsigned char*>(blocks_.back().get())) + value.size();
    return ref;
}

std::size_t ColumnStore::find(std::size_t from, std::string_view wanted) const {
    const std::size_t rows = refs_.size();
    for (std::size_t row = from; row < rows; ++row) {
        const std::uint32_t ref = refs_[row];
        if (ref == nullRef)
            continue;
        const std::string_view candidate = decode(ref);
        // The sizes are compared first, and memcmp is skipped for an empty text, whose data
        // pointer may be null. An empty value can match here, while NULL rows were passed over
        // above.
        if (candidate.size() == wanted.size() &&
            (wanted.empty() || std::memcmp(candidate.data(), wanted.data(), wanted.size()) == 0))
            return row;
    }
    return rows;
}

std::size_t ColumnStore::memoryUsed() const {
    std::size_t bytes = blocks_.size() * blockSize + (refs_.capacity() + recent_.capacity()) * sizeof(std::uint32_t);
    for (const auto& value : big_)
        bytes += value.capacity();
    return bytes;
}
