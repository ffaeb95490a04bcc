#pragma once

#include <QString>
#include <vector>

class QIODevice;

namespace PdfParts {

// Writes the pages of the PDF files `parts`, in their order, as one PDF to `output`; the document's
// title and other details are the first part's. The page contents are copied as they stand, never
// drawn or compressed again. Throws std::exception with the library's reason.
void join(const std::vector<QString>& parts, QIODevice& output);

} // namespace PdfParts
