#include "WindowRegistry.h"

#include "DataError.h"
#include "DiklatWindow.h"
#include "MessageService.h"

#include <QGuiApplication>
#include <QScreen>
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
    DiklatWindow* window = (*factory)();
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
        Q_EMIT windowOpened(name);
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
        messages.reportError(error.text());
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
    // A record source it shows closes with it; the next need makes a fresh window.
    window->deleteLater();
    Q_EMIT windowClosed(name);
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

void WindowRegistry::centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(available.center());
    window->move(frame.topLeft());
}
