#pragma once

#include <QScrollArea>

class QLayout;

// The part of a window whose controls cannot shrink (a column of boxes), for a screen too small to
// show it whole, such as a laptop's 1366 x 768 at 200 %: it asks for the room its content needs and
// shows the content as before where there is that room; with less it scrolls, and the control that
// gets the focus, by Tab, Enter or a click, is scrolled into view. The window's buttons stay outside
// it, always in sight.
class ScrollingPart : public QScrollArea {
    Q_OBJECT
public:
    ScrollingPart(QLayout* content, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void showFocused(QWidget* focused);
};
