/*
 * Waits on a descriptor by running nested event loops on the window thread, so that events are
 * still handled until it is ready, its deadline passes or the errand is given up. begin() and
 * end() keep a stack of errands; waitFor() works on the top one, or opens one itself when the top
 * one belongs to another loop level. The application-wide event filter is installed exactly while
 * the stack is not empty and asks the errands which input to swallow. Deletions it holds back are
 * posted again when the last errand ends, so each begin() needs its end().
 */
#include "ResponsiveWait.h"

#include "DiklatWindow.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <poll.h>

namespace {
// The zero timeout makes this a look, not a wait. An error or hang-up on the descriptor also makes
// poll return more than 0, so waitFor() then reports Ready; a failed poll counts as not ready.
bool readyNow(int descriptor, bool forWriting) {
    pollfd wanted{descriptor, short(forWriting ? POLLOUT : POLLIN), 0};
    return ::poll(&wanted, 1, 0) > 0;
}

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// What an exit of a wait's loop says.
enum Woken { quitting = 0, answered = 1, timedOut = 2, givenUp = 3 };
} // namespace

ResponsiveWait::ResponsiveWait(std::chrono::milliseconds showAfter) : showAfter_(showAfter) {}

ResponsiveWait::~ResponsiveWait() {
    if (!errands_.empty())
        qApp->removeEventFilter(this);
}

void ResponsiveWait::begin(const QString& what) {
    // At the loop level where the top errand began, this is a nested call: it only deepens that
    // errand and keeps its first text. If the top one began at level 0 and loopsRunning_ is now 1,
    // the call comes from an event handled inside a wait, and a new errand is pushed.
    if (!errands_.empty() && errands_.back()->loops == loopsRunning_) {
        ++errands_.back()->depth;
        return;
    }
    if (errands_.empty())
        qApp->installEventFilter(this);
    auto errand = std::make_unique<Errand>();
    errand->what = what;
    errand->started.start();
    errand->loops = loopsRunning_;
    errand->window = QApplication::activeWindow();
    errands_.push_back(std::move(errand));
}

void ResponsiveWait::end() {
    if (errands_.empty() || --errands_.back()->depth > 0)
        return;
    errands_.pop_back();
    if (!errands_.empty())
        return;
    qApp->removeEventFilter(this);
    // What was to be taken down meanwhile goes now, once the errands are over.
    for (const QPointer<QObject>& held : std::exchange(deletesHeld_, {})) {
        if (held)
            held->deleteLater();
    }
}

QProgressDialog* ResponsiveWait::dialog() const {
    return errands_.empty() ? nullptr : errands_.back()->dialog.get();
}

void ResponsiveWait::showDialog(Errand& errand) {
    QWidget* window = errand.window.data();
    errand.dialog = std::make_unique<QProgressDialog>(
        QStringLiteral("%1\nTekan Batal untuk berhenti menunggu; yang sudah diketik tetap ada.").arg(errand.what),
        QStringLiteral("Batal"), 0, 0, window);
    QProgressDialog& dialog = *errand.dialog;
    // A long server address wraps rather than widening the dialog past a small screen.
    auto* label = new QLabel(dialog.labelText());
    label->setWordWrap(true);
    label->setMaximumWidth(480);
    dialog.setLabel(label);
    dialog.setObjectName(QStringLiteral("frmtunggu"));
    dialog.setWindowTitle(QStringLiteral("Mohon tunggu"));
    // Over the waiting window only: every other window keeps working.
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // The captured reference outlives pushes onto errands_, because the vector holds pointers and
    // the Errand itself does not move. Between two waits there is no loop to leave; the flag alone
    // makes the next waitFor() return GivenUp.
    connect(&dialog, &QProgressDialog::canceled, this, [&errand] {
        errand.givenUp = true;
        if (errand.waiting)
            errand.waiting->exit(givenUp);
    });
    dialog.show();
}

AnswerWait::Outcome ResponsiveWait::waitFor(int descriptor, bool forWriting, const QDeadlineTimer& deadline) {
    const bool ownErrand = errands_.empty() || errands_.back()->loops != loopsRunning_;
    if (ownErrand)
        begin(QStringLiteral("Menunggu jawaban server."));
    Errand& errand = *errands_.back();
    const auto outcome = [&]() -> Outcome {
        // Every wake-up comes back to these checks, and their order decides ties: giving up wins
        // over an answer, and an answer wins over an expired deadline.
        for (;;) {
            if (errand.givenUp)
                return Outcome::GivenUp;
            if (readyNow(descriptor, forWriting))
                return Outcome::Ready;
            if (deadline.hasExpired())
                return Outcome::TimedOut;
            QEventLoop loop;
            QSocketNotifier notifier(descriptor, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read);
            connect(&notifier, &QSocketNotifier::activated, &loop, [&loop] { loop.exit(answered); });
            QTimer timeOut;
            timeOut.setSingleShot(true);
            connect(&timeOut, &QTimer::timeout, &loop, [&loop] { loop.exit(timedOut); });
            // Capped at 1 << 30 ms, about 12 days, to fit the timer's int. Should the cap run out
            // first, the next turn finds the deadline still open and waits again.
            if (!deadline.isForever())
                timeOut.start(int(std::min<qint64>(std::max<qint64>(deadline.remainingTime(), 0), 1 << 30)));
            QTimer patience;
            patience.setSingleShot(true);
            connect(&patience, &QTimer::timeout, this, [this, &errand] {
                if (!errand.dialog && !errand.givenUp)
                    showDialog(errand);
            });
            // Counted from the start of the errand, not of this wait: with showAfter_ at 1000 and
            // 700 ms already gone, the dialog comes after 300 ms more.
            if (!errand.dialog)
                patience.start(int(std::max<qint64>(showAfter_.count() - errand.started.elapsed(), 0)));
            errand.waiting = &loop;
            // Raised only while the loop runs, so that a begin() or waitFor() called from an event
            // handled in it sees another level and gets its own errand.
            ++loopsRunning_;
            const int woken = loop.exec();
            --loopsRunning_;
            errand.waiting = nullptr;
            // The program is ending: nothing is waited for any more.
            if (woken == quitting)
                errand.givenUp = true;
        }
    }();
    if (ownErrand)
        end();
    return outcome;
}

bool ResponsiveWait::holdsInput(const QObject* watched) const {
    // A shortcut is an object of its window.
    while (watched && !watched->isWidgetType())
        watched = watched->parent();
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget)
        return false;
    const QWidget* window = widget->window();
    // The progress dialogs are looked at first, so Batal stays usable even when such a dialog was
    // the active window as another errand began.
    for (const auto& errand : errands_) {
        if (errand->dialog && window == errand->dialog.get())
            return false;
    }
    for (const auto& errand : errands_) {
        if (errand->window && window == errand->window)
            return true;
    }
    return false;
}

bool ResponsiveWait::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DeferredDelete) {
        // Taken down once the errands are over, not under the code that waits.
        deletesHeld_.emplace_back(watched);
        return true;
    }
    if (type == QEvent::Close && qobject_cast<DiklatWindow*>(watched)) {
        event->ignore();
        return true;
    }
    if (isInput(type) && holdsInput(watched)) {
        // Accepted as well as filtered: an ignored key or mouse event would be offered to the
        // parent widget next.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
