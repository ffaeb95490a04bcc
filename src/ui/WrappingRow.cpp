#include "WrappingRow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

WrappingRow::WrappingRow(QWidget* parent) : QLayout(parent) {}

WrappingRow::~WrappingRow() {
    qDeleteAll(items_);
}

void WrappingRow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* WrappingRow::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int WrappingRow::gap() const {
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int WrappingRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::minimumSize() const {
    // The widest item on a line of its own.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize WrappingRow::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    width += std::max(shown - 1, 0) * gap();
    return QSize(width, height).grownBy(contentsMargins());
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int spacing = gap();
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            shown.append(item);
    }
    // Lines of items, each as many as fit.
    QList<QList<QLayoutItem*>> lines;
    int used = 0;
    for (QLayoutItem* item : shown) {
        const int width = item->sizeHint().width();
        if (lines.isEmpty() || (used > 0 && used + spacing + width > area.width())) {
            lines.append(QList<QLayoutItem*>());
            used = 0;
        }
        used += (used > 0 ? spacing : 0) + width;
        lines.last().append(item);
    }
    int top = area.top();
    for (const QList<QLayoutItem*>& line : lines) {
        int height = 0;
        for (const QLayoutItem* item : line)
            height = std::max(height, item->sizeHint().height());
        int left = area.left();
        for (QLayoutItem* item : line) {
            const int width = std::min(item->sizeHint().width(), area.width());
            int x = left;
            if (item == shown.last())
                x = std::max(left, area.right() + 1 - width);
            if (place)
                item->setGeometry(QRect(x, top, width, height));
            left = x + width + spacing;
        }
        top += height + spacing;
    }
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return lines.isEmpty() ? margins : top - spacing - area.top() + margins;
}
