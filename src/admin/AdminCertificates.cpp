/*
 * Carries out three commands: printing certificates to a PDF, checking certificate codes, and
 * listing the codes found in a file. Each one parses its arguments first and then works inside a
 * try block that restates certificate errors, and for printing also engine errors, as AdminError.
 * Printing goes from selected results to an issued batch, then to a document and its PDF. Checking
 * gathers codes from text, input or a file and gives each a verdict from the public key, and from
 * the office register where that can be opened.
 */
#include "AdminTool.h"

#include "CertificateCheck.h"
#include "Certificates.h"
#include "CodeReader.h"
#include "Connection.h"
#include "DataError.h"
#include "EngineError.h"
#include "OfficeKey.h"
#include "PagePainter.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <optional>

namespace {
// Relative paths are resolved against the current folder, so a message names the full place of the
// file.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Groups digits the Indonesian way whatever the system's locale is: 12500 becomes 12.500.
QString counted(qint64 count) {
    return QLocale(QLocale::Indonesian).toString(count);
}

// The value after an option, refused when it is missing.
QString valueAfter(const QStringList& args, qsizetype& i) {
    if (i + 1 >= args.size())
        throw AdminError(QStringLiteral("%1 memerlukan nilai").arg(args[i]));
    // Moves the caller's index onto the value, and the loop's own ++i then steps past it: with the
    // option at 0, i becomes 1 here and the next round reads argument 2.
    return args[++i];
}

// Throws both when there is no application object and when it is a plain QCoreApplication, since
// the cast gives null for either.
void requireDrawing(const QString& command) {
    // Text is measured and drawn with fonts, which Qt offers only to a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw AdminError(QStringLiteral("perintah %1 memerlukan QGuiApplication").arg(command));
}
} // namespace

int runCertificates(const QStringList& args, Settings& settings, AdminIo& io) {
    // Unset means that no selection was given. Once it is set, a second --nip or --formula fails
    // its condition and falls through to the refusal at the end of the chain.
    std::optional<QString> formula;
    QString pdf;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Quotes in the value are doubled so that they stay inside the formula's string: 19"7
        // gives {Tspp.NIP} = "19""7".
        if (arg == QLatin1String("--nip") && !formula)
            formula = QStringLiteral("{Tspp.NIP} = \"%1\"")
                          .arg(valueAfter(args, i).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
        else if (arg == QLatin1String("--formula") && !formula)
            formula = valueAfter(args, i);
        else if (arg == QLatin1String("--pdf"))
            pdf = valueAfter(args, i);
        else
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
    }
    if (pdf.isEmpty())
        throw AdminError(
            QStringLiteral("pemakaian: diklat-admin sertifikat [--nip NIP | --formula RUMUS] --pdf BERKAS"));
    // Asked before the batch is issued, so a run that cannot draw stops without issuing anything.
    requireDrawing(QStringLiteral("sertifikat"));
    try {
        // The key, the layout and the connection are all obtained before issue() runs; a failure
        // in one of them ends the command with no certificate issued.
        const OfficeKey key = OfficeKey::load(settings);
        ReportLayout layout = Certificates::layout(settings);
        const std::unique_ptr<Connection> connection = Connection::open(DataSource::fromSettings(settings));
        // Without --nip or --formula the selection gets a null string as its formula.
        const std::vector<RecordId> results = Certificates::selectResults(*connection, formula.value_or(QString()));
        const Certificates::Batch batch = Certificates::issue(*connection, results, settings, key);
        const QString leftOut = batch.leftOut();
        // With nothing to print no PDF is written. The reason goes to the error stream and the
        // exit code is 1, so a calling script can tell this from a finished print.
        if (batch.certificates.empty()) {
            io.err << "Tidak ada sertifikat yang dicetak: " << counted(qint64(results.size()))
                   << " hasil pelatihan terpilih. " << leftOut << '\n';
            return 1;
        }
        const ReportDocument document = Certificates::document(settings, std::move(layout), batch);
        PagePainter::writePdf(document, pdf);
        io.out << "Sertifikat: " << counted(qint64(batch.certificates.size())) << " (" << counted(batch.issued)
               << " baru, " << counted(batch.again) << " dicetak ulang dengan nomor yang sama), "
               << counted(document.pageCount()) << " halaman, ditulis ke " << shown(pdf) << '\n';
        if (!leftOut.isEmpty())
            io.out << leftOut << '\n';
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    } catch (const EngineError& error) {
        throw AdminError(error.text());
    }
    return 0;
}

// Returns 0 only when every code was accepted, and 1 when one was not or when a file held no
// readable code. Bad arguments and certificate errors leave as AdminError instead.
int runCheck(const QStringList& args, Settings& settings, AdminIo& io) {
    // Null until the first argument that matches no option fills it; a second such argument is
    // refused.
    QString subject;
    std::optional<QString> keyText;
    bool withRegister = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--kunci"))
            keyText = valueAfter(args, i);
        else if (arg == QLatin1String("--tanpa-register"))
            withRegister = false;
        else if (subject.isNull())
            subject = arg;
        else
            throw AdminError(QStringLiteral("pilihan tidak dikenal: %1").arg(arg));
    }
    if (subject.isNull())
        throw AdminError(QStringLiteral("pemakaian: diklat-admin periksa (TEKS | BERKAS | -) [--kunci KUNCI-PUBLIK] "
                                        "[--tanpa-register]"));
    try {
        const PublicKey key = keyText ? PublicKey::fromText(*keyText) : OfficeKey::loadPublic(settings);
        std::vector<CodeReader::Found> codes;
        bool fromFile = false;
        if (subject == QLatin1String("-")) {
            // Typed or piped text counts as one code on page 1. The page number is printed only
            // for a file with more than one code.
            codes.push_back({1, io.in.readAll().toUtf8()});
        } else if (QFileInfo(subject).isFile()) {
            // Only a file needs the GUI application here; a code given as text or through the
            // input is checked without it.
            requireDrawing(QStringLiteral("periksa"));
            fromFile = true;
            codes = CodeReader::readFile(subject);
        } else {
            codes.push_back({1, subject.toUtf8()});
        }
        // Only the file branch can leave the list empty, since the other two put in exactly one
        // code.
        if (codes.empty()) {
            io.out << "TIDAK TERBACA: tidak ada kode QR yang dapat dibaca pada " << shown(subject)
                   << " (tidak ada, rusak, terlalu kecil atau kabur). Pindai ulang dengan resolusi 200 dpi atau "
                      "lebih, atau salin teks kode QR-nya.\n";
            return 1;
        }
        // Stays null when --tanpa-register was given or when the database could not be opened;
        // noRegister then holds the reason in the second case.
        std::unique_ptr<Connection> connection;
        QString noRegister;
        if (withRegister) {
            try {
                connection = Connection::open(DataSource::fromSettings(settings));
            } catch (const DataError& error) {
                // The failure is kept as text and not passed on, because the signature can be
                // checked with the public key alone.
                noRegister = error.text();
            }
        }
        bool allAccepted = true;
        for (const CodeReader::Found& code : codes) {
            CertificateVerdict verdict = CertificateCheck::check(code.text, key);
            // The register is asked only about a code whose signature has held; for others the
            // verdict rests on the signature check.
            if (connection && verdict.signatureValid())
                CertificateCheck::lookUp(verdict, *connection);
            if (fromFile && codes.size() > 1)
                io.out << "Halaman " << code.page << ":\n";
            for (const QString& line : verdict.lines())
                io.out << line << '\n';
            // The note appears just where the register would have been asked, so an invalid
            // signature is not followed by a remark about the database.
            if (verdict.signatureValid() && !connection && withRegister && !noRegister.isEmpty())
                io.out << "(Basis data kantor tidak dapat dibuka: " << noRegister << ")\n";
            // A refused code does not end the loop: the remaining codes still get their lines, and
            // the result stays false from then on.
            allAccepted = allAccepted && verdict.accepted();
        }
        return allAccepted ? 0 : 1;
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
}

// Base64 keeps spaces and line breaks inside a code from upsetting the format: the bytes ABC on
// page 2 give the line "2 QUJD". A file without codes prints nothing and still returns 0, unlike
// runCheck.
int runReadCodes(const QStringList& args, Settings&, AdminIo& io) {
    if (args.size() != 1)
        throw AdminError(QStringLiteral("pemakaian: diklat-admin __baca-qr BERKAS"));
    requireDrawing(QStringLiteral("__baca-qr"));
    try {
        // One line a code: its page and its bytes in base64, for the program that started this run.
        for (const CodeReader::Found& code : CodeReader::readFile(args.first()))
            io.out << code.page << ' ' << code.text.toBase64() << '\n';
    } catch (const CertificateError& error) {
        throw AdminError(error.text());
    }
    return 0;
}
