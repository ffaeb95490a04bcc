#pragma once

#include <QLabel>

class QTimer;

// A short word at the foot of a window after work that leaves the window looking as before ("Disimpan
// ke ...", "Dikirim ke printer ..."): no box to close. It goes by itself after a few seconds, and a
// newer notice takes its place; meanwhile a click on it reaches the button under it, so it is never in
// the way. Screen readers hear it as an alert.
class BriefNotice : public QLabel {
    Q_OBJECT
public:
    // How long a notice stays: long enough to read a folder's path.
    static constexpr int showsForMs = 8000;

    // Shows `text` on `window`, in place of a notice it shows already.
    static BriefNotice* show(QWidget* window, const QString& text);
    // The notice `window` shows now, or nullptr.
    static BriefNotice* shownOn(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BriefNotice(QWidget* window);
    void place();

    QTimer* timer_;
};
