#pragma once

#include <QObject>

class QWidget;

// Keeps every window and dialog of the program on its screen, Qt's own included (the file dialog,
// the print dialog with its options shown, the printer's Properti): one that comes up or grows past
// the screen's available area, as on a 1366 x 768 laptop at 200 %, is made smaller and moved back
// onto it. Where its controls cannot shrink that far they go into a part that scrolls, and its row of
// buttons stays below it, in sight.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application from now on; owned by `parent`.
    static ScreenFit* install(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    static bool watches(const QWidget* window);
    void fit(QWidget* window);

    bool fitting_ = false;
};
