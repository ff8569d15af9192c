// Files of the open run written since it was opened: counted on the folder watch's thread,
// read by the main thread, which only shows the count; the list changes on reload alone.
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "platform/folder_watch.h"
#include "sequence/sequence.h"

// Shared between the watch's thread and the main thread; the names under the lock, the count
// beside them for reading without it.
struct NoticedFiles {
    std::mutex lock;
    std::set<std::string> names;  // a file rewritten twice is one file to reload
    std::atomic<int> count{0};
};

RunWatch::RunWatch() : noticed(std::make_shared<NoticedFiles>()) {}
RunWatch::~RunWatch() = default;
RunWatch::RunWatch(RunWatch&&) noexcept = default;
RunWatch& RunWatch::operator=(RunWatch&&) noexcept = default;

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void setNewFilesWakeHook(RunWatch& runWatch, std::function<void()> wake) {
    runWatch.wake = std::move(wake);
}

void watchRunForNewFiles(RunWatch& runWatch, const std::string& chosenPath) {
    stopWatchingRun(runWatch);
    auto noticed = std::make_shared<NoticedFiles>();
    runWatch.noticed = noticed;
    std::function<void()> wake = runWatch.wake;
    runWatch.watch = std::make_unique<FolderWatch>(
        folderOf(chosenPath), [noticed, wake, chosenPath](const std::string& fileName) {
            if (!fileNameBelongsToRun(chosenPath, fileName)) return;
            {
                std::lock_guard<std::mutex> held(noticed->lock);
                noticed->names.insert(fileName);
                noticed->count.store(static_cast<int>(noticed->names.size()));
            }
            if (wake) wake();
        });
}

void stopWatchingRun(RunWatch& runWatch) { runWatch.watch.reset(); }

int noticedFileCount(const RunWatch& runWatch) { return runWatch.noticed->count.load(); }

void forgetNoticedFiles(RunWatch& runWatch) {
    NoticedFiles& noticed = *runWatch.noticed;
    std::lock_guard<std::mutex> held(noticed.lock);
    noticed.names.clear();
    noticed.count.store(0);
}

std::string newFilesText(int count) {
    return count > 0 ? "+" + std::to_string(count) + " new \xC2\xB7 R" : std::string();
}
