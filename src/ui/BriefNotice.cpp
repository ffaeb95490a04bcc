/*
 * Lays a short-lived label over the foot of a window. show() takes the window's direct child with
 * the notice's object name, or creates one, then sets the text, places it and starts the timer.
 * The timeout deletes the label, and a later call creates a new one. An event filter on the window
 * places the label again when the window is resized.
 */
#include "BriefNotice.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>

namespace {
const QString noticeName = QStringLiteral("lblpemberitahuan");
constexpr int edge = 12;
} // namespace

BriefNotice::BriefNotice(QWidget* window) : QLabel(window), timer_(new QTimer(this)) {
    setObjectName(noticeName);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(true);
    setMargin(8);
    // The tooltip's colours: a note laid over the window, readable on any of its backgrounds.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

BriefNotice* BriefNotice::shownOn(const QWidget* window) {
    return window ? window->findChild<BriefNotice*>(noticeName, Qt::FindDirectChildrenOnly) : nullptr;
}

BriefNotice* BriefNotice::show(QWidget* window, const QString& text) {
    if (!window)
        return nullptr;
    BriefNotice* notice = shownOn(window);
    if (!notice)
        notice = new BriefNotice(window);
    notice->setText(text);
    notice->setAccessibleName(text);
    notice->place();
    // The static show() of this class hides QWidget::show(), so the base class has to be named.
    notice->QLabel::show();
    notice->raise();
    // Starting a running timer begins its count anew, so a replacing text also gets its full 8
    // seconds.
    notice->timer_->start(showsForMs);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    return notice;
}

void BriefNotice::place() {
    const QWidget* window = parentWidget();
    // Keeps 12 pixels free on either side: in a window 400 pixels wide the notice is at most 376
    // wide.
    const int width = std::min(sizeHint().width(), window->width() - 2 * edge);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - edge, width, height);
}

bool BriefNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}
