#pragma once

#include "AnswerWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

class QEventLoop;
class QProgressDialog;
class QWidget;

// How the window thread waits for a server (installed by the program, AnswerWait::install): the
// windows stay alive meanwhile and, once the clerk has waited about a second, "Mohon tunggu" shows
// with Batal over the window that began the errand. The other windows keep working; the waiting one
// takes no input until its errand ends (the dialog holds it once it shows), and no window closes or
// is taken down meanwhile: what it holds may be what the errand comes back to. Batal gives the
// errand up: its waits end at once, and the code that waited tells the clerk what it means.
//
// An errand begun from a window while another one waits (a save in another window) is an errand of
// its own, with its own dialog; the first one goes on only once it has ended.
class ResponsiveWait : public QObject, public AnswerWait {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds patience{1000};

    explicit ResponsiveWait(std::chrono::milliseconds showAfter = patience);
    ~ResponsiveWait() override;

    Outcome waitFor(int descriptor, bool forWriting, const QDeadlineTimer& deadline) override;
    void begin(const QString& what) override;
    void end() override;

    // The dialog of the errand waited for now, while it shows; for tests.
    QProgressDialog* dialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Errand {
        QString what;
        QElapsedTimer started;
        int depth = 1;
        int loops = 0; // the waits running when it began: one begun inside a wait is another errand
        bool givenUp = false;
        QPointer<QWidget> window;
        std::unique_ptr<QProgressDialog> dialog;
        QEventLoop* waiting = nullptr;
    };

    void showDialog(Errand& errand);
    bool holdsInput(const QObject* watched) const;

    std::chrono::milliseconds showAfter_;
    std::vector<std::unique_ptr<Errand>> errands_;
    int loopsRunning_ = 0;
    std::vector<QPointer<QObject>> deletesHeld_;
};
