/*
 * Lays out a one-row bar with two buttons on each side of a caption and passes each button's click
 * on as one of the bar's own signals. The bar holds no position and never disables a button, so
 * whoever receives the signals decides what a press at either end does.
 */
#include "NavigationBar.h"

#include "PictureButton.h"

#include <QHBoxLayout>
#include <QLabel>

NavigationBar::NavigationBar(const QString& objectName, const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    // A plain QWidget subclass paints no style sheet border without this attribute. The selector
    // below names the class, so the border stays off the buttons and the label.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("NavigationBar { border: 1px solid palette(mid); }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    const auto addButton = [this, layout](const char* name, const QString& accessibleName, const QIcon& picture) {
        auto* button = PictureButton::pictureOnly(QString::fromLatin1(name), accessibleName, picture, this);
        button->setIconSize(QSize(14, 14));
        button->setFixedSize(22, 22);
        // Without focus, a click leaves the keyboard in whatever field it was in.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    auto* first = addButton("first", QStringLiteral("Data pertama"), Pictures::first());
    auto* previous = addButton("previous", QStringLiteral("Data sebelumnya"), Pictures::previous());
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("caption"));
    label->setAlignment(Qt::AlignCenter);
    // A caption 60 pixels wide gets at least 100. Only the label has a stretch factor, so it takes
    // up the extra width.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(caption) + 40);
    layout->addWidget(label, 1);
    auto* next = addButton("next", QStringLiteral("Data berikutnya"), Pictures::next());
    auto* last = addButton("last", QStringLiteral("Data terakhir"), Pictures::last());
    connect(first, &QAbstractButton::clicked, this, &NavigationBar::firstPressed);
    connect(previous, &QAbstractButton::clicked, this, &NavigationBar::previousPressed);
    connect(next, &QAbstractButton::clicked, this, &NavigationBar::nextPressed);
    connect(last, &QAbstractButton::clicked, this, &NavigationBar::lastPressed);
}
