#pragma once

#include <QDeadlineTimer>
#include <QString>

// How a thread waits for a database that answers over a network. By default it simply blocks until
// the answer comes or the deadline passes. The program installs on its window thread a waiter that
// keeps every window alive meanwhile and, once the clerk has waited about a second, offers to stop
// waiting (Batal).
//
// An errand is one thing done for the clerk (a save, connecting to the server, the first records of
// a table): the waits inside it count together, and once the clerk gave the errand up every later
// wait in it ends at once, so the code between them unwinds without waiting again.
class AnswerWait {
public:
    enum class Outcome { Ready, TimedOut, GivenUp };

    virtual ~AnswerWait() = default;

    // Waits until `descriptor` can be read (or written), the deadline passes, or the clerk gives up.
    virtual Outcome waitFor(int descriptor, bool forWriting, const QDeadlineTimer& deadline) = 0;
    // An errand begins (`what` says what the clerk waits for, as a sentence) or ends. Errands begun
    // inside one count as that one.
    virtual void begin(const QString& what) = 0;
    virtual void end() = 0;

    // The waiter of the calling thread: the one installed on it, else one that blocks.
    static AnswerWait& ofThisThread();
    // The one that blocks, for waits that must not let the windows run (a file on this computer).
    static AnswerWait& blocking();
    // Installs `wait` for the calling thread; nullptr goes back to blocking.
    static void install(AnswerWait* wait);
};

// One errand of the calling thread, for as long as it lives.
class Errand {
public:
    explicit Errand(const QString& what, AnswerWait& wait = AnswerWait::ofThisThread()) : wait_(wait) {
        wait_.begin(what);
    }
    ~Errand() { wait_.end(); }
    Errand(const Errand&) = delete;
    Errand& operator=(const Errand&) = delete;
    AnswerWait& wait() const { return wait_; }

private:
    AnswerWait& wait_;
};

// A descriptor one thread makes readable to wake another that waits on it (an eventfd).
class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    int descriptor() const { return descriptor_; }
    // Makes the descriptor readable until drain().
    void signal();
    void drain();

private:
    int descriptor_ = -1;
};
