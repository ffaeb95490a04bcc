// The real message boxes behind MessageService: what Enter answers in them.

#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessageBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();

private:
    // Runs `ask` on the real service and, once its box is open, hands the box to `look`.
    template <typename Ask> auto run(Ask ask, const std::function<void(QMessageBox*)>& look);
};

template <typename Ask> auto TestMessageBoxes::run(Ask ask, const std::function<void(QMessageBox*)>& look) {
    QTimer::singleShot(0, this, [look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        look(box);
        // Should the look have failed, the box still closes.
        if (box->isVisible())
            box->reject();
    });
    QtMessageService messages(QStringLiteral("DIKLAT"));
    return ask(messages);
}

void TestMessageBoxes::enterPressesTheDefaultButton_data() {
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<bool>("yes");
    QTest::newRow("a delete question: Tidak") << true << "&Tidak" << false;
    QTest::newRow("another question: Ya") << false << "&Ya" << true;
}

void TestMessageBoxes::enterPressesTheDefaultButton() {
    QFETCH(bool, deletes);
    QFETCH(QString, defaultCaption);
    QFETCH(bool, yes);
    const bool given = run(
        [deletes](MessageService& messages) {
            return deletes
                       ? messages.askBeforeLosing(QStringLiteral("Yakin Mau di hapus"), QStringLiteral("PEERHATIAN"))
                       : messages.ask(QStringLiteral("Masih ada data baru?"), QStringLiteral("Perhatian"));
        },
        [defaultCaption](QMessageBox* box) {
            QVERIFY(box->defaultButton());
            QCOMPARE(box->defaultButton()->text(), defaultCaption);
            QTest::keyClick(box, Qt::Key_Return);
        });
    QCOMPARE(given, yes);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
