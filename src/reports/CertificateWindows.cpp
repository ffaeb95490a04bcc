/*
 * Runs the certificate print window and the certificate check. A print goes from the window's
 * options through carryOut(), which collects record ids, has Certificates issue them and build one
 * document, and passes that to the preview, the printer or savePdf(). The base window's report
 * component takes no part in this. The check runs the other way: checkFile() asks for a file,
 * readCodes() has the admin tool extract the QR codes in a separate process, and reportOn() turns
 * each code into a verdict, consulting the database when it can be opened.
 */
#include "CertificateWindows.h"

#include "BandedReportComponent.h"
#include "CertificateCheck.h"
#include "Certificates.h"
#include "DataError.h"
#include "EngineError.h"
#include "LongWork.h"
#include "MessageService.h"
#include "OfficeKey.h"
#include "PagePainter.h"
#include "ReportDocument.h"
#include "ReportJobs.h"
#include "Settings.h"
#include "Twips.h"
#include "UpDown.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace {
// In twips, like the positions below. PrintWindow puts the buttons at 4650 - 495 - 255 = 3900,
// which clears the frame ending at 2250 + 1380 = 3630; a taller frame needs a taller window.
constexpr int windowHeight = 4650;

// Groups digits the Indonesian way whatever the system's locale is: 1234 becomes "1.234".
QString counted(qint64 count) {
    return QLocale(QLocale::Indonesian).toString(count);
}
} // namespace

// The empty factory means that PrintWindow never makes a component. That works only because
// carryOut() is overridden here and does not call the base version, which would report a missing
// component.
CertificatePrintWindow::CertificatePrintWindow(WindowContext context, CurrentResult current,
                                               std::shared_ptr<ReportOutput> output, QWidget* parent)
    : PrintWindow(context, {}, QStringLiteral("frmsertifikat"), QStringLiteral("CETAK SERTIFIKAT"),
                  Certificates::layoutFile, windowHeight, parent),
      current_(std::move(current)), output_(std::move(output)) {
    setWindowTitle(QStringLiteral("Cetak Sertifikat"));
    using ReportJobs::ResultChoice;
    // The ids in this group are ResultChoice values plus ThisResult, so chosenResults() can cast
    // every id except ThisResult straight back to a ResultChoice.
    results_ = new QButtonGroup(this);
    results_->setObjectName(QStringLiteral("results"));
    results_->setExclusive(true);
    thisResult_ = addOption("ophasil", QStringLiteral("HASIL INI"), this, results_, ThisResult, 360, 1380, 1455);
    resultLabel_ = new QLabel(this);
    resultLabel_->setObjectName(QStringLiteral("lblhasil"));
    resultLabel_->setGeometry(Twips::rect(1815, 1380, 2800, 315));
    auto* all = addOption("opsemua", QStringLiteral("SEMUA"), this, results_, int(ResultChoice::All), 360, 1800, 1095);
    auto* passed =
        addOption("oplulus", QStringLiteral("LULUS"), this, results_, int(ResultChoice::Passed), 1560, 1800, 1095);
    auto* failed = addOption("optidak", QStringLiteral("TIDAK LULUS"), this, results_, int(ResultChoice::Failed), 2760,
                             1800, 1695);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::rect(360, 2250, 2415, 1380));
    preview_ =
        addOption("opprev", QStringLiteral("Preview"), frame, destinations_, ReportComponent::Preview, 240, 240, 1815);
    printer_ =
        addOption("opprint", QStringLiteral("Printer"), frame, destinations_, ReportComponent::Printer, 240, 600, 1815);
    // PdfFile shares the destination group with Preview and Printer, so the base class hands it to
    // carryOut() like any other destination id.
    auto* pdf = addOption("oppdf", QStringLiteral("Berkas PDF"), frame, destinations_, PdfFile, 240, 960, 1815);

    // A window of its own, so it starts on what the clerk most likely wants: the result in view, to
    // the preview.
    preview_->setChecked(true);
    // Must come after thisResult_, resultLabel_ and results_ are made, and before the next line,
    // which reads whether thisResult_ is enabled. Without a current result the window starts on
    // LULUS.
    showCurrentResult();
    (thisResult_->isEnabled() ? thisResult_ : passed)->setChecked(true);
    // thisResult_ keeps its place in the chain even while disabled; Qt skips disabled widgets when
    // tabbing, so the order need not be rebuilt when it is enabled again.
    QWidget* chain[] = {print_, copies_, cancel_, counter_, thisResult_, all, passed, failed, preview_, printer_, pdf};
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    print_->setFocus();
}

// ActivationChange arrives both when the window gains and when it loses activation;
// isActiveWindow() keeps only the gain. The base class gets the event in either case.
void CertificatePrintWindow::changeEvent(QEvent* event) {
    // The clerk may move on in frmgaya while this window stays open.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        showCurrentResult();
    PrintWindow::changeEvent(event);
}

// Brings the option and its label in line with the record source. An empty current_ function
// counts as no result, the same as one that returns nothing.
void CertificatePrintWindow::showCurrentResult() {
    const std::optional<ChosenResult> result = current_ ? current_() : std::nullopt;
    thisResult_->setEnabled(result.has_value());
    // Both values go into one arg() call, so a "%1" or "%2" inside a name is not taken for a
    // placeholder.
    resultLabel_->setText(result ? QStringLiteral("NIP %1, %2").arg(result->nip, result->name)
                                 : QStringLiteral("(tidak ada hasil yang dipilih di jendela SPP)"));
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for that
    // one call. Afterwards no result option is checked and checkedId() gives -1.
    if (!result && thisResult_->isChecked()) {
        results_->setExclusive(false);
        thisResult_->setChecked(false);
        results_->setExclusive(true);
    }
}

void CertificatePrintWindow::runJob(ReportComponent&, std::optional<qint32>, qint16) {
    // Certificates are issued before they print; carryOut() does both.
}

// Gives the ids of the records to print. The current record is asked for again here instead of
// being read from the label, so the id is the one current at the time of printing; the other
// choices are looked up through the connection.
std::vector<RecordId> CertificatePrintWindow::chosenResults(Connection& connection) {
    const int choice = results_->checkedId();
    if (choice == ThisResult) {
        const std::optional<ChosenResult> result = current_ ? current_() : std::nullopt;
        if (!result) {
            throw ReportError(QStringLiteral("Tidak ada hasil pelatihan yang dipilih di jendela SPP. Pilih sebuah "
                                             "hasil di sana, atau pilih SEMUA, LULUS atau TIDAK LULUS."));
        }
        // The braces build a list with the id as its single element; parentheses would take the id
        // as a length.
        return {result->id};
    }
    // As frmcetak: no choice selects what SEMUA does.
    const auto formula =
        ReportJobs::resultFormula(choice < 0 ? ReportJobs::ResultChoice::All : ReportJobs::ResultChoice(choice));
    return Certificates::selectResults(connection, formula);
}

// Replaces the base class's whole print step. Errors leave it as ReportError or DataError, the two
// kinds that PrintWindow::print() turns into messages.
void CertificatePrintWindow::carryOut(std::optional<qint32> destination, qint16 copies) {
    showCurrentResult();
    // With no destination chosen the certificates go to the preview.
    const qint32 target = destination.value_or(ReportComponent::Preview);
    // Tested before any certificate is issued, so a refused print leaves the register untouched.
    // Preview and PDF do not use the number of copies and go on even with 0.
    if (target == ReportComponent::Printer && copies <= 0) {
        context_.messages.inform(QStringLiteral("Jumlah cetak %1 lembar: sertifikat tidak dikirim ke printer.\n"
                                                "Naikkan Jumlah Cetak, lalu tekan CETAK lagi.")
                                     .arg(copies),
                                 MessageIcon::Information);
        return;
    }
    try {
        // These three outlive the block below because the messages and the output need them after
        // the progress display has gone.
        std::shared_ptr<const ReportDocument> document;
        Certificates::Batch batch;
        qint64 chosen = 0;
        {
            LongWork work(this, QStringLiteral("Menyiapkan sertifikat..."), false);
            // Key and layout are loaded before the database is opened and before issue() runs, so
            // an exception from either of them stops the print with nothing issued.
            const OfficeKey key = OfficeKey::load(context_.settings);
            ReportLayout layout = Certificates::layout(context_.settings);
            const std::unique_ptr<Connection> connection =
                Connection::open(DataSource::fromSettings(context_.settings));
            const std::vector<RecordId> results = chosenResults(*connection);
            // Kept to tell apart the two ways of ending without a document: nothing selected, or
            // results selected but all left out.
            chosen = qint64(results.size());
            batch = Certificates::issue(*connection, results, context_.settings, key);
            // document stays null when no certificate came out of the batch, and the code below
            // takes that as its sign to stop.
            if (!batch.certificates.empty()) {
                document = std::make_shared<const ReportDocument>(
                    Certificates::document(context_.settings, std::move(layout), batch));
            }
        }
        const QString leftOut = batch.leftOut();
        if (!document) {
            context_.messages.inform(
                chosen == 0 ? QStringLiteral("Tidak ada hasil pelatihan yang terpilih, jadi tidak ada sertifikat.")
                            : QStringLiteral("Tidak ada sertifikat yang dicetak. %1").arg(leftOut),
                MessageIcon::Information, QStringLiteral("Cetak Sertifikat"));
            return;
        }
        // Some results were left out but others have a certificate: with 10 chosen and 3 left out,
        // the message counts 7 before the output starts.
        if (!leftOut.isEmpty()) {
            context_.messages.inform(
                QStringLiteral("%1 sertifikat dicetak. %2").arg(counted(qint64(batch.certificates.size())), leftOut),
                MessageIcon::Information, QStringLiteral("Cetak Sertifikat"));
        }
        // The preview receives a share of the document because it may stay open after this
        // function returns; print() and savePdf() only borrow it for the duration of the call.
        if (target == ReportComponent::Printer)
            output_->print(*document, copies);
        else if (target == PdfFile)
            savePdf(*document);
        else
            output_->preview(std::move(document), true);
    } catch (const CertificateError& error) {
        // Translated because print() does not catch this type; uncaught, it would escape from a
        // button's slot into Qt's event loop. A DataError needs no translation.
        throw ReportError(error.text());
    } catch (const EngineError& error) {
        throw ReportError(error.text());
    }
}

// Asks for a file name and writes the document there. A cancelled dialog or a cancelled write ends
// without a message.
void CertificatePrintWindow::savePdf(const ReportDocument& document) {
    // The day they were printed in the name, so that the files of several days stand side by side.
    const QString proposed = QStringLiteral("Sertifikat %1.pdf").arg(document.printedAt().date().toString(Qt::ISODate));
    const QString chosen = context_.messages.saveFileName({QStringLiteral("Simpan sertifikat sebagai PDF"),
                                                           QDir(context_.settings.saveFolder()).filePath(proposed),
                                                           QStringLiteral("Berkas PDF (*.pdf)")});
    if (chosen.isEmpty())
        return;
    context_.settings.rememberSaveFolder(chosen);
    // Adds the ending only where it is missing, in either case of letters: "rekap" becomes
    // "rekap.pdf", while "rekap.PDF" stays as it is.
    const QString path =
        chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
    {
        // The block ends the progress display before the notice of success appears.
        LongWork work(this, QStringLiteral("Menyimpan sertifikat ke PDF..."));
        work.countIn(QStringLiteral("halaman"));
        // Batal leaves no half-written file, and an older file of that name as it was.
        if (!PagePainter::writePdf(document, path, work.callback()))
            return;
    }
    context_.messages.notify(QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(path)), this);
}

namespace CertificateChecking {

// Only the first place is tested. The second is returned untested, so a tool missing from both
// shows up as a failed start in readCodes(). From /build/src/app the fallback is
// /build/src/admin/diklat-admin.
QString adminTool() {
    const QDir here(QCoreApplication::applicationDirPath());
    QString beside = here.filePath(QStringLiteral("diklat-admin"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(here.filePath(QStringLiteral("../admin/diklat-admin")));
}

namespace {
// What the admin tool read from the file: each QR code with its page. Throws CertificateError.
std::vector<std::pair<int, QByteArray>> readCodes(const QString& path, const QString& tool) {
    QProcess reader;
    // The arguments go as a list without a shell, so blanks or quotes in the path need no
    // escaping.
    reader.start(tool, {QStringLiteral("__baca-qr"), path});
    // A page takes well under a second; a PDF of many pages, or a hanging reader, has this long.
    constexpr int patienceMs = 120000;
    if (!reader.waitForStarted()) {
        throw CertificateError(QStringLiteral("Program pemeriksa %1 tidak dapat dijalankan (%2). Pasang ulang "
                                              "DIKLAT, atau periksa dengan perintah diklat-admin periksa BERKAS.")
                                   .arg(QDir::toNativeSeparators(tool), reader.errorString()));
    }
    if (!reader.waitForFinished(patienceMs)) {
        // After the kill, the second wait lets the process really end before the QProcess object
        // is destroyed.
        reader.kill();
        reader.waitForFinished();
        throw CertificateError(QStringLiteral("Berkas %1 terlalu lama dibaca, jadi pemeriksaan dihentikan.")
                                   .arg(QDir::toNativeSeparators(path)));
    }
    // A crash and a non-zero exit code are handled alike. The tool's own error text is preferred,
    // without its program name and cut to 1000 characters to keep the message readable; a silent
    // failure gets a general text.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        QString why = QString::fromUtf8(reader.readAllStandardError()).trimmed();
        why.remove(QStringLiteral("diklat-admin: "));
        throw CertificateError(why.isEmpty() ? QStringLiteral("Berkas %1 tidak dapat dibaca sebagai gambar atau PDF.")
                                                   .arg(QDir::toNativeSeparators(path))
                                             : why.left(1000));
    }
    std::vector<std::pair<int, QByteArray>> codes;
    // Each line is a page number, a blank and the code in Base64: "2 SGFsbw==" gives page 2 with
    // the bytes "Halo". Base64 keeps line breaks inside a code from splitting it.
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        // Passes over lines without a page number in front, among them the empty piece after the
        // last line break.
        if (blank > 0)
            codes.emplace_back(line.left(blank).toInt(), QByteArray::fromBase64(line.mid(blank + 1)));
    }
    return codes;
}
} // namespace

// accepted is set only once the key is loaded and the codes are read; if either throws, the
// caller's value stays. A file without a readable code gives a report with accepted false, not an
// exception.
QString reportOn(const QString& path, const Settings& settings, const QString& tool, bool& accepted) {
    const PublicKey key = OfficeKey::loadPublic(settings);
    const std::vector<std::pair<int, QByteArray>> codes = readCodes(path, tool);
    accepted = false;
    if (codes.empty()) {
        return QStringLiteral("TIDAK TERBACA: tidak ada kode QR yang dapat dibaca pada %1 (tidak ada, rusak, terlalu "
                              "kecil atau kabur). Pindai ulang dengan resolusi 200 dpi atau lebih.")
            .arg(QDir::toNativeSeparators(path));
    }
    std::unique_ptr<Connection> connection;
    try {
        connection = Connection::open(DataSource::fromSettings(settings));
    } catch (const DataError&) {
        // Checked without the register; the verdict says so.
    }
    QStringList report;
    accepted = true;
    for (const auto& [page, text] : codes) {
        CertificateVerdict verdict = CertificateCheck::check(text, key);
        // Only a code with a valid signature is looked up, and this happens before the verdict's
        // lines and acceptance are read.
        if (connection && verdict.signatureValid())
            CertificateCheck::lookUp(verdict, *connection);
        // The heading depends on the number of codes, not pages: two codes on page 1 give "Halaman
        // 1:" twice.
        if (codes.size() > 1)
            report << QStringLiteral("Halaman %1:").arg(page);
        report << verdict.lines();
        // One verdict that is not accepted makes the whole file not accepted, whatever the other
        // codes say.
        accepted = accepted && verdict.accepted();
    }
    return report.join(QLatin1Char('\n'));
}

// A file that fails the check is still a completed check and is shown with a warning icon;
// reportError() is for a check that could not be carried out.
void checkFile(WindowContext context, const QString& tool) {
    const QString path =
        context.messages.openFileName({QStringLiteral("Periksa Sertifikat"), context.settings.saveFolder(),
                                       QStringLiteral("Sertifikat (*.png *.jpg *.jpeg *.pdf);;Semua berkas (*)")});
    if (path.isEmpty())
        return;
    try {
        bool accepted = false;
        QString report;
        {
            // The block restores the cursor before the message box opens; an exception also ends
            // it before the handler below runs.
            const WaitCursor busy;
            report = reportOn(path, context.settings, tool, accepted);
        }
        context.messages.inform(report, accepted ? MessageIcon::Information : MessageIcon::Warning,
                                QStringLiteral("Periksa Sertifikat"));
    } catch (const CertificateError& error) {
        context.messages.reportError(error.text());
    }
}

} // namespace CertificateChecking
