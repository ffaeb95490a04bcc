// The clerk's guide inside the program: F1 in every window opens it, with every picture it names and
// its links to its own sections working.

#include "ClerkGuide.h"
#include "DiklatWindow.h"
#include "WholeProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

class TestClerkGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void f1InEveryWindowOpensTheGuide_data();
    void f1InEveryWindowOpensTheGuide();
    void theGuideShowsEveryPictureAndFindsEverySection();

private:
    GuideWindow* guide() const {
        return qobject_cast<GuideWindow*>(program_->windows().find(QStringLiteral("frmpanduan")));
    }
    std::unique_ptr<WholeProgram> program_;
};

void TestClerkGuide::cleanup() {
    program_.reset();
}

void TestClerkGuide::f1InEveryWindowOpensTheGuide_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : WholeProgram::windowNames())
        QTest::newRow(qPrintable(name)) << name;
    QTest::newRow("frmpratinjau") << "frmpratinjau";
}

void TestClerkGuide::f1InEveryWindowOpensTheGuide() {
    QFETCH(QString, name);
    program_ = std::make_unique<WholeProgram>();
    QWidget* window = name == QLatin1String("frmpratinjau") ? program_->openPreview() : program_->windows().open(name);
    QVERIFY2(window, qPrintable(program_->messages().texts().join(QLatin1Char('\n'))));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Pressed where the clerk is: in the box or button that has the focus.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_F1);
    QVERIFY(guide());
    QVERIFY(guide()->isVisible());
    QCOMPARE(guide()->windowTitle(), QStringLiteral("Panduan Petugas DIKLAT"));
    QCOMPARE(guide()->browser()->source(), GuideWindow::source());
    QVERIFY(guide()->browser()->document()->toPlainText().startsWith(QStringLiteral("Panduan Petugas DIKLAT")));
    QVERIFY(window->isVisible());
    QVERIFY2(program_->messages().messages.isEmpty(), qPrintable(program_->messages().texts().join('\n')));
    // Escape closes the guide; F1 opens it again.
    guide()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(guide()));
    QTest::keyClick(guide()->browser(), Qt::Key_Escape);
    QTRY_VERIFY(!guide() || !guide()->isVisible());
    QTest::keyClick(focus, Qt::Key_F1);
    QVERIFY(guide() && guide()->isVisible());
}

void TestClerkGuide::theGuideShowsEveryPictureAndFindsEverySection() {
    program_ = std::make_unique<WholeProgram>();
    program_->windows().open(QStringLiteral("frmpanduan"));
    QVERIFY(guide());
    QTextDocument* document = guide()->browser()->document();
    QStringList pictures;
    QStringList links;
    QStringList anchors;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                pictures << format.toImageFormat().name();
            if (format.anchorHref().startsWith(QLatin1Char('#')))
                links << format.anchorHref().mid(1);
            anchors += format.anchorNames();
        }
    }
    // Every picture the guide names is in the program and shows.
    QFile markdown(QStringLiteral(":/panduan/panduan.md"));
    QVERIFY(markdown.open(QIODevice::ReadOnly));
    QCOMPARE(pictures.size(), QString::fromUtf8(markdown.readAll()).count(QStringLiteral("![")));
    for (const QString& picture : pictures) {
        const QVariant loaded = document->resource(QTextDocument::ImageResource, QUrl(picture));
        // As the browser keeps it: a picture once drawn, the file's bytes before.
        const QImage image = loaded.typeId() == QMetaType::QPixmap ? loaded.value<QPixmap>().toImage()
                                                                   : QImage::fromData(loaded.toByteArray());
        QVERIFY2(!image.isNull() && image.width() > 100, qPrintable(picture));
    }
    // And every picture the program carries is one the guide shows.
    const QStringList carried = QDir(QStringLiteral(":/panduan/panduan")).entryList();
    for (const QString& file : carried)
        QVERIFY2(pictures.contains(QStringLiteral("panduan/") + file), qPrintable(file));
    // Pictures wider than the window are drawn smaller: the guide never scrolls sideways, also in a
    // narrow window.
    for (const int width : {900, 520}) {
        guide()->resize(width, 600);
        QTRY_COMPARE(guide()->browser()->horizontalScrollBar()->maximum(), 0);
    }
    // Every link to a section of the guide finds its heading, and goes there.
    QVERIFY(!links.isEmpty());
    for (const QString& link : links) {
        QVERIFY2(anchors.contains(link), qPrintable(link + QStringLiteral(" not among ") + anchors.join(' ')));
        QScrollBar* scroll = guide()->browser()->verticalScrollBar();
        scroll->setValue(0);
        guide()->browser()->scrollToAnchor(link);
        QVERIFY2(scroll->value() > 0, qPrintable(link));
    }
}

QTEST_MAIN(TestClerkGuide)
#include "tst_clerkguide.moc"
