#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A ZIP file read with minizip (Debian's libminizip): entries by name, each inflated piece by piece,
// never held whole. An entry is read only up to the size its directory declares, and refused when
// that is more than the caller allows, so a ZIP bomb costs no more memory or time than the limit.
// A damaged file (cut short, a wrong checksum, not a ZIP at all) is an ImportError naming it.
class ZipArchive {
public:
    // Opens the file at `path`; `shown` is how messages name it. Throws ImportError.
    explicit ZipArchive(const QString& path);
    // The same over bytes in memory (the fuzz target); they must outlive the archive.
    ZipArchive(std::string_view bytes, const QString& shown);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether an entry of that name is there (letter case aside, as Office compares part names).
    bool contains(std::string_view name) const;
    // The size the directory declares for the entry once inflated; 0 when it is missing.
    std::uint64_t declaredSize(std::string_view name) const;
    // Hands the entry's bytes to `piece` as they are inflated. Throws ImportError when it is missing,
    // declared or found larger than `limit` bytes (`what` names it for the clerk), or damaged.
    void read(std::string_view name, std::uint64_t limit, const QString& what,
              const std::function<void(std::string_view piece)>& piece) const;
    // The whole entry, for the small parts (the workbook, its relations, the styles).
    std::string readAll(std::string_view name, std::uint64_t limit, const QString& what) const;

    const QString& shown() const { return shown_; }

    struct Source; // where the bytes come from: a file or memory

private:
    [[noreturn]] void damaged(const QString& detail = {}) const;
    bool locate(std::string_view name) const;

    QString shown_;
    std::unique_ptr<Source> source_;
    void* zip_ = nullptr;
};
