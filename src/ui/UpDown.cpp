#include "UpDown.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int focusMargin = 1;
}

UpDown::UpDown(const QString& objectName, int minimum, int maximum, int value, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(std::max(minimum, maximum)),
      value_(std::clamp(value, minimum_, maximum_)) {
    setObjectName(objectName);
    // The control itself is the one tab stop; the arrows take no focus of their own.
    setFocusPolicy(Qt::StrongFocus);
    upArrow_ = makeArrow("upArrow", Qt::UpArrow);
    downArrow_ = makeArrow("downArrow", Qt::DownArrow);
    connect(upArrow_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(downArrow_, &QToolButton::clicked, this, &UpDown::stepDown);
}

QToolButton* UpDown::makeArrow(const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAccessibleName(arrow == Qt::UpArrow ? QStringLiteral("Naik") : QStringLiteral("Turun"));
    button->setFocusPolicy(Qt::NoFocus);
    // Holding an arrow down keeps counting, as with the system's spin arrows.
    button->setAutoRepeat(true);
    // A click on an arrow focuses the control, so the keys work on it afterwards.
    connect(button, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    return button;
}

void UpDown::setValue(int value) {
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT valueChanged(value_);
}

void UpDown::stepUp() {
    if (value_ < maximum_)
        setValue(value_ + 1);
}

void UpDown::stepDown() {
    if (value_ > minimum_)
        setValue(value_ - 1);
}

QSize UpDown::sizeHint() const {
    return {17, 25};
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        stepUp();
        break;
    case Qt::Key_Down:
        stepDown();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void UpDown::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    // The arrows leave a thin margin free, where the focus shows as a dotted frame; drawn here rather
    // than by the style, which shows it only in some states.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), focusMargin, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void UpDown::resizeEvent(QResizeEvent*) {
    const QRect inner = rect().adjusted(focusMargin, focusMargin, -focusMargin, -focusMargin);
    const int upperHeight = inner.height() / 2;
    upArrow_->setGeometry(inner.x(), inner.y(), inner.width(), upperHeight);
    downArrow_->setGeometry(inner.x(), inner.y() + upperHeight, inner.width(), inner.height() - upperHeight);
}
