/*
 * Shows the Markdown guide from the program's resources in a text browser and lets F1 call for it.
 * The constructor loads the document first and names its headings afterwards, because the anchors
 * are formats laid on the loaded text. Pictures are fitted whenever the browser's viewport is
 * resized, which an event filter on the viewport notices. GuideKey works apart from the window: it
 * filters the events of the whole application and calls the function it was given.
 */
#include "ClerkGuide.h"

#include "PictureButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The anchor a Markdown viewer gives a heading, which the guide's own links name: lower case,
// punctuation dropped, blanks as hyphens ("Pratinjau, cetak dan simpan PDF" is
// #pratinjau-cetak-dan-simpan-pdf).
QString headingAnchor(const QString& heading) {
    // Each blank left after the punctuation is gone becomes a hyphen of its own, so "A & B" gives
    // "a--b".
    static const QRegularExpression punctuation(QStringLiteral("[^\\w\\- ]"));
    QString anchor = heading.toLower().remove(punctuation);
    return anchor.replace(QLatin1Char(' '), QLatin1Char('-'));
}
} // namespace

GuideWindow::GuideWindow(QWidget* parent)
    : DiklatWindow(QStringLiteral("frmpanduan"), QStringLiteral("Panduan Petugas DIKLAT"), 12300, 10500, parent),
      browser_(new QTextBrowser(this)) {
    browser_->setObjectName(QStringLiteral("txtpanduan"));
    browser_->setAccessibleName(QStringLiteral("Isi panduan"));
    browser_->setOpenExternalLinks(false);
    browser_->setSource(source(), QTextDocument::MarkdownResource);
    nameHeadings();
    browser_->viewport()->installEventFilter(this);

    auto* close = new PictureButton(QStringLiteral("cmdtutup"), QStringLiteral("TUTUP"), Pictures::close(), this);
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    closeOnEscape(close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
    browser_->setFocus();
}

QUrl GuideWindow::source() {
    return QUrl(QStringLiteral("qrc:/panduan/panduan.md"));
}

void GuideWindow::nameHeadings() {
    // Qt's Markdown reader gives headings no anchor; the guide's links to its own sections need one.
    QTextDocument* document = browser_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(block.position());
        // The length of a block counts its closing separator, so the selection ends one short of
        // it and covers the heading's text alone.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({headingAnchor(block.text())});
        cursor.mergeCharFormat(anchor);
    }
    document->setModified(false);
}

bool GuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_->viewport() && event->type() == QEvent::Resize)
        fitPictures();
    return DiklatWindow::eventFilter(watched, event);
}

void GuideWindow::fitPictures() {
    // A picture wider than the page is drawn smaller, so the guide never needs a sideways scroll;
    // a picture in a list has the list's indent less room.
    QTextDocument* document = browser_->document();
    const double room = browser_->viewport()->width() - 2 * document->documentMargin();
    struct Fitted {
        int position;
        QTextImageFormat format;
    };
    // The changes are gathered first and applied after the walk, since setting a format during it
    // would upset the fragments being iterated.
    std::vector<Fitted> fitted;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int indents = block.blockFormat().indent() + (block.textList() ? block.textList()->format().indent() : 0);
        // With 600 pixels of room, an indent width of 40 and two indents, a picture gets 600 - 80
        // - 16 = 504 pixels. The floor of 100 keeps the width positive in a very narrow window.
        const double width = std::max(room - indents * document->indentWidth() - 16, 100.0);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat())
                continue;
            QTextImageFormat picture = it.fragment().charFormat().toImageFormat();
            const QVariant loaded = document->resource(QTextDocument::ImageResource, QUrl(picture.name()));
            // The resource may come as a pixmap or as the bytes of the image file, which are
            // decoded here for their size. A picture that cannot be read has an empty size and is
            // skipped, which also keeps the division by its width below from meeting a zero.
            const QSize natural = loaded.typeId() == QMetaType::QPixmap ? loaded.value<QPixmap>().size()
                                                                        : QImage::fromData(loaded.toByteArray()).size();
            if (natural.isEmpty())
                continue;
            // Measured from the natural size rather than the present one, so a picture made
            // smaller grows back when the window widens, but not beyond its natural width.
            const double shown = std::min(double(natural.width()), width);
            if (std::abs(picture.width() - shown) < 0.5)
                continue;
            picture.setWidth(shown);
            picture.setHeight(natural.height() * shown / natural.width());
            fitted.push_back({it.fragment().position(), picture});
        }
    }
    for (const Fitted& picture : fitted) {
        QTextCursor cursor(document);
        cursor.setPosition(picture.position);
        // A picture takes up one character of the text, and a format change moves no text, so the
        // gathered positions stay right.
        cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
    document->setModified(false);
}

GuideKey::GuideKey(std::function<void()> open, QObject* parent) : QObject(parent), open_(std::move(open)) {
    qApp->installEventFilter(this);
}

bool GuideKey::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees a key press first for the native window object and then for the widget; only
    // the widget's counts, so that one press does not open the guide twice.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || QApplication::activeModalWidget())
        return false;
    open_();
    // Returning true ends the key press here: the widget with the focus does not get it.
    return true;
}
