// The sheet reader of the import: the bytes are a whole workbook (a ZIP, as the clerk's file) when
// they start like one, else the markup of one sheet read with a small table of shared strings and
// styles with a date format. The limits are lowered so that every input is read within the run's
// memory; what does not read is refused with an ImportError, never a crash or a run without end.
#include "ImportError.h"
#include "XlsxReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
const XlsxReader::Context& context() {
    static const auto made = XlsxReader::contextOf(
        "<sst><si><t>NIP</t></si><si><r><t>Nama</t></r><r><t>_x000D_</t></r></si><si><t>Bagian Umum</t></si></sst>",
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>",
        QStringLiteral("fuzz.xlsx"));
    return *made;
}

bool take(const SheetRow& row) {
    std::size_t bytes = 0;
    for (const SheetCell& cell : row.cells)
        bytes += cell.text.size();
    return bytes < (std::size_t(1) << 24);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        if (bytes.substr(0, 2) == "PK") {
            const XlsxReader reader(bytes, QStringLiteral("fuzz.xlsx"),
                                    {.sheetBytes = 1 << 24, .sharedStringBytes = 1 << 22, .partBytes = 1 << 20});
            for (int sheet = 0; sheet < reader.sheetNames().size(); ++sheet)
                reader.readRows(sheet, take);
        } else {
            XlsxReader::readSheetMarkup(bytes, context(), take);
        }
    } catch (const ImportError&) {
    }
    return 0;
}
