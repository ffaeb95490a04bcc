#pragma once

#include <QHash>
#include <QList>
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
    // Enter in each of `boxes` moves the focus to the one after it, and from the last to `last`.
    void chain(const QList<QWidget*>& boxes, QWidget* last);

    static bool isEnter(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, std::function<void()>> reactions_;
};
