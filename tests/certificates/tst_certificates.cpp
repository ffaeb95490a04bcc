// Certificates from the register to paper and back: issued for passed results only, the same number
// at every print, revoked when their result changes or goes, printed to PDF, drawn to PNG by
// pdftoppm, read back by zbar and checked; the layout's fields whole for long names; the office's
// secret key in no export, backup or message.
#include "AdminRun.h"
#include "AdminTool.h"
#include "BandedReportComponent.h"
#include "CertificateCheck.h"
#include "CertificateWindows.h"
#include "Certificates.h"
#include "CodeReader.h"
#include "Connection.h"
#include "DataSession.h"
#include "OfficeKey.h"
#include "PagePainter.h"
#include "RecordSource.h"
#include "RecordValues.h"
#include "ReportLayouts.h"
#include "ScriptedMessageService.h"
#include "TestDataFolder.h"
#include "TestServer.h"
#include "UpDown.h"
#include "WindowRegistry.h"
#include "XlsxCells.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <atomic>
#include <thread>

namespace {
// The values stand in the field order of Tspp, so a field added or moved there needs the same
// change here. The last one, "passed", is the field Keterangan that decides between a certificate
// and none.
QVariantList result(const QString& nip, const QString& name, bool passed,
                    const QString& material = QStringLiteral("Manajemen Keuangan Daerah")) {
    return {nip,
            name,
            QStringLiteral("Bagian Keuangan"),
            material,
            QStringLiteral("02/08/2004"),
            QStringLiteral("2004-08-06"),
            passed};
}

// Takes the place of the printer and the preview window and notes each call as a line of text, so
// a test can compare what was asked for without showing or printing anything.
class RecordingOutput : public ReportOutput {
public:
    void preview(std::shared_ptr<const ReportDocument> document, bool) override {
        log << QStringLiteral("preview:%1").arg(document->pageCount());
    }
    void print(const ReportDocument& document, int copies) override {
        // Copies come first, then pages: three copies of a one-page document give "print:3:1".
        log << QStringLiteral("print:%1:%2").arg(copies).arg(document.pageCount());
    }
    QStringList log;
};

// A PDF page as pdftoppm draws it, at the resolution of an office scan.
QString pageImage(const QString& pdf, int page, const QString& stem) {
    // Giving the same page for -f and -l draws that page alone, and -singlefile keeps pdftoppm
    // from adding a page number to the name, so the picture is always the stem plus ".png".
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), QStringLiteral("-singlefile"), pdf, stem});
    // An empty path stands for failure. waitForFinished is false both when the program cannot be
    // started and when it takes longer than two minutes.
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        return {};
    return stem + QStringLiteral(".png");
}

QString pdfText(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    pdftotext.waitForFinished(120000);
    // simplified() turns line breaks and runs of spaces into single spaces, so a text that was
    // wrapped over several lines on the page is still found as one string.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}
} // namespace

// Every test here runs once for each engine on a fresh folder, database and key, so the serial
// numbers begin at 1 in each and can be compared literally.
class CertificatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added in initTestCase_data are global: Qt Test repeats all tests of the class for each
    // of them, and init() reads the current one with QFETCH_GLOBAL. The engine travels as an int,
    // which needs no metatype of its own.
    void initTestCase_data() {
        QTest::addColumn<int>("engine");
        QTest::newRow("sqlite") << int(DataSource::Engine::Sqlite);
        QTest::newRow("postgresql") << int(DataSource::Engine::Postgresql);
    }

    void init() {
        QFETCH_GLOBAL(int, engine);
        DIKLAT_NEED_SERVER_FOR(engine == int(DataSource::Engine::Postgresql));
        folder_ = std::make_unique<TestDataFolder>(true, DataSource::Engine(engine));
        Settings& settings = folder_->settings();
        settings.setValue(Settings::Key::OfficeName, QStringLiteral("Pusat Pendidikan dan Pelatihan"));
        settings.setValue(Settings::Key::OfficeHead, QStringLiteral("Dr. Bambang Sutrisno"));
        settings.setValue(Settings::Key::OfficeHeadTitle, QStringLiteral("Kepala Pusat"));
        settings.sync();
        // The layouts must be in the data folder before a certificate is drawn; a later test takes
        // sertifikat.rpt away and expects a message instead.
        ReportLayouts::install(settings.dataFolder());
        // The order counts. Tests reach the first result with moveFirst() and the third with
        // moveLast(), and expect their certificates as register rows 0 and 1, since the second
        // result has not passed and gets none.
        folder_->insert(QStringLiteral("Tspp"),
                        {result(QStringLiteral("10234"), QStringLiteral("Siti Nurhaliza"), true),
                         result(QStringLiteral("10007"), QStringLiteral("Budi Santoso"), false),
                         result(QStringLiteral("10125"), QStringLiteral("Dewi Anggraeni"), true)});
        key_ = std::make_unique<OfficeKey>(OfficeKey::create(settings));
        connection_ = Connection::open(folder_->source());
    }
    void cleanup() {
        // The connection goes before the folder, because its database belongs to that folder.
        connection_.reset();
        key_.reset();
        folder_.reset();
    }

    void onlyPassedResultsGetOneAndKeepItsNumber() {
        // An empty condition selects every result, the one not passed included; leaving that out
        // is the work of issue().
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        QCOMPARE(all.size(), size_t(3));
        const QDate today(2027, 3, 10);
        const Certificates::Batch first = Certificates::issue(*connection_, all, folder_->settings(), *key_, today);
        QCOMPARE(first.issued, 2);
        QCOMPARE(first.notPassed, 1);
        QCOMPARE(first.certificates.size(), size_t(2));
        // The whole sentence is compared, since this is what the clerk gets to read.
        QCOMPARE(first.leftOut(), QStringLiteral("1 hasil pelatihan tidak mendapat sertifikat: 1 hasil TIDAK LULUS "
                                                 "(sertifikat hanya untuk hasil LULUS)."));
        // The trailing underscore is there because "register" is a reserved word in C++.
        QList<QStringList> register_ = folder_->rows(QStringLiteral("Tsertifikat"));
        QCOMPARE(register_.size(), 2);
        // Numbers go to certificates, not to results: the result not passed lies between the two
        // others and uses up no number, so the third result has 000002.
        QCOMPARE(register_[0][Tsertifikat::Nomor], QStringLiteral("DIKLAT/2027/000001"));
        QCOMPARE(register_[1][Tsertifikat::Nomor], QStringLiteral("DIKLAT/2027/000002"));
        QCOMPARE(register_[1][Tsertifikat::Nama], QStringLiteral("Dewi Anggraeni"));
        QCOMPARE(register_[0][Tsertifikat::Kantor], QStringLiteral("Pusat Pendidikan dan Pelatihan"));
        QCOMPARE(register_[0][Tsertifikat::Tanggal_Terbit], QStringLiteral("2027-03-10"));

        // Printed again, a year later and under a new pattern: the same certificates, numbers and texts.
        folder_->settings().setValue(Settings::Key::CertificatePattern, QStringLiteral("SRT-%NOMOR%/%TAHUN%"));
        // Both the date and the pattern differ from the first issue, so a number built anew would
        // be SRT-000001/2028 or the like instead of the one in the register.
        const Certificates::Batch again =
            Certificates::issue(*connection_, all, folder_->settings(), *key_, today.addYears(1));
        QCOMPARE(again.again, 2);
        QCOMPARE(again.issued, 0);
        QCOMPARE(again.certificates, first.certificates);
        // Comparing all the rows shows more than the equal numbers: issuing again adds no row and
        // alters no field, the date of issue included.
        QCOMPARE(folder_->rows(QStringLiteral("Tsertifikat")), register_);

        // The TIDAK LULUS choice of frmcetak gives no certificate at all, and says why.
        const std::vector<RecordId> failed =
            Certificates::selectResults(*connection_, QStringLiteral("{Tspp.Keterangan} = False"));
        // The selection now holds just the result not passed. The batch comes back empty with its
        // reason; it is not an error and nothing is thrown.
        const Certificates::Batch none = Certificates::issue(*connection_, failed, folder_->settings(), *key_);
        QVERIFY(none.certificates.empty());
        QVERIFY(none.leftOut().contains(QStringLiteral("1 hasil TIDAK LULUS")));
    }

    void twoClerksPrintingAtOnceNeverShareANumber() {
        QList<QVariantList> more;
        // The forty results get NIPs from "20000" to "20039", apart from those made in init().
        // With the three there, 43 results are selected and 42 of them have passed.
        for (int i = 0; i < 40; ++i)
            more << result(QStringLiteral("2%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Peserta %1").arg(i),
                           true);
        folder_->insert(QStringLiteral("Tspp"), more);
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        std::vector<RecordId> first;
        std::vector<RecordId> second;
        // Dealing the results out in turn gives one clerk 22 and the other 21, so both are busy
        // for about the same time and their issues overlap.
        for (size_t i = 0; i < all.size(); ++i)
            (i % 2 ? second : first).push_back(all[i]);
        // Both threads may count a failure, hence the atomic.
        std::atomic<int> failures{0};
        const auto clerk = [&](const std::vector<RecordId>& results) {
            try {
                // A busy machine may keep the other clerk's issue a while: no fixture time-out to miss.
                DataSource patient = folder_->source();
                patient.lockTimeoutMs = 60000;
                // Each clerk opens a connection inside its own thread, as two PCs would; sharing
                // one would put both clerks' work into the same session.
                const auto own = Connection::open(patient);
                // Each of them prints its results one at a time, as two clerks would.
                for (const RecordId id : results)
                    Certificates::issue(*own, {id}, folder_->settings(), *key_);
            } catch (...) {
                // An exception that leaves a std::thread ends the whole program, so every one is
                // caught and counted here, and the count is compared on the main thread.
                ++failures;
            }
        };
        std::thread one(clerk, first);
        std::thread two(clerk, second);
        // Both threads are joined before the first QCOMPARE. A failed QCOMPARE returns from the
        // test at once, and destroying a thread not yet joined would end the program.
        one.join();
        two.join();
        QCOMPARE(failures.load(), 0);
        // A set keeps equal entries once, so two certificates with one number would leave fewer
        // than 42 entries.
        QSet<QString> numbers;
        QSet<QString> serials;
        for (const QStringList& row : folder_->rows(QStringLiteral("Tsertifikat"))) {
            numbers << row[Tsertifikat::Nomor];
            serials << row[Tsertifikat::Urut];
        }
        QCOMPARE(numbers.size(), 42); // 43 results, one TIDAK LULUS
        QCOMPARE(serials.size(), 42);
        // The serial is stored as text filled up to twelve digits. Finding 42 among 42 different
        // serials shows that the count went as far as the number of certificates.
        QVERIFY(serials.contains(QStringLiteral("000000000042")));
    }

    void changingOrDeletingAResultRevokesItsCertificate() {
        // The ids are taken before anything is changed. The id of the result deleted below
        // therefore stays in the list and is later counted as gone.
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        Certificates::issue(*connection_, all, folder_->settings(), *key_);
        {
            // The changes go through RecordSource, as a window's would, and it is the saving there
            // that revokes the certificate. The block closes the source before the register is
            // read.
            RecordSource results(folder_->source(), Schema::tspp());
            // Saving what it holds already is no change.
            results.moveFirst();
            RecordValues values = results.currentValues();
            results.change(results.currentId(), values);
            // The register's fields are read as text here, so "0" is false and "1" is true.
            QCOMPARE(folder_->rows(QStringLiteral("Tsertifikat"))[0][Tsertifikat::Dicabut], QStringLiteral("0"));
            values.setText(Tspp::Nama, QStringLiteral("Siti Nurhalizah"));
            // One letter added to the name is enough: the certificate on paper no longer says what
            // the result says.
            results.change(results.currentId(), values);
            // The last result is the third one, which holds the second certificate, so the
            // deletion shows in register row 1.
            results.moveLast();
            results.remove(results.currentId());
        }
        const QList<QStringList> register_ = folder_->rows(QStringLiteral("Tsertifikat"));
        QCOMPARE(register_[0][Tsertifikat::Dicabut], QStringLiteral("1"));
        QCOMPARE(register_[0][Tsertifikat::Alasan_Dicabut], CertificateRegister::changedReason);
        QCOMPARE(register_[0][Tsertifikat::Tanggal_Dicabut], QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(register_[1][Tsertifikat::Dicabut], QStringLiteral("1"));
        QCOMPARE(register_[1][Tsertifikat::Alasan_Dicabut], CertificateRegister::deletedReason);

        // The changed result gets a new certificate with the next number; the deleted one none.
        const Certificates::Batch batch = Certificates::issue(*connection_, all, folder_->settings(), *key_);
        // The three counts share out the three ids: the changed result gets a certificate, the
        // deleted one is gone, the third has not passed.
        QCOMPARE(batch.issued, 1);
        QCOMPARE(batch.gone, 1);
        QCOMPARE(batch.notPassed, 1);
        const QList<QStringList> after = folder_->rows(QStringLiteral("Tsertifikat"));
        // Revoked certificates stay in the register, so two old rows and one new make three, and
        // the serial goes on from 2 to 3.
        QCOMPARE(after.size(), 3);
        // Just the serial is compared, because the year in front of it is that of the day the test
        // runs.
        QVERIFY(after[2][Tsertifikat::Nomor].endsWith(QStringLiteral("/000003")));
        QCOMPARE(after[2][Tsertifikat::Nama], QStringLiteral("Siti Nurhalizah"));
    }

    void aResultChangedByAnotherToolGetsANewCertificate() {
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        Certificates::issue(*connection_, all, folder_->settings(), *key_);
        // This statement goes past RecordSource, so changedReason is never written. The difference
        // has to be found by the next issue(), which compares the result with its certificate.
        folder_->exec(QStringLiteral(R"(UPDATE "Tspp" SET "Materi" = $1 WHERE "NIP" = $2)"),
                      {QStringLiteral("Pelayanan Prima"), QStringLiteral("10125")});
        const Certificates::Batch batch = Certificates::issue(*connection_, all, folder_->settings(), *key_);
        // The result changed in the database gets a new certificate, while the untouched one keeps
        // its own and is counted as printed again.
        QCOMPARE(batch.issued, 1);
        QCOMPARE(batch.again, 1);
        const QList<QStringList> register_ = folder_->rows(QStringLiteral("Tsertifikat"));
        // Row 1 is the old certificate, revoked with a reason of its own, differsReason; row 2 is
        // its successor with the new material.
        QCOMPARE(register_[1][Tsertifikat::Alasan_Dicabut], CertificateRegister::differsReason);
        QCOMPARE(register_[2][Tsertifikat::Materi], QStringLiteral("Pelayanan Prima"));
    }

    void aPrintedCertificateReadsBackAndChecks() {
        // The office's logo: red, with a transparent border.
        QImage logo(60, 40, QImage::Format_ARGB32);
        // The red part is 40 by 20 pixels with 10 pixels of transparency on each side. The painter
        // has to end before the image is saved.
        logo.fill(Qt::transparent);
        QPainter paint(&logo);
        paint.fillRect(QRect(10, 10, 40, 20), Qt::red);
        paint.end();
        QVERIFY(logo.save(folder_->filePath(QStringLiteral("logo.png"))));
        folder_->settings().setValue(Settings::Key::OfficeLogo, folder_->filePath(QStringLiteral("logo.png")));
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        // Two of the three results have passed, so the PDF has two pages, in the order of the
        // results.
        const Certificates::Batch batch = Certificates::issue(*connection_, all, folder_->settings(), *key_);
        const QString pdf = folder_->filePath(QStringLiteral("sertifikat.pdf"));
        PagePainter::writePdf(Certificates::document(folder_->settings(), batch), pdf);
        const QString png = pageImage(pdf, 1, folder_->filePath(QStringLiteral("halaman1")));
        QVERIFY2(!png.isEmpty(), "pdftoppm could not draw the certificate");

        // The logo in the middle of its place at the top (12 mm margin, image at 118.5 + 18, 7 + 11.5 mm),
        // the page white where its transparent border is.
        const QImage page(png);
        // 200 dots an inch, the resolution given to pdftoppm, are about 7.87 dots a millimetre.
        const double dotsPerMm = 200 / 25.4;
        const QColor middle = page.pixelColor(int((12 + 136.5) * dotsPerMm), int((12 + 18.5) * dotsPerMm));
        // The middle is at 148.5 and 30.5 mm on the page, which is pixel 1169, 240. Loose bounds
        // are used because the colour has gone through a PDF and a renderer.
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
        // The place is 36 by 23 mm, so a logo of 60 by 40 pixels is scaled to 23 mm high and its
        // 10 pixel border to 5.75 mm. The border covers 7 to 12.75 mm from the top of the layout,
        // and 8.5 lies inside it.
        const QColor border = page.pixelColor(int((12 + 136.5) * dotsPerMm), int((12 + 8.5) * dotsPerMm));
        QCOMPARE(border, QColor(Qt::white));
        const std::vector<CodeReader::Found> codes = CodeReader::readFile(png);
        QCOMPARE(codes.size(), size_t(1));
        // check() needs the text and the public key, no database. The verdict is not const because
        // lookUp() adds the register's answer to it afterwards.
        CertificateVerdict verdict = CertificateCheck::check(codes[0].text, key_->publicKey());
        QCOMPARE(verdict.signature, CertificateVerdict::Signature::Valid);
        QCOMPARE(verdict.fields.name, QStringLiteral("Siti Nurhaliza"));
        QCOMPARE(verdict.fields.number, QStringLiteral("DIKLAT/%1/000001").arg(QDate::currentDate().year()));
        // Signature and register are two separate questions, and lookUp() answers the second over
        // the open connection.
        CertificateCheck::lookUp(verdict, *connection_);
        QCOMPARE(verdict.inRegister, CertificateVerdict::Register::Valid);
        QVERIFY(verdict.accepted());
        // The PDF itself, every page.
        const std::vector<CodeReader::Found> pages = CodeReader::readFile(pdf);
        // One code is found on each page. The reader counts pages from 1, so the second entry has
        // page 2.
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(pages[1].page, 2);
        // parse() is given no key: it takes the text apart into fields and says nothing about the
        // signature.
        QCOMPARE(CertificateText::parse(pages[1].text).fields.name, QStringLiteral("Dewi Anggraeni"));

        // One field changed in the text; another office's key.
        QByteArray changed = codes[0].text;
        // The one added letter must break the signature. Should the name not be in the text,
        // nothing would be replaced, the signature would stay valid and the next line would fail.
        changed.replace("Nama: Siti Nurhaliza", "Nama: Siti Nurhalizah");
        QCOMPARE(CertificateCheck::check(changed, key_->publicKey()).signature, CertificateVerdict::Signature::Invalid);
        // Settings in another folder stand for another office, so create() makes a second key
        // there and leaves this office's key as it is.
        Settings elsewhere(folder_->filePath(QStringLiteral("lain/diklat.ini")));
        // A text signed with some other key must be told apart from a changed one: the verdict is
        // OtherKey here and Invalid above.
        QCOMPARE(CertificateCheck::check(codes[0].text, OfficeKey::create(elsewhere).publicKey()).signature,
                 CertificateVerdict::Signature::OtherKey);

        // Revoked since: the signature stays valid, the register says no.
        {
            RecordSource results(folder_->source(), Schema::tspp());
            results.moveFirst();
            RecordValues values = results.currentValues();
            // Setting the result to not passed is a change like any other, so the certificate is
            // revoked with changedReason.
            values.setBoolean(Tspp::Keterangan, false);
            results.change(results.currentId(), values);
        }
        // The text read from paper earlier is checked once more. Paper cannot change, so the
        // revocation shows up when the register is asked, and accepted() turns false although the
        // same key is used.
        CertificateVerdict later = CertificateCheck::check(codes[0].text, key_->publicKey());
        CertificateCheck::lookUp(later, *connection_);
        QCOMPARE(later.inRegister, CertificateVerdict::Register::Revoked);
        QVERIFY(!later.accepted());
        QVERIFY(later.lines().join(QLatin1Char('\n')).contains(CertificateRegister::changedReason));
    }

    void theLongestTextsPrintWhole() {
        // The longest name and material of the demo data, and longer ones such as a fuzzer makes.
        const QString longName = QStringLiteral("Raden Mas Haryo Muhammad Abdurrahman Wicaksono Kusumadiningrat Putra");
        const QString longMaterial = QStringLiteral(
            "Pendidikan dan Pelatihan Kepemimpinan Tingkat IV Angkatan XXVII Tahun Anggaran 2027 bagi Pejabat "
            "Struktural Eselon IV di Lingkungan Pemerintah Daerah");
        // With these two there are four passed results, so the long certificate is the fourth in
        // the batch and the fourth page of the PDF.
        folder_->insert(QStringLiteral("Tspp"),
                        {result(QStringLiteral("10741"), QStringLiteral("Lestari Handayani"), true),
                         result(QStringLiteral("99999"), longName, true, longMaterial)});
        // result() writes the same unit for everybody, so the long one is set afterwards. It has
        // to happen before the certificates are issued, since they hold the texts of that moment.
        folder_->exec(QStringLiteral(R"(UPDATE "Tspp" SET "Unit" = $1 WHERE "NIP" = '99999')"),
                      {QStringLiteral("Bidang Pengembangan Kompetensi Teknis, Fungsional dan Manajerial")});
        const std::vector<RecordId> all = Certificates::selectResults(*connection_, {});
        const Certificates::Batch batch = Certificates::issue(*connection_, all, folder_->settings(), *key_);
        const QString pdf = folder_->filePath(QStringLiteral("panjang.pdf"));
        PagePainter::writePdf(Certificates::document(folder_->settings(), batch), pdf);
        const QString text = pdfText(pdf);
        // U+2026 is the ellipsis that marks a text cut to fit its place; one of them anywhere in
        // the PDF means that some field was too narrow.
        QVERIFY(!text.contains(QChar(0x2026)));
        // The office's name and the head's title come from the settings made in init(), the other
        // texts from the results.
        for (const QString& whole : {longName, longMaterial, QStringLiteral("Lestari Handayani"),
                                     QStringLiteral("Bidang Pengembangan Kompetensi Teknis, Fungsional dan Manajerial"),
                                     QStringLiteral("Pusat Pendidikan dan Pelatihan"), QStringLiteral("Kepala Pusat")})
            QVERIFY2(text.contains(whole), qPrintable(whole));
        // The long certificate's QR code still reads.
        const QString png = pageImage(pdf, 4, folder_->filePath(QStringLiteral("panjang4")));
        const std::vector<CodeReader::Found> codes = CodeReader::readFile(png);
        QCOMPARE(codes.size(), size_t(1));
        // The material alone is over a hundred characters, so the code is much denser than in the
        // other tests. It still has to be readable at 200 dots an inch.
        QCOMPARE(CertificateCheck::check(codes[0].text, key_->publicKey()).fields.material, longMaterial);
    }

private:
    // Members are destroyed in reverse order, so even without cleanup() the connection would go
    // before the folder with its database.
    std::unique_ptr<TestDataFolder> folder_;
    std::unique_ptr<OfficeKey> key_;
    std::unique_ptr<Connection> connection_;
};

// The admin tool's commands and frmsertifikat, on an SQLite file.
class CertificateCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No key is made here, so each test creates its own, by the command or directly. One of the
    // two results has passed, so a full run issues one certificate.
    void init() {
        folder_ = std::make_unique<TestDataFolder>();
        folder_->settings().setValue(Settings::Key::OfficeName, QStringLiteral("Pusat Pendidikan dan Pelatihan"));
        folder_->settings().sync();
        ReportLayouts::install(folder_->settings().dataFolder());
        folder_->insert(QStringLiteral("Tspp"),
                        {result(QStringLiteral("10234"), QStringLiteral("Siti Nurhaliza"), true),
                         result(QStringLiteral("10007"), QStringLiteral("Budi Santoso"), false)});
    }
    void cleanup() { folder_.reset(); }

    void theSecretKeyIsInNoExportBackupOrMessage() {
        Settings& settings = folder_->settings();
        // Collects the output and the errors of all commands started through run(), to be searched
        // at the end for the secret key.
        QStringList said;
        const auto run = [&](const QStringList& args, const QString& input = {}) {
            const AdminRun run = runAdminCommand(settings, args, input);
            said << run.out << run.err;
            return run;
        };
        QCOMPARE(run({QStringLiteral("kunci"), QStringLiteral("buat")}).code, 0);
        QFile secretFile(OfficeKey::secretPath(settings));
        QVERIFY(secretFile.open(QIODevice::ReadOnly));
        // The secret key is the second line of its file, in Base64. value(1) gives an empty array
        // if there is no such line, and the size check below then fails.
        const QByteArray seedText = secretFile.readAll().split('\n').value(1).trimmed();
        const QByteArray seed = QByteArray::fromBase64(seedText);
        // This has to hold before the searches below mean anything: it shows that the text looked
        // for really is the key and not some other line.
        QCOMPARE(seed.size(), 32);
        // The key lives outside the data folder.
        QVERIFY(!QFileInfo(OfficeKey::secretPath(settings))
                     .absoluteFilePath()
                     .startsWith(QFileInfo(settings.dataFolder()).absoluteFilePath()));

        const QString pdf = folder_->filePath(QStringLiteral("s.pdf"));
        // Without --nip all results are printed. Leaving out the one not passed is told in a
        // message but is no failure, so the exit code is still 0.
        QCOMPARE(run({QStringLiteral("sertifikat"), QStringLiteral("--pdf"), pdf}).code, 0);
        QVERIFY(said.join(QString()).contains(QStringLiteral("1 hasil TIDAK LULUS")));
        run({QStringLiteral("kunci"), QStringLiteral("publik")});
        // The passphrase is given as a line of input, not as an argument.
        run({QStringLiteral("kunci"), QStringLiteral("cadangan"), folder_->filePath(QStringLiteral("k.cadangan"))},
            QStringLiteral("sandi rahasia kantor\n"));
        run({QStringLiteral("config")});
        const QString csv = folder_->filePath(QStringLiteral("register.csv"));
        const QString xlsx = folder_->filePath(QStringLiteral("register.xlsx"));
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("Tsertifikat"), QStringLiteral("--csv"), csv}).code, 0);
        QCOMPARE(run({QStringLiteral("export"), QStringLiteral("Tsertifikat"), QStringLiteral("--xlsx"), xlsx}).code,
                 0);
        QCOMPARE(run({QStringLiteral("backup")}).code, 0);
        // at() throws if no code was found in the PDF, so an unreadable certificate fails the test
        // here.
        const QString text = CertificateText::parse(CodeReader::readFile(pdf).at(0).text).fields.number;
        QVERIFY(!text.isEmpty());
        // With "-" the command reads the certificate's text from its input, here straight from the
        // register's field Kode.
        QCOMPARE(run({QStringLiteral("periksa"), QStringLiteral("-")},
                     QString::fromUtf8(folder_->rows(QStringLiteral("Tsertifikat"))[0][Tsertifikat::Kode].toUtf8()))
                     .code,
                 0);

        for (const QString& message : said)
            QVERIFY2(!message.toUtf8().contains(seedText), qPrintable(message));
        // Every file of the data folder, its backups included, and the exports.
        QStringList files{csv};
        // Subfolders are walked as well, since a key that slipped into a backup would lie deeper
        // than the database.
        for (QDirIterator it(settings.dataFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        // Keeps the loop below from passing because it had hardly any files to search.
        QVERIFY(files.size() >= 4);
        for (const QString& path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            // The key is looked for both as Base64 text and as its 32 raw bytes, because a binary
            // file could hold it in either form.
            QVERIFY2(!content.contains(seedText) && !content.contains(seed), qPrintable(path));
        }
        // An XLSX file is a compressed archive, where a search of the raw bytes would find no cell
        // text. The cells are therefore read out and searched as JSON.
        const QByteArray cells = QJsonDocument(readXlsx(xlsx)).toJson();
        // Finding a certificate number shows that the cells were really read, so the search for
        // the key did not run over an empty table.
        QVERIFY(cells.contains("DIKLAT/"));
        QVERIFY(!cells.contains(seedText));
    }

    void periksaSaysValidOrNot() {
        Settings& settings = folder_->settings();
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("buat")}).code, 0);
        const QString pdf = folder_->filePath(QStringLiteral("s.pdf"));
        // --nip limits the run to one result, so the PDF has a single page.
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("sertifikat"), QStringLiteral("--nip"),
                                            QStringLiteral("10234"), QStringLiteral("--pdf"), pdf})
                     .code,
                 0);
        const QString png = pageImage(pdf, 1, folder_->filePath(QStringLiteral("pindai")));
        AdminRun valid = runAdminCommand(settings, {QStringLiteral("periksa"), png});
        QCOMPARE(valid.code, 0);
        // The start of the answer is compared because "TIDAK SAH" holds the word "SAH" too.
        QVERIFY2(valid.out.startsWith(QStringLiteral("SAH")), qPrintable(valid.out + valid.err));
        QVERIFY(valid.out.contains(QStringLiteral("Register: tercatat, tidak dicabut.")));
        QVERIFY(valid.out.contains(QStringLiteral("Nama: Siti Nurhaliza")));

        // Someone else with only the published key and no database.
        const QString published = OfficeKey::loadPublic(settings).text();
        // These settings have neither a key nor an existing data folder. The check must manage
        // with the published key given as --kunci, and a valid signature is then enough for exit
        // code 0.
        Settings outsider(folder_->filePath(QStringLiteral("luar/diklat.ini")));
        outsider.setValue(Settings::Key::DataFolder, folder_->filePath(QStringLiteral("tidak-ada")));
        AdminRun outside =
            runAdminCommand(outsider, {QStringLiteral("periksa"), pdf, QStringLiteral("--kunci"), published});
        QCOMPARE(outside.code, 0);
        QVERIFY(outside.out.startsWith(QStringLiteral("SAH")));

        const QString text = QString::fromUtf8(CodeReader::readFile(pdf).at(0).text);
        QString changed = text;
        // One digit of the NIP is changed, and every other byte stays as it was signed.
        changed.replace(QStringLiteral("NIP: 10234"), QStringLiteral("NIP: 10235"));
        // The argument may be the certificate's text itself instead of a file name; the command
        // tells them apart.
        AdminRun invalid = runAdminCommand(settings, {QStringLiteral("periksa"), changed});
        QCOMPARE(invalid.code, 1);
        QVERIFY(invalid.out.startsWith(QStringLiteral("TIDAK SAH")));
        // A well-formed text that is no certificate, the kind found in a code for joining a
        // wireless network. It gets an answer of its own rather than "TIDAK SAH", though the exit
        // code is 1 in both cases.
        AdminRun foreign = runAdminCommand(settings, {QStringLiteral("periksa"), QStringLiteral("-")},
                                           QStringLiteral("WIFI:S:kantor;T:WPA;P:rahasia;;"));
        QCOMPARE(foreign.code, 1);
        QVERIFY(foreign.out.startsWith(QStringLiteral("BUKAN SERTIFIKAT")));
        // A page without a readable QR code: the code torn away.
        QImage torn(png);
        QPainter painter(&torn);
        // The code is printed at the bottom left. On a page of about 2339 by 1654 pixels this
        // whitens the lowest 413 rows over the first 584 columns, and the rest of the certificate
        // stays.
        painter.fillRect(QRect(0, torn.height() * 3 / 4, torn.width() / 4, torn.height() / 4), Qt::white);
        painter.end();
        // QImage picks the format from the file's ending, so this also sends a JPEG through the
        // reader, where the picture before was a PNG.
        torn.save(folder_->filePath(QStringLiteral("sobek.jpg")));
        AdminRun unread =
            runAdminCommand(settings, {QStringLiteral("periksa"), folder_->filePath(QStringLiteral("sobek.jpg"))});
        QCOMPARE(unread.code, 1);
        QVERIFY(unread.out.startsWith(QStringLiteral("TIDAK TERBACA")));
    }

    void theRegisterGoesWithARestoreAndACopy() {
        Settings& settings = folder_->settings();
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("buat")}).code, 0);
        const QString pdf = folder_->filePath(QStringLiteral("s.pdf"));
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("sertifikat"), QStringLiteral("--pdf"), pdf}).code, 0);
        // The text is kept from the first PDF, because the same file is written over further down.
        const QString text = QString::fromUtf8(CodeReader::readFile(pdf).at(0).text);
        const QString copy = folder_->filePath(QStringLiteral("cadangan.mdb"));
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("backup"), copy}).code, 0);
        // The database is lost; the copy comes back, and with it the register: the certificate is
        // still registered and its number is not given again.
        folder_->exec(QStringLiteral(R"(DELETE FROM "Tsertifikat")"));
        // The certificate was deleted after the backup was made, so the one row counted below can
        // only come from the restored copy.
        const AdminRun restored = runAdminCommand(settings, {QStringLiteral("restore"), copy});
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        QCOMPARE(folder_->count(QStringLiteral("Tsertifikat")), 1);
        const AdminRun checked = runAdminCommand(settings, {QStringLiteral("periksa"), text});
        QVERIFY2(checked.out.contains(QStringLiteral("Register: tercatat, tidak dicabut.")), qPrintable(checked.out));
        folder_->insert(QStringLiteral("Tspp"),
                        {result(QStringLiteral("10300"), QStringLiteral("Rina Marlina"), true)});
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("sertifikat"), QStringLiteral("--pdf"), pdf}).code, 0);
        // The new number follows the restored register. With an empty one the count would begin
        // again at 000001, a number already out on paper.
        QVERIFY(
            folder_->rows(QStringLiteral("Tsertifikat")).at(1)[Tsertifikat::Nomor].endsWith(QStringLiteral("/000002")));

        // A copy to another database carries it too; a result changed there revokes its certificate.
        const QString other = folder_->filePath(QStringLiteral("lain/DIKLAT.mdb"));
        // The folder for the copy has to exist before the command writes into it.
        QDir().mkpath(QFileInfo(other).absolutePath());
        const AdminRun copied = runAdminCommand(settings, {QStringLiteral("copy"), folder_->databasePath(), other});
        QVERIFY2(copied.code == 0, qPrintable(copied.err));
        QVERIFY(copied.out.contains(QStringLiteral("Tsertifikat")));
        // Sorting by rowid gives the order in which SQLite stored the rows, so this also shows
        // that the copy kept the order of the certificates.
        QCOMPARE(TestDataFolder::column(other, "SELECT Nomor FROM Tsertifikat ORDER BY rowid"),
                 (QStringList{QStringLiteral("DIKLAT/%1/000001").arg(QDate::currentDate().year()),
                              QStringLiteral("DIKLAT/%1/000002").arg(QDate::currentDate().year())}));
        {
            // This source works on the copied file. The rule that a change revokes the certificate
            // has to hold there just as in the first database.
            RecordSource results(DataSource::sqliteFile(other), Schema::tspp());
            results.moveFirst();
            RecordValues values = results.currentValues();
            values.setText(Tspp::Unit, QStringLiteral("Bagian Umum"));
            results.change(results.currentId(), values);
        }
        // The first result was changed, so its certificate alone is revoked, and the second is
        // left as it was.
        QCOMPARE(TestDataFolder::column(other, "SELECT Dicabut FROM Tsertifikat ORDER BY rowid"),
                 (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    }

    void aKeyBackupComesBackOnAnotherPc() {
        Settings& settings = folder_->settings();
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("buat")}).code, 0);
        // A second key is refused while there is one, since certificates signed with the first
        // could no longer be checked against the new public key.
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("buat")}).code, 1);
        const QString backup = folder_->filePath(QStringLiteral("kunci.cadangan"));
        // The passphrase "pendek" is refused, and the backup is then written under the longer one
        // to the same path.
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("cadangan"), backup},
                                 QStringLiteral("pendek\n"))
                     .code,
                 1);
        QCOMPARE(runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("cadangan"), backup},
                                 QStringLiteral("sandi rahasia kantor\n"))
                     .code,
                 0);
        Settings other(folder_->filePath(QStringLiteral("pc2/diklat.ini")));
        // A wrong passphrase must restore nothing. The right one is tried next on the same
        // settings and has to succeed, so the failed attempt may not leave a key in its way.
        QCOMPARE(runAdminCommand(other, {QStringLiteral("kunci"), QStringLiteral("pulihkan"), backup},
                                 QStringLiteral("salah sandi\n"))
                     .code,
                 1);
        const AdminRun restored = runAdminCommand(other, {QStringLiteral("kunci"), QStringLiteral("pulihkan"), backup},
                                                  QStringLiteral("sandi rahasia kantor\n"));
        QCOMPARE(restored.code, 0);
        // Both PCs must publish the same key; otherwise certificates printed on one would not
        // check on the other.
        QCOMPARE(runAdminCommand(other, {QStringLiteral("kunci"), QStringLiteral("publik")}).out,
                 runAdminCommand(settings, {QStringLiteral("kunci"), QStringLiteral("publik")}).out);
    }

    void frmsertifikatPrintsTheCurrentOrTheChosenResults() {
        Settings& settings = folder_->settings();
        OfficeKey::create(settings);
        ScriptedMessageService messages;
        DataSession data(settings);
        WindowRegistry windows;
        // The test keeps a share of the output it hands to the window, so it can read the log
        // after each click.
        auto output = std::make_shared<RecordingOutput>();
        // The connection lives just as long as this lambda, so it is closed again before the
        // window starts to work on the database.
        const std::vector<RecordId> ids = [&] {
            const auto connection = Connection::open(folder_->source());
            return Certificates::selectResults(*connection, {});
        }();
        // The window does not get this value but a function that returns it, so the test can later
        // take the current result away. It is captured by reference and must therefore be declared
        // before the window.
        std::optional<ChosenResult> current =
            ChosenResult{ids[0], QStringLiteral("10234"), QStringLiteral("Siti Nurhaliza")};
        CertificatePrintWindow window(
            {settings, data, messages, windows}, [&current] { return current; }, output);
        window.show();
        auto* print = window.findChild<QPushButton*>(QStringLiteral("cmdcetak"));
        // The buttons are found by object name, which makes these names part of what the test
        // relies on: a renamed button gives a null pointer here.
        const auto option = [&window](const char* name) {
            return window.findChild<QRadioButton*>(QLatin1String(name));
        };
        QVERIFY(option("ophasil")->isChecked());
        QVERIFY(option("opprev")->isChecked());

        QTest::keyClick(print, Qt::Key_Return);
        // The current result has passed, so the preview gets one page and there is nothing to tell
        // the clerk.
        QCOMPARE(output->log, QStringList{QStringLiteral("preview:1")});
        QVERIFY(messages.messages.isEmpty());

        // SEMUA to the printer in 3 copies: the failed result is left out, and the clerk told.
        QTest::mouseClick(option("opsemua"), Qt::LeftButton);
        QTest::mouseClick(option("opprint"), Qt::LeftButton);
        auto* up = window.findChild<UpDown*>(QStringLiteral("up1"));
        QVERIFY(up);
        // The number of copies starts at 1, so two steps up make 3.
        up->stepUp();
        up->stepUp();
        QTest::keyClick(print, Qt::Key_Return);
        // Two results are chosen but the document has one page, as the second has not passed.
        QCOMPARE(output->log.last(), QStringLiteral("print:3:1"));
        QVERIFY(messages.last().text.contains(QStringLiteral("1 hasil TIDAK LULUS")));

        // To a PDF file; TIDAK LULUS prints nothing and says why.
        QTest::mouseClick(option("oppdf"), Qt::LeftButton);
        QTest::mouseClick(option("oplulus"), Qt::LeftButton);
        // The path is given without an ending, and the window has to add ".pdf" itself.
        const QString pdf = folder_->filePath(QStringLiteral("keluar/sertifikat"));
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        // The answer must be waiting before the key is pressed, because the question is asked and
        // answered within that key press.
        messages.answerNextSave(pdf);
        QTest::keyClick(print, Qt::Key_Return);
        QVERIFY(QFileInfo::exists(pdf + QStringLiteral(".pdf")));
        QVERIFY(messages.saveQuestions.last().proposedPath.endsWith(
            QStringLiteral("Sertifikat %1.pdf").arg(QDate::currentDate().toString(Qt::ISODate))));
        QCOMPARE(messages.notices.last().text,
                 QStringLiteral("Disimpan ke %1").arg(QDir::toNativeSeparators(pdf + QStringLiteral(".pdf"))));
        // The choice of results not passed leaves nothing to print, so the clerk gets a message
        // and no question for a file name.
        QTest::mouseClick(option("optidak"), Qt::LeftButton);
        messages.clear();
        QTest::keyClick(print, Qt::Key_Return);
        QVERIFY(messages.last().text.startsWith(QStringLiteral("Tidak ada sertifikat yang dicetak.")));

        // No result current in frmgaya: HASIL INI cannot be chosen.
        current.reset();
        QTest::mouseClick(option("opsemua"), Qt::LeftButton);
        QTest::keyClick(print, Qt::Key_Return);
        // The window asks for the current result again while it is open; with none there, the
        // choice that depends on it is switched off.
        QVERIFY(!option("ophasil")->isEnabled());
        // Without the layout nothing is issued, and the clerk is told what to do.
        const int issued = folder_->count(QStringLiteral("Tsertifikat"));
        // Renaming the layout takes it away in a form that can be undone further down.
        QFile::rename(folder_->filePath(QStringLiteral("sertifikat.rpt")),
                      folder_->filePath(QStringLiteral("lama.rpt")));
        QTest::mouseClick(option("opsemua"), Qt::LeftButton);
        // This passed result has no certificate yet. Without it the register could not grow
        // anyway, and the equal count below would prove nothing.
        folder_->insert(QStringLiteral("Tspp"),
                        {result(QStringLiteral("10300"), QStringLiteral("Rina Marlina"), true)});
        messages.clear();
        QTest::keyClick(print, Qt::Key_Return);
        QVERIFY(messages.last().text.contains(QStringLiteral("diklat-admin reports")));
        // The layout has to be looked for before anything is issued; otherwise a number would be
        // used for a certificate nobody can print.
        QCOMPARE(folder_->count(QStringLiteral("Tsertifikat")), issued);
        // The layout is put back so that the missing key is the one thing wrong in the next step.
        QFile::rename(folder_->filePath(QStringLiteral("lama.rpt")),
                      folder_->filePath(QStringLiteral("sertifikat.rpt")));
        // Without the office's key, the clerk is told what to do.
        QFile::remove(OfficeKey::secretPath(settings));
        // Cleared so that last() is the message of this attempt and not of the one before.
        messages.clear();
        QTest::keyClick(print, Qt::Key_Return);
        QVERIFY(messages.last().text.contains(QStringLiteral("diklat-admin kunci buat")));
        QCOMPARE(window.isVisible(), true);
    }

    void periksaSertifikatOpensAFile() {
        Settings& settings = folder_->settings();
        const OfficeKey key = OfficeKey::create(settings);
        const auto connection = Connection::open(folder_->source());
        const Certificates::Batch batch =
            Certificates::issue(*connection, Certificates::selectResults(*connection, {}), settings, key);
        const QString pdf = folder_->filePath(QStringLiteral("s.pdf"));
        PagePainter::writePdf(Certificates::document(settings, batch), pdf);
        ScriptedMessageService messages;
        DataSession data(settings);
        WindowRegistry windows;
        // The path of the admin tool comes in from the build. checkFile() is told which program to
        // run, so the last step below can name one that does not exist.
        const QString tool = QStringLiteral(DIKLAT_ADMIN_PROGRAM);
        // The file dialog is answered in advance, and one answer serves one question.
        messages.answerNextOpen(pdf);
        CertificateChecking::checkFile({settings, data, messages, windows}, tool);
        QCOMPARE(messages.openQuestions.size(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Periksa Sertifikat"));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        QVERIFY2(messages.last().text.startsWith(QStringLiteral("SAH")), qPrintable(messages.last().text));
        QVERIFY(messages.last().text.contains(QStringLiteral("Register: tercatat, tidak dicabut.")));
        // Cancelled: nothing more is shown.
        CertificateChecking::checkFile({settings, data, messages, windows}, tool);
        // No answer was prepared this time, which counts as a cancelled dialog, so the one message
        // from before is still alone.
        QCOMPARE(messages.messages.size(), 1);
        // A file that is no picture: the reader's reason, the window as it was.
        const QString text = folder_->filePath(QStringLiteral("catatan.png"));
        // The ending says PNG but the content is plain text, so the file must be judged by what is
        // in it.
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("bukan gambar");
        // Closing writes the text out to disk; the check that follows opens the file by its name.
        notes.close();
        messages.answerNextOpen(text);
        CertificateChecking::checkFile({settings, data, messages, windows}, tool);
        // An unreadable file is shown as an error, with the reader's own words, where a checked
        // certificate is shown as information.
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        QVERIFY2(messages.last().text.contains(QStringLiteral("bukan gambar PNG atau JPEG")),
                 qPrintable(messages.last().text));
        // No reader to run: told what to do instead.
        messages.answerNextOpen(pdf);
        // The PDF is good here and the program is missing, so the message has to name the command
        // that the clerk can run instead.
        CertificateChecking::checkFile({settings, data, messages, windows},
                                       folder_->filePath(QStringLiteral("tidak-ada")));
        QVERIFY(messages.last().text.contains(QStringLiteral("diklat-admin periksa BERKAS")));
    }

private:
    std::unique_ptr<TestDataFolder> folder_;
};

int main(int argc, char* argv[]) {
    // The tests open windows, so they need a QApplication. It must exist before the first widget
    // and outlive the last.
    QApplication app(argc, argv);
    // QTEST_MAIN runs one class, and there are two here, so main() is written out.
    int status = 0;
    {
        CertificatesTest test;
        // qExec returns the number of failed tests. Joining both with "or" keeps a failure of the
        // first class when the second one passes: 2 and 0 give 2.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        CertificateCommandsTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_certificates.moc"
