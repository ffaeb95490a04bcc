#include "WindowRegistry.h"

#include "DataError.h"
#include "DiklatWindow.h"
#include "LongWork.h"
#include "MessageService.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <new>

void WindowRegistry::add(const QString& name, Factory factory) {
    factories_[name] = std::move(factory);
}

bool WindowRegistry::knows(const QString& name) const {
    return factories_.contains(name);
}

DiklatWindow* WindowRegistry::find(const QString& name) const {
    return windows_.value(name).data();
}

DiklatWindow* WindowRegistry::load(const QString& name) {
    if (DiklatWindow* existing = find(name))
        return existing;
    const auto factory = factories_.constFind(name);
    if (factory == factories_.constEnd())
        return nullptr;
    DiklatWindow* window = nullptr;
    {
        // A browse window reads its whole table here.
        const WaitCursor busy;
        window = (*factory)();
    }
    windows_.insert(name, window);
    connect(window, &DiklatWindow::closed, this, [this, name, window] { forget(name, window); });
    connect(window, &QObject::destroyed, this, [this, name, window] {
        if (windows_.value(name) == window || windows_.value(name).isNull())
            windows_.remove(name);
    });
    return window;
}

DiklatWindow* WindowRegistry::open(const QString& name) {
    DiklatWindow* window = load(name);
    if (!window)
        return nullptr;
    if (!window->isVisible()) {
        centreOnScreen(window);
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

DiklatWindow* WindowRegistry::openOrReport(const QString& name, MessageService& messages) {
    if (!knows(name))
        return nullptr;
    try {
        return open(name);
    } catch (const DataError& error) {
        messages.reportError(error);
    } catch (const std::bad_alloc&) {
        messages.reportError(QStringLiteral("Memori komputer tidak cukup untuk membuka jendela ini. Tutup jendela "
                                            "atau program lain, lalu coba lagi."));
    } catch (const std::exception& error) {
        messages.reportError(QString::fromUtf8(error.what()));
    }
    return nullptr;
}

void WindowRegistry::forget(const QString& name, DiklatWindow* window) {
    if (windows_.value(name) == window)
        windows_.remove(name);
    // A record source it shows closes with it; the next opening makes a fresh window.
    window->deleteLater();
}

void WindowRegistry::closeAll() {
    const auto windows = windows_.values();
    for (const auto& window : windows) {
        if (!window)
            continue;
        window->close();
        // A window that refused to close is taken down all the same: ending the program asks nothing.
        window->hide();
        window->deleteLater();
    }
    windows_.clear();
}

namespace {
// The window manager's frame around a window: known once a window has been shown, so taken from a
// shown window where there is one; before the first window shows, the style's title bar stands in.
QMargins frameMargins(const QWidget* window) {
    const auto marginsOf = [](const QWidget* shown) {
        const QRect frame = shown->frameGeometry();
        const QRect inner = shown->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    if (window->isVisible())
        return marginsOf(window);
    const QList<QWidget*> topLevels = QApplication::topLevelWidgets();
    for (const QWidget* other : topLevels) {
        if (other->isVisible() && other->isWindow() && other->frameGeometry() != other->geometry())
            return marginsOf(other);
    }
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}
} // namespace

void WindowRegistry::fitOnScreen(QWidget* dialog) {
    dialog->ensurePolished();
    dialog->adjustSize();
    centreOnScreen(dialog);
}

QSize WindowRegistry::roomOnScreen(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size().shrunkBy(frameMargins(window)) : window->size();
}

void WindowRegistry::centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins(window);
    // A window larger than the screen (a small screen, or a large scale) is made to fit as far as its
    // controls allow, and its title bar never leaves the top: it could not be dragged back from there.
    const QSize room = roomOnScreen(window);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(
            window->size().boundedTo(room).expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()));
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(available.center());
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    window->move(outer.topLeft());
}
