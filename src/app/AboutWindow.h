#pragma once

#include "DiklatWindow.h"
#include "WindowContext.h"

#include <QColor>

class QLabel;
class QTimer;

// The title's crawl and flicker, apart from the window so that tests step it without a clock.
struct TitleMotion {
    static constexpr int designLeftTwips = 1440;
    static constexpr int stepTwips = 100;

    int leftTwips = designLeftTwips;
    QColor colour = Qt::black;

    // Timer1: red, one step right, and back to the inner left border once the left edge reaches
    // the window's outer width (borders included), read at this tick.
    void stepRed(int outerWidthTwips);
    // Timer2: yellow; the title stays where it is.
    void turnYellow();
};

// frmabot: the author's record under the moving, flickering title "BIODATA KU". Each opening is a
// new window and so starts from the design state; closing it stops both timers.
class AboutWindow : public DiklatWindow {
    Q_OBJECT
public:
    explicit AboutWindow(WindowContext context, QWidget* parent = nullptr);

    const TitleMotion& titleMotion() const { return motion_; }
    // The window's width with its borders, in twips, as the title compares it.
    int outerWidthTwips() const;

public Q_SLOTS:
    // What each timer's tick does; the timers reach them through stepTimerFired() and yellowTimerFired().
    void stepRed();
    void turnYellow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTitle();
    void buildRows(const WindowContext& context);
    void showTitle();
    void stepTimerFired();
    void yellowTimerFired();

    TitleMotion motion_;
    QLabel* title_ = nullptr;
    QTimer* stepTimer_ = nullptr;
    QTimer* yellowTimer_ = nullptr;
    // Timer1 fell due together with Timer2 and waits for Timer2's tick to go first.
    bool stepWaiting_ = false;
};
