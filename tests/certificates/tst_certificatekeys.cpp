// The signed text of a certificate and the office's key: what a changed field, another key, a
// damaged or foreign QR code and a key file left readable to others come to.
#include "CertificateCheck.h"
#include "CertificateText.h"
#include "OfficeKey.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// Fields as they stand before signing. Most tests pass an empty key id, because sealedBy() fills
// in the signing key's own.
CertificateFields sample(const QString& keyId) {
    return {.number = QStringLiteral("DIKLAT/2027/000123"),
            .name = QStringLiteral("Siti Nurhaliza"),
            .nip = QStringLiteral("10234"),
            .unit = QStringLiteral("Bagian Keuangan"),
            .material = QStringLiteral("Manajemen Keuangan Daerah"),
            .trainingDate = QStringLiteral("02/08/2004"),
            .completionDate = QStringLiteral("06/08/2004"),
            .issueDate = QStringLiteral("02/01/2027"),
            .office = QStringLiteral("Pusat Pendidikan dan Pelatihan"),
            .keyId = keyId};
}

// Makes the complete signed text. The fields are taken by value because the key id is written into
// them, and that has to happen before encoding so that the signature covers the id too.
QByteArray sealedBy(const OfficeKey& key, CertificateFields fields) {
    fields.keyId = key.publicKey().id();
    return CertificateText::sealed(fields, key.sign(CertificateText::encode(fields)));
}

// Keeps only the permission bits, so the result compares directly with 0600 or 0700. If stat fails
// it is -1, which equals no mode.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
} // namespace

// Every test starts with an empty temporary folder and settings inside it, so no key exists until
// the test makes one. Tests that need a second or third computer use further settings files in
// folders beside it.
class CertificateKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<Settings>(dir_->filePath(QStringLiteral("config/diklat.ini")));
    }

    void aKeyIsMadeOnceAndReadableByItsOwnerOnly() {
        const OfficeKey key = OfficeKey::create(*settings_);
        QCOMPARE(modeOf(OfficeKey::secretPath(*settings_)), 0600);
        QCOMPARE(modeOf(OfficeKey::folder(*settings_)), 0700);
        QCOMPARE(OfficeKey::loadPublic(*settings_).bytes(), key.publicKey().bytes());
        // Comparing signatures works because the same key gives the same signature for the same
        // bytes.
        QCOMPARE(OfficeKey::load(*settings_).sign("x"), key.sign("x"));
        // A second `kunci buat` would leave every certificate signed so far unverifiable.
        QVERIFY_THROWS_EXCEPTION(CertificateError, OfficeKey::create(*settings_));
        // The refused call must also have left the first key as it was.
        QCOMPARE(OfficeKey::load(*settings_).publicKey().bytes(), key.publicKey().bytes());
        // A secret key that others may read is not used.
        QFile::setPermissions(OfficeKey::secretPath(*settings_),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        // Caught by hand because the message matters as well as the type: it has to name the
        // command that puts the permissions right.
        try {
            OfficeKey::load(*settings_);
            QFAIL("a group-readable key was used");
        } catch (const CertificateError& error) {
            QVERIFY2(error.text().contains(QStringLiteral("chmod 600")), qPrintable(error.text()));
        }
    }

    void aMissingOrDamagedKeyIsTold() {
        try {
            OfficeKey::load(*settings_);
            QFAIL("no key, yet loaded");
        } catch (const CertificateError& error) {
            // The message has to tell the reader which command makes a key.
            QVERIFY(error.text().contains(QStringLiteral("diklat-admin kunci buat")));
        }
        OfficeKey::create(*settings_);
        QFile file(OfficeKey::secretPath(*settings_));
        // Rewriting the existing file keeps its permissions, so loading fails because of the
        // content and not because of the mode.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("DIKLAT KUNCI RAHASIA v1\nbukan-base64\n");
        file.close();
        QVERIFY_THROWS_EXCEPTION(CertificateError, OfficeKey::load(*settings_));
    }

    void aBackupComesBackOnlyWithItsPassphrase() {
        const OfficeKey key = OfficeKey::create(*settings_);
        const QString backup = dir_->filePath(QStringLiteral("usb/kunci.cadangan"));
        QDir().mkpath(QFileInfo(backup).absolutePath());
        key.backUp(backup, QStringLiteral("sandi rahasia kantor"));
        QCOMPARE(modeOf(backup), 0600);
        // A backup file that already exists is not overwritten, whatever the passphrase.
        QVERIFY_THROWS_EXCEPTION(CertificateError, key.backUp(backup, QStringLiteral("lain lagi")));

        // On a new PC: the wrong passphrase restores nothing, the right one the same key.
        Settings other(dir_->filePath(QStringLiteral("pc2/diklat.ini")));
        QVERIFY_THROWS_EXCEPTION(CertificateError, OfficeKey::restore(other, backup, QStringLiteral("salah")));
        // A failed restore must leave no key behind, not even part of one.
        QVERIFY(!OfficeKey::exists(other));
        const OfficeKey restored = OfficeKey::restore(other, backup, QStringLiteral("sandi rahasia kantor"));
        QCOMPARE(restored.publicKey().bytes(), key.publicKey().bytes());
        // Equal public keys alone would not show that the secret half came back; equal signatures
        // do.
        QCOMPARE(OfficeKey::load(other).sign("sertifikat"), key.sign("sertifikat"));
        QCOMPARE(modeOf(OfficeKey::secretPath(other)), 0600);

        // A PC with another key keeps it.
        Settings third(dir_->filePath(QStringLiteral("pc3/diklat.ini")));
        const OfficeKey own = OfficeKey::create(third);
        // The passphrase is the right one here, so the refusal can only come from the key already
        // present.
        QVERIFY_THROWS_EXCEPTION(CertificateError,
                                 OfficeKey::restore(third, backup, QStringLiteral("sandi rahasia kantor")));
        QCOMPARE(OfficeKey::load(third).publicKey().bytes(), own.publicKey().bytes());
    }

    void theSecretKeyIsInNoFileButItsOwn() {
        const OfficeKey key = OfficeKey::create(*settings_);
        QFile secret(OfficeKey::secretPath(*settings_));
        QVERIFY(secret.open(QIODevice::ReadOnly));
        // The seed is the second line of the secret file, in base64.
        const QByteArray seedText = secret.readAll().split('\n').value(1);
        // value(1) gives an empty array when the line is missing, and every array contains the
        // empty one, so the searches below would fail for the wrong reason.
        QVERIFY(!seedText.isEmpty());
        const QByteArray seed = QByteArray::fromBase64(seedText);
        const QString backup = dir_->filePath(QStringLiteral("kunci.cadangan"));
        key.backUp(backup, QStringLiteral("sandi rahasia kantor"));
        for (const QString& path : {OfficeKey::publicPath(*settings_), backup}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            // Searched for both as base64 text and as raw bytes, since either form would give the
            // key away.
            QVERIFY2(!content.contains(seedText) && !content.contains(seed), qPrintable(path));
        }
        const QByteArray text = sealedBy(key, sample({}));
        QVERIFY(!text.contains(seedText) && !text.contains(seed));
    }

    void theTextReadsBackAsWritten() {
        const OfficeKey key = OfficeKey::create(*settings_);
        const QByteArray text = sealedBy(key, sample({}));
        QVERIFY(text.startsWith("SERTIFIKAT DIKLAT v1\nNomor: DIKLAT/2027/000123\nNama: Siti Nurhaliza\n"));
        const CertificateText::Parsed parsed = CertificateText::parse(text);
        QCOMPARE(parsed.status, CertificateText::Parsed::Status::Certificate);
        // Compares all fields at once, including the key id that sealedBy() filled in.
        QCOMPARE(parsed.fields, sample(key.publicKey().id()));
        // A reader that turned the line ends into CR LF or added a last line end reads the same.
        QByteArray windows = text;
        windows.replace("\n", "\r\n");
        QCOMPARE(CertificateCheck::check(windows + "\r\n", key.publicKey()).signature,
                 CertificateVerdict::Signature::Valid);
        // A line break inside a value stays on its line: the text keeps its shape.
        CertificateFields broken = sample({});
        broken.name = QStringLiteral("Siti\nNomor: palsu");
        // The line break becomes a blank, so the false "Nomor:" stays part of the name and does
        // not start a line of its own.
        QCOMPARE(CertificateText::parse(sealedBy(key, broken)).fields.name, QStringLiteral("Siti Nomor: palsu"));
    }

    // Each row swaps one piece of the signed text for another and leaves the line structure whole,
    // so the text still parses and only the signature can reveal the change.
    void aChangedFieldOrAnotherKeyIsNotValid_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("nomor") << QByteArray("000123") << QByteArray("000124");
        QTest::newRow("nama") << QByteArray("Nama: Siti Nurhaliza") << QByteArray("Nama: Siti Nurhalizah");
        QTest::newRow("nip") << QByteArray("NIP: 10234") << QByteArray("NIP: 10235");
        QTest::newRow("unit") << QByteArray("Unit: Bagian Keuangan") << QByteArray("Unit: Bagian SDM");
        QTest::newRow("materi") << QByteArray("Daerah") << QByteArray("Negara");
        QTest::newRow("pelatihan") << QByteArray("Pelatihan: 02/08/2004") << QByteArray("Pelatihan: 03/08/2004");
        QTest::newRow("selesai") << QByteArray("Selesai: 06/08/2004") << QByteArray("Selesai: 07/08/2004");
        QTest::newRow("terbit") << QByteArray("Terbit: 02/01/2027") << QByteArray("Terbit: 02/01/2026");
        QTest::newRow("kantor") << QByteArray("Kantor: Pusat") << QByteArray("Kantor: Balai");
        // Blanks count too: a second one after the label changes the signed bytes.
        QTest::newRow("a blank more") << QByteArray("Nama: Siti") << QByteArray("Nama:  Siti");
    }
    void aChangedFieldOrAnotherKeyIsNotValid() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const OfficeKey key = OfficeKey::create(*settings_);
        QByteArray text = sealedBy(key, sample({}));
        // Valid before the change, so the Invalid further down is due to the replacement alone.
        QCOMPARE(CertificateCheck::check(text, key.publicKey()).signature, CertificateVerdict::Signature::Valid);
        // Tells a row whose pattern does not occur in the text apart from a change that went
        // unnoticed.
        QVERIFY(text.contains(from));
        text.replace(from, to);
        const CertificateVerdict verdict = CertificateCheck::check(text, key.publicKey());
        QCOMPARE(verdict.signature, CertificateVerdict::Signature::Invalid);
        QVERIFY(!verdict.accepted());
        QVERIFY(verdict.headline().startsWith(QStringLiteral("TIDAK SAH")));
    }

    void anotherKeysCertificateIsNotValid() {
        const OfficeKey office = OfficeKey::create(*settings_);
        Settings elsewhere(dir_->filePath(QStringLiteral("lain/diklat.ini")));
        const OfficeKey forger = OfficeKey::create(elsewhere);
        const QByteArray forged = sealedBy(forger, sample({}));
        const CertificateVerdict verdict = CertificateCheck::check(forged, office.publicKey());
        // The text names a key id other than the office's, which is reported as another key and
        // not as a bad signature.
        QCOMPARE(verdict.signature, CertificateVerdict::Signature::OtherKey);
        QVERIFY(verdict.headline().contains(forger.publicKey().id()));
        // Naming the office's key does not help the forger.
        QByteArray renamed = forged;
        renamed.replace(forger.publicKey().id().toLatin1(), office.publicKey().id().toLatin1());
        // Now the id matches, so the verdict rests on the signature, and that was made with a
        // different key over different bytes.
        QCOMPARE(CertificateCheck::check(renamed, office.publicKey()).signature,
                 CertificateVerdict::Signature::Invalid);
        // Checked with the key that did sign, it is that key's valid certificate.
        QCOMPARE(CertificateCheck::check(forged, PublicKey::fromText(forger.publicKey().text())).signature,
                 CertificateVerdict::Signature::Valid);
    }

    void aForeignOrDamagedCodeIsToldAsSuch_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("signature");
        using S = CertificateVerdict::Signature;
        QTest::newRow("web address") << QByteArray("https://contoh.go.id/") << int(S::NotCertificate);
        QTest::newRow("empty") << QByteArray() << int(S::NotCertificate);
        // The length is given because the first byte is zero, which would otherwise end the string
        // at once.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3) << int(S::NotCertificate);
        // The version in the first line decides before the fields are looked at; this text is
        // short of lines as well, yet it is not called damaged.
        QTest::newRow("newer version") << QByteArray("SERTIFIKAT DIKLAT v2\nNomor: 1\n") << int(S::OtherVersion);
        // The first line is right but most of the fields and the signature are missing.
        QTest::newRow("cut short") << QByteArray("SERTIFIKAT DIKLAT v1\nNomor: DIKLAT/2027/000123\nNama: Siti\n")
                                   << int(S::Damaged);
    }
    void aForeignOrDamagedCodeIsToldAsSuch() {
        QFETCH(QByteArray, text);
        QFETCH(int, signature);
        const OfficeKey key = OfficeKey::create(*settings_);
        const CertificateVerdict verdict = CertificateCheck::check(text, key.publicKey());
        QCOMPARE(int(verdict.signature), signature);
        QVERIFY(!verdict.accepted());
        // Only one line is reported, since there are no fields to show from a text that could not
        // be read.
        QCOMPARE(verdict.lines().size(), 1);
    }

    void aDamagedLineOfARealCertificateIsDamaged_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("label") << QByteArray("Unit: ") << QByteArray("Unti: ");
        // The test does not use these two values; it recognises the row by its name and cuts the
        // text itself.
        QTest::newRow("signature cut") << QByteArray("TTD: ") << QByteArray("TTD: AAAA");
        QTest::newRow("not utf-8") << QByteArray("Siti") << QByteArray("S\xffti");
        // Written as a blank, a tab would check as if it were one and show as something else.
        QTest::newRow("a tab in a value") << QByteArray("Siti Nurhaliza") << QByteArray("Siti\tNurhaliza");
        QTest::newRow("a CR in a value") << QByteArray("Siti Nurhaliza") << QByteArray("Siti\rNurhaliza");
        QTest::newRow("a line more") << QByteArray("Kunci: ") << QByteArray("Catatan: x\nKunci: ");
    }
    void aDamagedLineOfARealCertificateIsDamaged() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const OfficeKey key = OfficeKey::create(*settings_);
        QByteArray text = sealedBy(key, sample({}));
        // Replacing would only put AAAA in front of the signature. Keeping the text up to the end
        // of the label, which is five characters long, and adding AAAA leaves a signature of four
        // characters.
        if (QByteArray(QTest::currentDataTag()) == "signature cut")
            text = text.left(text.indexOf("TTD: ") + 5) + "AAAA";
        else
            text.replace(from, to);
        // Damaged, not Invalid: the text no longer has the shape of a certificate, so this is no
        // verdict on who signed it.
        QCOMPARE(CertificateCheck::check(text, key.publicKey()).signature, CertificateVerdict::Signature::Damaged);
    }

private:
    // QTemporaryDir deletes the folder with everything in it when it is destroyed, the keys and
    // backups included.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Settings> settings_;
};

// Nothing here uses a widget, so the test runs without a display.
QTEST_GUILESS_MAIN(CertificateKeysTest)
#include "tst_certificatekeys.moc"
