#pragma once

#include "Connection.h"
#include "PrintWindows.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class ReportDocument;
class ReportOutput;

// The training result that frmgaya shows as its current record: the one "HASIL INI" prints.
struct ChosenResult {
    RecordId id = 0;
    QString nip;
    QString name;
};
using CurrentResult = std::function<std::optional<ChosenResult>()>;

// frmsertifikat, "Cetak Sertifikat" of frmgaya's grid: the training certificates of the current result
// or of the results chosen as in frmcetak (SEMUA, LULUS, TIDAK LULUS), to the preview, the printer
// in the chosen number of copies, or a PDF file. Only results that passed get one; the clerk is told
// how many were left out and why. A certificate is issued into the register at its first print and
// keeps its number at every later one.
class CertificatePrintWindow : public PrintWindow {
    Q_OBJECT
public:
    enum Choice { ThisResult = 3 }; // beside ReportJobs::ResultChoice's All, Passed, Failed
    enum { PdfFile = 2 };           // beside ReportComponent's Preview, Printer

    CertificatePrintWindow(WindowContext context, CurrentResult current, std::shared_ptr<ReportOutput> output,
                           QWidget* parent = nullptr);

protected:
    void runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) override;
    void carryOut(std::optional<qint32> destination, qint16 copies) override;
    void changeEvent(QEvent* event) override;

private:
    void showCurrentResult();
    std::vector<RecordId> chosenResults(Connection& connection);
    void savePdf(const ReportDocument& document);

    CurrentResult current_;
    std::shared_ptr<ReportOutput> output_;
    QButtonGroup* results_;
    QRadioButton* thisResult_;
    QLabel* resultLabel_;
};

namespace CertificateChecking {
// The admin tool that reads the QR codes of a file for the program: beside the program when
// installed, in the build folder's src/admin beside src/app when run from there.
QString adminTool();
// "Periksa Sertifikat": asks for a picture (PNG, JPEG) or PDF of a certificate and tells what its QR
// codes say: valid or not, the fields, and what the register of this office's database says. The
// file is read by `adminTool` in a process of its own: the readers of pictures and PDFs are not
// loaded by the program, and a file that breaks one of them breaks only that run.
void checkFile(WindowContext context, const QString& adminTool = CertificateChecking::adminTool());
// The report of one file, as checkFile shows it; for tests. Throws CertificateError.
QString reportOn(const QString& path, const Settings& settings, const QString& adminTool, bool& accepted);
} // namespace CertificateChecking
