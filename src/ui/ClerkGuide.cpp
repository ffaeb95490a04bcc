#include "ClerkGuide.h"

#include "PictureButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// The anchor a Markdown viewer gives a heading, which the guide's own links name: lower case,
// punctuation dropped, blanks as hyphens ("Pratinjau, cetak dan simpan PDF" is
// #pratinjau-cetak-dan-simpan-pdf).
QString headingAnchor(const QString& heading) {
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
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({headingAnchor(block.text())});
        cursor.mergeCharFormat(anchor);
    }
    document->setModified(false);
}

GuideKey::GuideKey(std::function<void()> open, QObject* parent) : QObject(parent), open_(std::move(open)) {
    qApp->installEventFilter(this);
}

bool GuideKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || QApplication::activeModalWidget())
        return false;
    open_();
    return true;
}
