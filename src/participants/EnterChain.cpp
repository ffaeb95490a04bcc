#include "EnterChain.h"

#include <QKeyEvent>
#include <QWidget>

void EnterChain::onEnter(QWidget* box, std::function<void()> reaction) {
    reactions_[box] = std::move(reaction);
    box->installEventFilter(this);
}

void EnterChain::moveOn(QWidget* box, QWidget* next) {
    onEnter(box, [next] { next->setFocus(Qt::OtherFocusReason); });
}

void EnterChain::chain(const QList<QWidget*>& boxes, QWidget* last) {
    for (qsizetype i = 0; i < boxes.size(); ++i)
        moveOn(boxes[i], i + 1 < boxes.size() ? boxes[i + 1] : last);
}

bool EnterChain::isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool EnterChain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)->key())) {
        // Both a box and, when a combo box's own line edit had the key first, its combo box may see the
        // same press; only the box that was given a reaction reacts.
        const auto reaction = reactions_.constFind(watched);
        if (reaction != reactions_.constEnd())
            (*reaction)();
    }
    return false;
}
