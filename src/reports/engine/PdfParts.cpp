#include "PdfParts.h"

#include <QIODevice>
#include <memory>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace {
// Hands what qpdf writes to a Qt device (the save file that is moved into place at the end).
class DevicePipeline : public Pipeline {
public:
    explicit DevicePipeline(QIODevice& device) : Pipeline("diklat-pdf", nullptr), device_(device) {}
    void write(unsigned char const* data, size_t length) override {
        if (device_.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            throw std::runtime_error(device_.errorString().toStdString());
    }
    void finish() override {}

private:
    QIODevice& device_;
};

std::unique_ptr<QPDF> opened(const QString& path) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(path.toLocal8Bit().constData());
    return pdf;
}
} // namespace

namespace PdfParts {

void join(const std::vector<QString>& parts, QIODevice& output) {
    if (parts.empty())
        throw std::invalid_argument("no PDF parts");
    const std::unique_ptr<QPDF> joined = opened(parts.front());
    QPDFPageDocumentHelper pages(*joined);
    // The parts stay open until the joined file is written: their pages are copied from them then.
    std::vector<std::unique_ptr<QPDF>> others;
    for (size_t i = 1; i < parts.size(); ++i) {
        others.push_back(opened(parts[i]));
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*others.back()).getAllPages())
            pages.addPage(page, false);
    }
    QPDFWriter writer(*joined);
    DevicePipeline pipeline(output);
    writer.setOutputPipeline(&pipeline);
    // The contents are compressed already: copied as they are, not unpacked and packed again.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
}

} // namespace PdfParts
