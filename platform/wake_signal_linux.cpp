#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/wake_signal.h"

namespace {

// Made at the first use and kept for the process's life: a worker left running at quit may
// still raise it while the process ends, and a closed descriptor's number could be another
// file's by then. -1 when the system refused it.
int wakeDescriptor() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// How long a wait lasts at most without a wake-up descriptor: the raise is then only noticed
// when the sleep ends.
constexpr double blindSliceSeconds = 0.005;

void clearWakeUp(int fd) {
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

}  // namespace

void raiseWakeUp() {
    const int fd = wakeDescriptor();
    if (fd < 0) return;
    const uint64_t one = 1;
    // Fails only when the counter is full, which is a wake-up raised already.
    if (write(fd, &one, sizeof one) < 0) return;
}

WaitEnd waitForInputOrWakeUp(int fd, double timeoutSeconds) {
    const int wake = wakeDescriptor();
    if (wake < 0) timeoutSeconds = std::min(timeoutSeconds, blindSliceSeconds);
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    timespec limit{};
    const bool limited = std::isfinite(timeoutSeconds);
    if (limited) {
        const double seconds = std::clamp(timeoutSeconds, 0.0, 86400.0);
        limit.tv_sec = static_cast<time_t>(seconds);
        limit.tv_nsec = static_cast<long>((seconds - static_cast<double>(limit.tv_sec)) * 1e9);
    }
    // A negative descriptor (no wake-up) is skipped by the system.
    if (ppoll(watched, 2, limited ? &limit : nullptr, nullptr) <= 0) return WaitEnd::neither;
    const bool wokenUp = wake >= 0 && (watched[1].revents & POLLIN);
    if (wokenUp) clearWakeUp(wake);
    if (watched[0].revents != 0) return WaitEnd::input;  // a closed or failed one too: look now
    return wokenUp ? WaitEnd::wakeUp : WaitEnd::neither;
}
