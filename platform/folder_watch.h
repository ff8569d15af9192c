#pragma once
// Files finished in one folder, told as they come: written and closed, or moved in under their
// name (as renderers that write to a temporary name do). The watch's thread sleeps in the
// system until something happens there, so a quiet folder costs no CPU.

#include <functional>
#include <string>
#include <thread>

// Runs on the watch's own thread, once for each such event, with the file's name (no folder
// part). It must not touch the viewer's state, GL or the GUI.
using FileNameHook = std::function<void(const std::string& fileName)>;

class FolderWatch {
public:
    // Watches `folder` (UTF-8; empty means the current folder); watching() is false when the
    // system refuses (no such folder, out of watches), and then nothing is ever told.
    FolderWatch(const std::string& folder, FileNameHook onFileName);
    // Wakes the thread through a descriptor of its own, joins it and closes the descriptors.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool watching() const { return thread.joinable(); }

private:
    void run();
    int notifyFd = -1;
    int stopFd = -1;
    FileNameHook onFileName;
    std::thread thread;
};
