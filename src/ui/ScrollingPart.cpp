#include "ScrollingPart.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// With less height than this the part is hardly of use; the window keeps at least that much for it.
constexpr int rowsAtLeast = 3;
} // namespace

ScrollingPart::ScrollingPart(QLayout* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("scroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Only its controls take the focus; the part itself is no stop for Tab.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("scrollContent"));
    // With room to spare, the content stands at the top, as it would without the part.
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content);
    column->addStretch(1);
    // The window's own background, not the viewport's.
    inner->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(inner);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showFocused(now); });
}

QSize ScrollingPart::sizeHint() const {
    // QScrollArea caps its wish at 24 lines of text; this part wants its whole content.
    const QMargins frame = contentsMargins();
    return widget()->sizeHint().grownBy(frame);
}

QSize ScrollingPart::minimumSizeHint() const {
    // As wide as the content needs, so that only the height ever scrolls; as high as a few rows.
    const QMargins frame = contentsMargins();
    const int width = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width();
    const int height = rowsAtLeast * fontMetrics().height() * 2;
    return QSize(width, std::min(height, widget()->sizeHint().height())).grownBy(frame);
}

void ScrollingPart::showFocused(QWidget* focused) {
    if (!focused || !widget()->isAncestorOf(focused))
        return;
    // The whole control, not just the part that has the focus (a combo box's own line edit).
    QWidget* control = focused;
    while (control->parentWidget() != widget())
        control = control->parentWidget();
    ensureWidgetVisible(control, 0, fontMetrics().height() / 2);
}
