// Every window of the program on a small screen at a large scale (run at QT_SCALE_FACTOR=2 on a
// 1366 x 768 screen, see CMakeLists.txt): it opens with its whole frame on the screen, title bar
// included, and its buttons inside it; and it shows the program's icon.

#include "DiklatWindow.h"
#include "LongWork.h"
#include "MessageService.h"
#include "WholeProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestWindowsOnScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void everyWindowOpensInsideTheScreen_data();
    void everyWindowOpensInsideTheScreen();
    void thePreviewOpensInsideTheScreen();
    void theDialogsOpenInsideTheScreen_data();
    void theDialogsOpenInsideTheScreen();

private:
    static QString describe(const QRect& rect) {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    static void verifyInside(QWidget* window);

    std::unique_ptr<WholeProgram> program_;
};

void TestWindowsOnScreen::initTestCase() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    QCOMPARE(screen->availableGeometry().size(), QSize(683, 384));
}

void TestWindowsOnScreen::cleanup() {
    program_.reset();
}

void TestWindowsOnScreen::verifyInside(QWidget* window) {
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2 outside %3")
                            .arg(window->objectName(), describe(window->frameGeometry()), describe(available))));
    // What its layout needs fits too: a window system that keeps to the minimum would make it larger.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize needed = window->minimumSize() + frame;
    QVERIFY2(needed.width() <= available.width() && needed.height() <= available.height(),
             qPrintable(
                 QStringLiteral("%1 needs %2x%3").arg(window->objectName()).arg(needed.width()).arg(needed.height())));
    // Shrunk to fit, the window must still hold its buttons whole, each where the clerk can reach it:
    // on the window, or in a part that scrolls to it.
    const QRect inner = window->rect();
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (!button->isVisibleTo(window) || button->window() != window)
            continue;
        QRect shownIn = inner;
        for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(button, 0, 0);
                shownIn = QRect(scroll->viewport()->mapTo(window, QPoint()), scroll->viewport()->size());
            }
        }
        const QRect area(button->mapTo(window, QPoint()), button->size());
        QVERIFY2(shownIn.contains(area),
                 qPrintable(QStringLiteral("%1: %2 at %3 outside %4")
                                .arg(window->objectName(), button->objectName(), describe(area), describe(shownIn))));
    }
}

void TestWindowsOnScreen::everyWindowOpensInsideTheScreen_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : WholeProgram::windowNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowsOnScreen::everyWindowOpensInsideTheScreen() {
    QFETCH(QString, name);
    program_ = std::make_unique<WholeProgram>();
    DiklatWindow* window = program_->windows().open(name);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    verifyInside(window);
    // And it carries the program's icon, in the sizes of the menu entry's icon theme.
    QList<QSize> sizes = window->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

void TestWindowsOnScreen::thePreviewOpensInsideTheScreen() {
    program_ = std::make_unique<WholeProgram>();
    QWidget* preview = program_->openPreview();
    QVERIFY2(preview, qPrintable(program_->messages().texts().join(QLatin1Char('\n'))));
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    verifyInside(preview);
}

void TestWindowsOnScreen::theDialogsOpenInsideTheScreen_data() {
    QTest::addColumn<QString>("dialog");
    for (const char* dialog : {"save", "input", "message", "print", "print options", "printer properties", "progress"})
        QTest::newRow(dialog) << QString::fromLatin1(dialog);
}

// The program's boxes and Qt's own dialogs, as the real message service and the preview open them.
void TestWindowsOnScreen::theDialogsOpenInsideTheScreen() {
    QFETCH(QString, dialog);
    program_ = std::make_unique<WholeProgram>();
    bool looked = false;
    const auto lookAtTheModalOne = [this, &looked] {
        QTimer::singleShot(0, this, [&looked] {
            QWidget* shown = QApplication::activeModalWidget();
            QVERIFY(shown);
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // Once it has settled: a dialog that came up too large is fitted right after it shows.
            QTest::qWait(20);
            verifyInside(shown);
            looked = true;
            if (auto* modal = qobject_cast<QDialog*>(shown))
                modal->reject();
        });
    };
    QtMessageService messages(QStringLiteral("DIKLAT"));
    const QString longText =
        QStringLiteral("Berkas /home/pegawai/Dokumen/Laporan_Diklat_Pusat_Pendidikan_dan_Pelatihan/Data Peserta "
                       "2027-01-02.xlsx tidak dapat disimpan: disk penuh. Kosongkan tempat, lalu simpan lagi. ")
            .repeated(4);
    if (dialog == QLatin1String("save")) {
        lookAtTheModalOne();
        messages.saveFileName({QStringLiteral("Ekspor Data Peserta ke Excel"),
                               program_->data().filePath(QStringLiteral("Data Peserta.xlsx")),
                               QStringLiteral("Berkas Excel (*.xlsx)")});
    } else if (dialog == QLatin1String("input")) {
        lookAtTheModalOne();
        messages.input(QStringLiteral("Ketikan NIP"), QStringLiteral("PENCARIAN"));
    } else if (dialog == QLatin1String("message")) {
        lookAtTheModalOne();
        messages.reportError(longText, longText.repeated(20));
    } else if (dialog == QLatin1String("print")) {
        QWidget* preview = program_->openPreview();
        QVERIFY(preview);
        lookAtTheModalOne();
        preview->findChild<QAbstractButton*>(QStringLiteral("cmdcetak"))->click();
    } else if (dialog.startsWith(QLatin1String("print"))) {
        // Qt's print dialog with its options shown, or its printer's Properti over it.
        QWidget* preview = program_->openPreview();
        QVERIFY(preview);
        const bool properties = dialog.endsWith(QLatin1String("properties"));
        QTimer::singleShot(0, this, [this, properties, &lookAtTheModalOne] {
            auto* print = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(print);
            // However the look ends, the dialog closes.
            const std::unique_ptr<QDialog, void (*)(QDialog*)> closing(print, [](QDialog* d) { d->reject(); });
            QVERIFY(QTest::qWaitForWindowExposed(print));
            if (properties) {
                auto* button = print->findChild<QPushButton*>(QStringLiteral("properties"));
                QVERIFY(button);
                lookAtTheModalOne();
                button->click();
                return;
            }
            // Its options button is the button box's one of the reset role.
            auto* box = print->findChild<QDialogButtonBox*>();
            QVERIFY(box);
            QPushButton* options = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::ResetRole)
                    options = qobject_cast<QPushButton*>(button);
            }
            QVERIFY(options);
            QTest::mouseClick(options, Qt::LeftButton);
            QTest::qWait(20);
            verifyInside(print);
        });
        preview->findChild<QAbstractButton*>(QStringLiteral("cmdcetak"))->click();
        if (!properties)
            return;
    } else {
        LongWork work(program_->windows().open(QStringLiteral("frmutama")), longText, true,
                      std::chrono::milliseconds(0));
        work.progress(481000, 1000000);
        QVERIFY(work.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(work.dialog()));
        verifyInside(work.dialog());
        looked = true;
    }
    QVERIFY(looked);
}

QTEST_MAIN(TestWindowsOnScreen)
#include "tst_windowsonscreen.moc"
