// The delayed link as a program of its own, to put any command or the program itself in front of a
// distant server by hand (scripts/with-delayed-link starts it):
//     delayed-link [--one-way-ms MS] [--log FILE] HOST PORT
// It prints the port it listens on, then forwards until it is stopped (SIGINT, SIGTERM). The log gets every round trip
// as it is answered; at the end it says how many.
#include "DelayedLink.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopped = 0;
void stop(int) {
    stopped = 1;
}
} // namespace

int main(int argc, char* argv[]) {
    int oneWayMs = 25;
    const char* logPath = nullptr;
    int next = 1;
    for (; next + 1 < argc && std::strncmp(argv[next], "--", 2) == 0; next += 2) {
        if (std::strcmp(argv[next], "--one-way-ms") == 0)
            oneWayMs = std::atoi(argv[next + 1]);
        else if (std::strcmp(argv[next], "--log") == 0)
            logPath = argv[next + 1];
    }
    if (argc - next != 2) {
        std::fprintf(stderr, "Pemakaian: delayed-link [--one-way-ms MS] [--log BERKAS] HOST PORTA\n");
        return 2;
    }
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    DelayedLink link(argv[next], std::atoi(argv[next + 1]), std::chrono::milliseconds(oneWayMs));
    std::printf("%d\n", link.port());
    std::fflush(stdout);
    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    long total = 0;
    while (!stopped) {
        ::usleep(100'000);
        for (const DelayedLink::RoundTrip& trip : link.takeRoundTrips()) {
            ++total;
            if (log)
                std::fprintf(log, "%10.0f c%-4d %s\n", trip.startedMs, trip.connection, trip.describe().c_str());
        }
        if (log)
            std::fflush(log);
    }
    if (log) {
        std::fprintf(log, "%ld round trips\n", total);
        std::fclose(log);
    }
    std::fprintf(stderr, "delayed-link: %ld round trips\n", total);
    return 0;
}
