/*
 * Gives each thread its way of waiting on a descriptor and supplies the default one, which sits in
 * poll until the descriptor is ready or the deadline passes. The installed pointer is
 * thread-local, so install() on one thread changes nothing for the others. They share one blocking
 * waiter, which holds no state. An eventfd wrapper lets one thread end another's wait.
 */
#include "AnswerWait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
class BlockingWait : public AnswerWait {
public:
    Outcome waitFor(int descriptor, bool forWriting, const QDeadlineTimer& deadline) override {
        pollfd wanted{descriptor, short(forWriting ? POLLOUT : POLLIN), 0};
        for (;;) {
            // Worked out again on each pass, so a wait cut short by a signal goes on with the time
            // left, not the full time. A negative timeout makes poll wait without limit, and the
            // min below leaves -1 as it is.
            const qint64 remaining = deadline.isForever() ? -1 : std::max<qint64>(deadline.remainingTime(), 0);
            const int ready = ::poll(&wanted, 1, int(std::min<qint64>(remaining, 1 << 30)));
            if (ready < 0 && errno == EINTR)
                continue;
            // An error on the descriptor is for the caller to find when it reads.
            return ready == 0 ? Outcome::TimedOut : Outcome::Ready;
        }
    }
    void begin(const QString&) override {}
    void end() override {}
};

BlockingWait blockingWait;
thread_local AnswerWait* installed = nullptr;
} // namespace

AnswerWait& AnswerWait::ofThisThread() {
    return installed ? *installed : blockingWait;
}

AnswerWait& AnswerWait::blocking() {
    return blockingWait;
}

// Only the pointer is kept, so the waiter must outlive its installation and every Errand that
// refers to it.
void AnswerWait::install(AnswerWait* wait) {
    installed = wait;
}

WakeUp::WakeUp() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (descriptor_ < 0)
        throw std::bad_alloc();
}

WakeUp::~WakeUp() {
    ::close(descriptor_);
}

void WakeUp::signal() {
    const std::uint64_t one = 1;
    // A full counter is readable already.
    [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
}

void WakeUp::drain() {
    std::uint64_t count = 0;
    // One read takes the whole count and sets it to zero, so several signals are drained together.
    // With nothing signalled it returns at once, because the descriptor does not block.
    [[maybe_unused]] const ssize_t read = ::read(descriptor_, &count, sizeof count);
}
