/*
 * Makes tool buttons that behave like command buttons and takes their icons from the application's
 * current style. The constructor does the whole setup; pictureOnly passes it an empty caption,
 * then supplies the name the caption would have given. The Pictures functions all go through one
 * lookup, so they need a running QApplication.
 */
#include "PictureButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

PictureButton::PictureButton(const QString& objectName, const QString& caption, const QIcon& picture, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(objectName);
    setText(caption);
    setIcon(picture);
    setIconSize(QSize(24, 24));
    // An empty caption leaves the icon alone; any other text goes under it.
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    // A QToolButton takes focus by Tab only; this adds the click, and keyPressEvent works only
    // with focus.
    setFocusPolicy(Qt::StrongFocus);
    setAutoRaise(false);
    setAccessibleName(caption);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // As with the system's command buttons, Enter on a focused button presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits clicked as the mouse would and does nothing on a disabled button.
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

PictureButton* PictureButton::pictureOnly(const QString& objectName, const QString& accessibleName,
                                          const QIcon& picture, QWidget* parent) {
    auto* button = new PictureButton(objectName, QString(), picture, parent);
    // Must follow the constructor, which has just set the accessible name to the empty caption.
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

namespace Pictures {
namespace {
QIcon standard(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap);
}
} // namespace

QIcon first() {
    return standard(QStyle::SP_MediaSkipBackward);
}
QIcon previous() {
    return standard(QStyle::SP_MediaSeekBackward);
}
QIcon next() {
    return standard(QStyle::SP_MediaSeekForward);
}
QIcon last() {
    return standard(QStyle::SP_MediaSkipForward);
}
QIcon add() {
    return standard(QStyle::SP_FileDialogNewFolder);
}
QIcon edit() {
    return standard(QStyle::SP_FileDialogDetailedView);
}
QIcon search() {
    return standard(QStyle::SP_FileDialogContentsView);
}
QIcon remove() {
    return standard(QStyle::SP_TrashIcon);
}
QIcon close() {
    return standard(QStyle::SP_DialogCloseButton);
}
QIcon save() {
    return standard(QStyle::SP_DialogSaveButton);
}
QIcon ok() {
    return standard(QStyle::SP_DialogApplyButton);
}
QIcon print() {
    return standard(QStyle::SP_FileIcon);
}
} // namespace Pictures
