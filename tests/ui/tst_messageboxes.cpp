// The real message boxes behind MessageService: what Enter answers in them.

#include "BriefNotice.h"
#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestMessageBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void theTitleHasRoomBesideTheFrameButtons_data();
    void theTitleHasRoomBesideTheFrameButtons();
    void aNoticeIsNoBoxToClose();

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

void TestMessageBoxes::theTitleHasRoomBesideTheFrameButtons_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("the application title") << "DIKLAT";
    QTest::newRow("a long one") << "Pusat Pendidikan dan Pelatihan PT BRANTEL";
}

// A box with a short text is narrow, and a window manager cuts a title that does not fit beside its
// icon and three buttons ("D…"); the box keeps room for them, some 110 pixels.
void TestMessageBoxes::theTitleHasRoomBesideTheFrameButtons() {
    QFETCH(QString, title);
    int width = 0;
    run(
        [&title](MessageService& messages) {
            messages.inform(QStringLiteral("OK"), MessageIcon::None, title);
            return 0;
        },
        [&width](QMessageBox* box) {
            width = box->width();
            box->accept();
        });
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 110, qPrintable(QString::number(width)));
}

void TestMessageBoxes::aNoticeIsNoBoxToClose() {
    QWidget window;
    window.resize(400, 300);
    auto* tutup = new QPushButton(QStringLiteral("TUTUP"), &window);
    tutup->setGeometry(150, 250, 100, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtMessageService messages(QStringLiteral("DIKLAT"));
    const QString path = QStringLiteral("/home/pegawai/Dokumen/Laporan Diklat/Data Peserta 2027-01-02.xlsx");
    messages.notify(QStringLiteral("Disimpan ke %1").arg(path), &window);
    QVERIFY(!QApplication::activeModalWidget());
    BriefNotice* notice = BriefNotice::shownOn(&window);
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Disimpan ke %1").arg(path));
    // Whole, at the window's foot, however long the path.
    QVERIFY(window.rect().contains(notice->geometry()));
    QVERIFY(notice->geometry().bottom() > window.height() * 3 / 4);
    QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());
    // A newer one takes its place; a click on it reaches the button under it.
    messages.notify(QStringLiteral("Dikirim ke printer Kantor"), &window);
    QCOMPARE(window.findChildren<BriefNotice*>().size(), 1);
    QCOMPARE(BriefNotice::shownOn(&window)->text(), QStringLiteral("Dikirim ke printer Kantor"));
    QVERIFY(BriefNotice::shownOn(&window)->geometry().intersects(tutup->geometry()));
    QSignalSpy clicked(tutup, &QPushButton::clicked);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, tutup->geometry().center());
    QCOMPARE(clicked.size(), 1);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
