#pragma once

#include <QIcon>
#include <QToolButton>

// A square button with its picture above the caption, or a picture alone with an accessible name.
class PictureButton : public QToolButton {
    Q_OBJECT
public:
    PictureButton(const QString& objectName, const QString& caption, const QIcon& picture, QWidget* parent = nullptr);
    // A button with a picture and no caption; `accessibleName` tells what it does.
    static PictureButton* pictureOnly(const QString& objectName, const QString& accessibleName, const QIcon& picture,
                                      QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The pictures the buttons carry.
namespace Pictures {
QIcon first();
QIcon previous();
QIcon next();
QIcon last();
QIcon add();
QIcon edit();
QIcon search();
QIcon remove();
QIcon close();
QIcon save();
QIcon ok();
QIcon print();
} // namespace Pictures
