#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class DiklatWindow;
class MessageService;

// Knows every window of the program by its name and holds at most one of each. Windows are made
// by factories registered at start-up, so no window includes another window's class.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<DiklatWindow*()>;

    void add(const QString& name, Factory factory);
    bool knows(const QString& name) const;

    // Shows the window modeless: a new or hidden one centred on the screen, an open one brought
    // forward unchanged. Throws what the window's construction throws (a DataError, say).
    DiklatWindow* open(const QString& name);
    // The window, made loaded and hidden when it does not exist yet. Throws like open().
    DiklatWindow* load(const QString& name);
    // As open(), for a menu item or button: an unknown name does nothing, and a window that cannot
    // be made (its database cannot open, say) is reported through `messages`. Returns the window or nullptr.
    DiklatWindow* openOrReport(const QString& name, MessageService& messages);
    // The window if it exists (shown or hidden), else nullptr.
    DiklatWindow* find(const QString& name) const;

    // Closes every window at once, without a question.
    void closeAll();

    // The names of every window that can be opened, in no particular order.
    QStringList names() const { return factories_.keys(); }

    // Centres the window, frame included, in the screen's available area; a window too large for it
    // is made smaller where its controls allow and keeps its title bar on the screen.
    static void centreOnScreen(QWidget* window);
    // The same for a dialog about to be shown, at the size its contents ask for: Qt's own dialogs
    // (file, print) come up larger than a small screen at 200 %, with their buttons off it.
    static void fitOnScreen(QWidget* dialog);
    // The inner size a window can have on its screen's available area, beside its frame.
    static QSize roomOnScreen(const QWidget* window);

private:
    void forget(const QString& name, DiklatWindow* window);

    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<DiklatWindow>> windows_;
};
