/*
 * Filters Show and Resize events of the whole application and brings a window that does not fit
 * its screen back onto it. The check runs twice: in the filter, and again from a zero timer just
 * before fit() changes anything, since the window may have gone or changed by then. fit() first
 * moves the controls into a ScrollingPart if the window's minimum size exceeds the room, and then
 * has WindowRegistry place it.
 */
#include "ScreenFit.h"

#include "ScrollingPart.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
bool onScreen(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return true;
    const QSize room = WindowRegistry::roomOnScreen(window);
    if (window->width() > room.width() || window->height() > room.height())
        return false;
    // Before the window manager has framed it, the frame is only known by size; its place then counts
    // as the inner area's.
    const QRect outer = window->frameGeometry() == window->geometry() ? window->geometry() : window->frameGeometry();
    return screen->availableGeometry().contains(outer);
}

// Everything of a dialog above its row of buttons goes into a part that scrolls.
void scrollAboveTheButtons(QWidget* window) {
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    // Only a top-to-bottom box layout is rebuilt, and only once: a ScrollingPart directly under
    // the window means it was done before.
    if (!layout || layout->direction() != QBoxLayout::TopToBottom ||
        window->findChild<ScrollingPart*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    // The index moves on only past a button box, because taking an item shifts the next one into
    // its place. With a column at 0 and the buttons at 1, the column is taken, the buttons move to
    // 0 and are skipped, and the count of 1 ends the loop.
    while (index < layout->count()) {
        QLayoutItem* item = layout->itemAt(index);
        if (qobject_cast<QDialogButtonBox*>(item->widget())) {
            ++index;
            continue;
        }
        layout->takeAt(index);
        if (QWidget* widget = item->widget()) {
            content->addWidget(widget);
            // Only the old layout's wrapper goes; the widget has a new one from addWidget().
            delete item;
        } else if (QLayout* inner = item->layout()) {
            // A layout must be without a parent before another layout can take it in.
            inner->setParent(nullptr);
            content->addLayout(inner);
        } else {
            content->addItem(item);
        }
    }
    layout->insertWidget(0, new ScrollingPart(content, window), 1);
    layout->activate();
}
} // namespace

ScreenFit* ScreenFit::install(QObject* parent) {
    auto* fit = new ScreenFit(parent);
    QCoreApplication::instance()->installEventFilter(fit);
    return fit;
}

bool ScreenFit::watches(const QWidget* window) {
    if (!window->isWindow() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && watched->isWidgetType() && !fitting_) {
        auto* window = static_cast<QWidget*>(watched);
        if (watches(window) && !onScreen(window)) {
            // Once Qt has finished what it is doing with the window (showing it, laying it out anew).
            QTimer::singleShot(0, this, [this, guarded = QPointer<QWidget>(window)] {
                if (guarded && watches(guarded) && !onScreen(guarded))
                    fit(guarded);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::fit(QWidget* window) {
    // Resizing and moving below can send Resize events at once; the flag keeps the filter from
    // scheduling another fit for them.
    fitting_ = true;
    const QSize room = WindowRegistry::roomOnScreen(window);
    const QSize needed = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (needed.width() > room.width() || needed.height() > room.height())
        scrollAboveTheButtons(window);
    WindowRegistry::centreOnScreen(window);
    fitting_ = false;
}
