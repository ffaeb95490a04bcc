// The real save dialog behind MessageService::saveFileName: Qt's own dialog (which takes the
// program's Indonesian), in the proposed folder with the proposed name, adding the file type's ending.

#include "MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestSaveFileDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsInTheProposedFolderAndAddsTheEnding_data();
    void startsInTheProposedFolderAndAddsTheEnding();
    void cancelGivesNothing();

private:
    // Puts the save question with this proposal and lets answer act on the open dialog; returns
    // the path that saveFileName gives back.
    QString run(const QString& proposed, const std::function<void(QFileDialog*)>& answer);

    // Both fields are filled by the timer while the dialog is up, and read by the test once run
    // has returned.
    QString seenFolder_;
    QString seenName_;
};

// saveFileName holds its caller until the dialog closes, so the zero timer is queued first and
// fires from the dialog's own event loop, when the dialog is the active modal widget. answer has
// to close the dialog, or the call does not return.
QString TestSaveFileDialog::run(const QString& proposed, const std::function<void(QFileDialog*)>& answer) {
    QTimer::singleShot(0, this, [this, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgsimpan"));
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Read before answer runs, so these are the proposals and not what is typed afterwards.
        seenFolder_ = dialog->directory().absolutePath();
        seenName_ = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        answer(dialog);
    });
    QtMessageService messages(QStringLiteral("DIKLAT"));
    return messages.saveFileName(
        {QStringLiteral("Simpan laporan sebagai PDF"), proposed, QStringLiteral("Berkas PDF (*.pdf)")});
}

void TestSaveFileDialog::startsInTheProposedFolderAndAddsTheEnding_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("the proposed name") << ""
                                       << "Laporan SPP.pdf";
    QTest::newRow("a name without the ending") << "rekap"
                                               << "rekap.pdf";
    // The ending counts whatever its case: rekap.PDF comes back unchanged, not as rekap.PDF.pdf.
    QTest::newRow("a name with it") << "rekap.PDF"
                                    << "rekap.PDF";
}

void TestSaveFileDialog::startsInTheProposedFolderAndAddsTheEnding() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    const QString path =
        run(QDir(folder.path()).filePath(QStringLiteral("Laporan SPP.pdf")), [typed](QFileDialog* dialog) {
            // An empty entry leaves the name field alone, so the proposed name is accepted as it
            // stands.
            if (!typed.isEmpty())
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // accept is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own override still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
    QCOMPARE(seenFolder_, QDir(folder.path()).absolutePath());
    QCOMPARE(seenName_, QStringLiteral("Laporan SPP.pdf"));
    QCOMPARE(path, QDir(folder.path()).filePath(saved));
}

void TestSaveFileDialog::cancelGivesNothing() {
    QTemporaryDir folder;
    const QString path = run(QDir(folder.path()).filePath(QStringLiteral("Laporan SPP.pdf")),
                             [](QFileDialog* dialog) { dialog->reject(); });
    // An empty path is how a cancelled dialog is told from a chosen file.
    QVERIFY(path.isEmpty());
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
