#pragma once

#include "DiklatWindow.h"

#include <QUrl>
#include <functional>

class QTextBrowser;

// frmpanduan: the clerk's guide (docs/panduan.md with its pictures, compiled into the program) in a
// window of its own, so it is there on every PC with the program, also run from its build folder.
class GuideWindow : public DiklatWindow {
    Q_OBJECT
public:
    explicit GuideWindow(QWidget* parent = nullptr);

    // Where the guide is: the Markdown file, its pictures beside it in panduan/.
    static QUrl source();
    QTextBrowser* browser() const { return browser_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameHeadings();
    void fitPictures();

    QTextBrowser* browser_;
};

// F1 in any window of the program calls `open` (which opens the guide), also while a box or list
// in that window has the focus; not while a message box or file dialog waits for an answer, since the
// guide could not be used then.
class GuideKey : public QObject {
    Q_OBJECT
public:
    GuideKey(std::function<void()> open, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> open_;
};
