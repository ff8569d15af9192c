#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/folder_watch.h"

FolderWatch::FolderWatch(const std::string& folder, FileNameHook hook)
    : onFileName(std::move(hook)) {
    notifyFd = inotify_init1(IN_CLOEXEC);
    stopFd = eventfd(0, EFD_CLOEXEC);
    const std::string watched = folder.empty() ? "." : folder;
    if (notifyFd < 0 || stopFd < 0 ||
        inotify_add_watch(notifyFd, watched.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0)
        return;
    thread = std::thread([this] { run(); });
}

FolderWatch::~FolderWatch() {
    if (thread.joinable()) {
        // An eventfd's write fails only when its counter would overflow, which one write
        // cannot make it do: the thread wakes, sees it and ends.
        const uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
        thread.join();
    }
    if (notifyFd >= 0) close(notifyFd);
    if (stopFd >= 0) close(stopFd);
}

void FolderWatch::run() {
    // Aligned as the events inside it are.
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        struct pollfd waits[2] = {{notifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) continue;  // interrupted by a signal
        if (waits[1].revents != 0) return;
        if ((waits[0].revents & POLLIN) == 0) continue;
        const ssize_t got = read(notifyFd, buffer, sizeof buffer);
        if (got <= 0) continue;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                onFileName(std::string(event->name, strnlen(event->name, event->len)));
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}
