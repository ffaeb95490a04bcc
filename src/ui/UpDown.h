#pragma once

#include <QWidget>

class QToolButton;

// An up-down control without a buddy: two arrow buttons, the upper one above the lower one, that
// count in whole steps between a minimum and a maximum. It stops at either end (no wrap-around) and
// signals only real changes of its value. When focused, the Up and Down keys work as the arrows.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(const QString& objectName, int minimum, int maximum, int value, QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    // The value held within the range; valueChanged only when it differs from the current one.
    void setValue(int value);
    void stepUp();
    void stepDown();

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeArrow(const char* name, Qt::ArrowType arrow);

    int minimum_;
    int maximum_;
    int value_;
    QToolButton* upArrow_;
    QToolButton* downArrow_;
};
