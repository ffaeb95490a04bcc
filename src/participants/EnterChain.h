#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

// What the Enter key does in each box of a dialog. The key still reaches the box afterwards, as the
// boxes filter nothing; Enter is Return or the keypad's Enter, without regard to modifiers.
class EnterChain : public QObject {
    Q_OBJECT
public:
    explicit EnterChain(QObject* parent = nullptr) : QObject(parent) {}

    void onEnter(QWidget* box, std::function<void()> reaction);
    // Enter in `box` moves the focus to `next`.
    void moveOn(QWidget* box, QWidget* next);

    static bool isEnter(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, std::function<void()>> reactions_;
};
