#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/folder_watch.h"

namespace {

std::string systemWords(int error) { return std::generic_category().message(error); }

}  // namespace

FolderWatch::FolderWatch(const std::string& folder, FileNameHook hook, FolderTroubleHook trouble)
    : onFileName(std::move(hook)), onTrouble(std::move(trouble)) {
    notifyFd = inotify_init1(IN_CLOEXEC);
    if (notifyFd < 0) {
        refusalText = systemWords(errno);
        return;
    }
    const std::string watched = folder.empty() ? "." : folder;
    if (inotify_add_watch(notifyFd, watched.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) <
        0) {
        refusalText = systemWords(errno);
        return;
    }
    start();
}

FolderWatch::FolderWatch(int eventSource, FileNameHook hook, FolderTroubleHook trouble)
    : notifyFd(eventSource), onFileName(std::move(hook)), onTrouble(std::move(trouble)) {
    start();
}

void FolderWatch::start() {
    stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        refusalText = systemWords(errno);
        return;
    }
    thread = std::thread([this] { run(); });
}

FolderWatch::~FolderWatch() {
    if (thread.joinable()) {
        // An eventfd's write fails only when its counter would overflow, which one write
        // cannot make it do: the thread wakes, sees it and ends (or has ended on a fault).
        const uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
        thread.join();
    }
    if (notifyFd >= 0) close(notifyFd);
    if (stopFd >= 0) close(stopFd);
}

void FolderWatch::stopOnFault(const std::string& why) {
    stoppedOnFault.store(true);
    if (onTrouble) onTrouble(FolderWatchTrouble::stopped, why);
}

void FolderWatch::run() {
    // Aligned as the events inside it are.
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        struct pollfd waits[2] = {{notifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;  // a signal
            return stopOnFault("the wait for events failed: " + systemWords(errno));
        }
        if (waits[1].revents != 0) return;
        const short events = waits[0].revents;
        if ((events & POLLIN) != 0) {
            const ssize_t got = read(notifyFd, buffer, sizeof buffer);
            if (got > 0) {
                if (!tellEvents(buffer, static_cast<size_t>(got))) return;
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return stopOnFault(got == 0 ? "the system closed the watch"
                                        : "reading its events failed: " + systemWords(errno));
        }
        // An error or a hang-up with nothing to read: poll reports it again at once, for ever,
        // and the thread would spin on it.
        if ((events & POLLERR) != 0) return stopOnFault("the system reported an error on it");
        if ((events & (POLLHUP | POLLNVAL)) != 0) return stopOnFault("the system closed the watch");
    }
}

bool FolderWatch::tellEvents(const char* records, size_t length) {
    for (size_t at = 0; at + sizeof(struct inotify_event) <= length;) {
        struct inotify_event event;
        std::memcpy(&event, records + at, sizeof event);
        const size_t nameAt = at + sizeof event;
        if (event.len > length - nameAt) break;  // a record cut short: nothing more to trust
        at = nameAt + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            if (onTrouble)
                onTrouble(FolderWatchTrouble::eventsLost, "the system's queue overflowed");
            continue;
        }
        // The watch is gone with its folder (removed, or its file system unmounted): no event
        // will ever come again.
        if ((event.mask & IN_IGNORED) != 0) {
            stopOnFault("the folder was removed or unmounted");
            return false;
        }
        if (event.len > 0 && (event.mask & IN_ISDIR) == 0)
            onFileName(std::string(records + nameAt, strnlen(records + nameAt, event.len)));
    }
    return true;
}
