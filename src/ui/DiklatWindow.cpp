/*
 * Sets up a window's name, caption and size, gives it an Escape shortcut on request, and reports
 * through closed() when a close goes through.
 */
#include "DiklatWindow.h"

#include "Twips.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QShortcut>

DiklatWindow::DiklatWindow(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(Twips::size(widthTwips, heightTwips));
}

void DiklatWindow::closeOnEscape(QAbstractButton* closeButton) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escape"));
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this, closeButton] {
        if (closeButton)
            closeButton->click();
        else
            close();
    });
}

void DiklatWindow::closeEvent(QCloseEvent* event) {
    // The base class handles the event first; if it ends up ignored, the window stays open and
    // closed() is not sent.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
