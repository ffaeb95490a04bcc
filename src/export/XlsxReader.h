#pragma once

#include "SpreadsheetFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZipArchive;

// How much of a workbook's parts a reader takes, once inflated; the tests lower them.
struct XlsxLimits {
    std::uint64_t sheetBytes = std::uint64_t(1) << 30;          // one sheet's markup
    std::uint64_t sharedStringBytes = std::uint64_t(256) << 20; // the table of shared strings
    std::uint64_t partBytes = std::uint64_t(16) << 20;          // the workbook, its relations, the styles
};

// An Excel workbook (.xlsx) read as a stream: the container with minizip, each part with expat.
// Sheets are found through the workbook and its relations; cells are shared strings, inline strings,
// numbers (dates by their cell style's number format), booleans, errors and formula results. No part
// may carry a document type (so no entity can expand), and every part is read only up to its limit,
// so a hostile file is refused in bounded memory and time.
class XlsxReader : public SpreadsheetFile {
public:
    using Limits = XlsxLimits;
    // The most rows and columns a sheet has in Excel.
    static constexpr qint64 maxRows = 1048576;
    static constexpr int maxColumns = 16384;

    // Reads the workbook's list of sheets, its styles and shared strings. Throws ImportError.
    explicit XlsxReader(const QString& path, Limits limits = {});
    // The same over the bytes of a workbook in memory; they must outlive the reader.
    XlsxReader(std::string_view bytes, const QString& shown, Limits limits = {});
    ~XlsxReader() override;

    QStringList sheetNames() const override;
    void readRows(int sheet, const RowHandler& handle, const Progress& progress = {}) const override;

    // Reads one sheet's markup on its own, with the workbook's styles and shared strings (the fuzz
    // target feeds it markup straight, without a container).
    struct Context;
    static void readSheetMarkup(std::string_view markup, const Context& context, const RowHandler& handle);
    static std::shared_ptr<const Context> contextOf(std::string_view sharedStrings, std::string_view styles,
                                                    const QString& shown);

private:
    void load();

    Limits limits_;
    std::unique_ptr<ZipArchive> zip_;
    std::unique_ptr<Context> context_;
    struct Sheet {
        QString name;
        std::string part;
    };
    std::vector<Sheet> sheets_;
};
