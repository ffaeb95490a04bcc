#include "DiklatWindow.h"

#include "Twips.h"

#include <QCloseEvent>

DiklatWindow::DiklatWindow(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(Twips::size(widthTwips, heightTwips));
}

void DiklatWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
