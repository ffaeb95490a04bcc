#include "SaveFileDialog.h"
#include "Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each case runs with a home folder of its own (HOME), which may or may not hold a Documents folder.
class TestSaveFileDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void startsWhereTheClerkSavedLastOrInDocuments_data();
    void startsWhereTheClerkSavedLastOrInDocuments();
    void aNameWithoutTheEndingGetsIt();
    void cancelRemembersNothing();

private:
    // Runs the dialog; `answer` gets the dialog once it shows and then answers it.
    QString run(const std::function<void(QFileDialog*)>& answer);

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<Settings> settings_;
    QString seenFolder_;
};

void TestSaveFileDialog::init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home_->path().toLocal8Bit());
    settings_ = std::make_unique<Settings>(home_->filePath(QStringLiteral("diklat.ini")));
    seenFolder_.clear();
}

QString TestSaveFileDialog::run(const std::function<void(QFileDialog*)>& answer) {
    QTimer::singleShot(0, this, [this, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgsimpan"));
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        seenFolder_ = dialog->directory().absolutePath();
        answer(dialog);
    });
    return askSaveFile(nullptr, *settings_,
                       {.title = QStringLiteral("Simpan laporan sebagai PDF"),
                        .fileName = QStringLiteral("Laporan SPP.pdf"),
                        .filter = QStringLiteral("Berkas PDF (*.pdf)"),
                        .suffix = QStringLiteral(".pdf")});
}

void TestSaveFileDialog::startsWhereTheClerkSavedLastOrInDocuments_data() {
    QTest::addColumn<bool>("documents");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("start");
    QTest::newRow("first save: Documents") << true << ""
                                           << "Documents";
    QTest::newRow("no Documents folder: home") << false << ""
                                               << ".";
    QTest::newRow("the folder saved to last") << true << "arsip/2024"
                                              << "arsip/2024";
    QTest::newRow("that folder is gone: Documents") << true << "hilang"
                                                    << "Documents";
}

void TestSaveFileDialog::startsWhereTheClerkSavedLastOrInDocuments() {
    QFETCH(bool, documents);
    QFETCH(QString, last);
    QFETCH(QString, start);
    const QDir home(home_->path());
    if (documents)
        home.mkpath(QStringLiteral("Documents"));
    home.mkpath(QStringLiteral("arsip/2024"));
    if (!last.isEmpty())
        settings_->setSaveFolder(home.filePath(last));
    home.mkpath(QStringLiteral("lain"));

    // The clerk saves into another folder: the next dialog starts there.
    const QString chosen = home.filePath(QStringLiteral("lain/spp.pdf"));
    const QString path = run([chosen](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(seenFolder_, QDir::cleanPath(home.filePath(start)));
    QCOMPARE(path, chosen);
    QCOMPARE(settings_->saveFolder(), home.filePath(QStringLiteral("lain")));
    // Remembered in the file, for the next start of the program.
    QCOMPARE(Settings(settings_->filePath()).text(Settings::Key::SaveFolder), home.filePath(QStringLiteral("lain")));
}

void TestSaveFileDialog::aNameWithoutTheEndingGetsIt() {
    const QString typed = QDir(home_->path()).filePath(QStringLiteral("rekap"));
    const QString path = run([typed](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(path, typed + QStringLiteral(".pdf"));
}

void TestSaveFileDialog::cancelRemembersNothing() {
    const QString path = run([](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(path.isEmpty());
    QVERIFY(!settings_->contains(Settings::Key::SaveFolder));
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
