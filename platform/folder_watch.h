#pragma once
// Files finished in one folder, told as they come: written and closed, or moved in under their
// name (as renderers that write to a temporary name do). The watch's thread sleeps in the
// system until something happens there, so a quiet folder costs no CPU.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Runs on the watch's own thread, once for each such event, with the file's name (no folder
// part). It must not touch the viewer's state, GL or the GUI.
using FileNameHook = std::function<void(const std::string& fileName)>;

// What can go wrong once a watch runs, told on its thread as the file names are.
enum class FolderWatchTrouble {
    eventsLost,  // the system's queue of events overflowed: files may have been written
                 // unnoticed; the watch goes on
    stopped,     // the watch failed (an error or a hang-up on it, the folder removed or
                 // unmounted): it has stopped, and nothing more is told
};
// With the trouble and a few words on its cause ("the folder was removed or unmounted").
using FolderTroubleHook = std::function<void(FolderWatchTrouble trouble, const std::string& why)>;

class FolderWatch {
public:
    // Watches `folder` (UTF-8; empty means the current folder); watching() is false when the
    // system refuses (no such folder, out of watches), refusal() says why, and then nothing is
    // ever told.
    FolderWatch(const std::string& folder, FileNameHook onFileName,
                FolderTroubleHook onTrouble = nullptr);
    // The seam for tests of the faults: the events are read from `eventSource`, a descriptor
    // the watch takes over, as from the system's watch (its event records; a hang-up or an
    // error on it as the system's would be).
    FolderWatch(int eventSource, FileNameHook onFileName, FolderTroubleHook onTrouble);
    // Wakes the thread through a descriptor of its own, joins it and closes the descriptors.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the watch was refused, and once it has stopped on a fault.
    bool watching() const { return thread.joinable() && !stoppedOnFault.load(); }
    // Why the system refused the watch, in its words; empty when it was granted.
    const std::string& refusal() const { return refusalText; }

private:
    void start();
    void run();
    bool tellEvents(const char* records, size_t length);  // false: the watch ends
    void stopOnFault(const std::string& why);

    int notifyFd = -1;
    int stopFd = -1;
    FileNameHook onFileName;
    FolderTroubleHook onTrouble;
    std::string refusalText;
    std::atomic<bool> stoppedOnFault{false};
    std::thread thread;
};
