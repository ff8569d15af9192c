// Files of the open run written since it was opened: counted on the folder watch's thread,
// read by the main thread, which only shows the count; the list changes on reload alone.
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "platform/folder_watch.h"
#include "platform/printable_text.h"
#include "sequence/sequence.h"

// Shared between the watch's thread and the main thread; the names under the lock, the count
// beside them for reading without it.
struct NoticedFiles {
    std::mutex lock;
    std::set<std::string> names;  // a file rewritten twice is one file to reload
    bool eventsLost = false;      // the count is unknown until the folder is read again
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

// With the lock held.
void publishCount(NoticedFiles& noticed) {
    noticed.count.store(noticed.eventsLost ? noticedFilesUnknown
                                           : static_cast<int>(noticed.names.size()));
}

// One line, whatever the folder's name holds (a newline is allowed in a Linux file name).
void tellAboutWatch(const std::string& folder, const char* what, const std::string& why) {
    const std::string shown = printableText(folder.empty() ? "." : folder);
    std::fprintf(stderr, "[Watch] %s: %s (%s); R reads the folder again all the same\n",
                 shown.c_str(), what, why.c_str());
}

void startWatch(
    RunWatch& runWatch, const std::string& chosenPath,
    const std::function<std::unique_ptr<FolderWatch>(FileNameHook, FolderTroubleHook)>& watch) {
    stopWatchingRun(runWatch);
    auto noticed = std::make_shared<NoticedFiles>();
    runWatch.noticed = noticed;
    std::function<void()> wake = runWatch.wake;
    const std::string folder = folderOf(chosenPath);
    FileNameHook onFileName = [noticed, wake, chosenPath](const std::string& fileName) {
        if (!fileNameBelongsToRun(chosenPath, fileName)) return;
        {
            std::lock_guard<std::mutex> held(noticed->lock);
            noticed->names.insert(fileName);
            publishCount(*noticed);
        }
        if (wake) wake();
    };
    FolderTroubleHook onTrouble = [noticed, wake, folder](FolderWatchTrouble trouble,
                                                          const std::string& why) {
        if (trouble == FolderWatchTrouble::stopped) {
            tellAboutWatch(folder, "files written there are no longer noticed", why);
            return;
        }
        {
            std::lock_guard<std::mutex> held(noticed->lock);
            noticed->eventsLost = true;
            publishCount(*noticed);
        }
        if (wake) wake();
    };
    runWatch.watch = watch(std::move(onFileName), std::move(onTrouble));
    if (!runWatch.watch->watching() && !runWatch.watch->refusal().empty())
        tellAboutWatch(folder, "files written there cannot be noticed", runWatch.watch->refusal());
}

}  // namespace

void setNewFilesWakeHook(RunWatch& runWatch, std::function<void()> wake) {
    runWatch.wake = std::move(wake);
}

void watchRunForNewFiles(RunWatch& runWatch, const std::string& chosenPath) {
    const std::string folder = folderOf(chosenPath);
    startWatch(runWatch, chosenPath, [&](FileNameHook onFileName, FolderTroubleHook onTrouble) {
        return std::make_unique<FolderWatch>(folder, std::move(onFileName), std::move(onTrouble));
    });
}

void watchRunThroughEventSource(RunWatch& runWatch, const std::string& chosenPath,
                                int eventSource) {
    startWatch(runWatch, chosenPath, [&](FileNameHook onFileName, FolderTroubleHook onTrouble) {
        return std::make_unique<FolderWatch>(eventSource, std::move(onFileName),
                                             std::move(onTrouble));
    });
}

void stopWatchingRun(RunWatch& runWatch) { runWatch.watch.reset(); }

int noticedFileCount(const RunWatch& runWatch) { return runWatch.noticed->count.load(); }

void forgetNoticedFiles(RunWatch& runWatch) {
    NoticedFiles& noticed = *runWatch.noticed;
    std::lock_guard<std::mutex> held(noticed.lock);
    noticed.names.clear();
    noticed.eventsLost = false;
    publishCount(noticed);
}

std::string newFilesText(int count) {
    if (count == noticedFilesUnknown) return "+? new \xC2\xB7 R";
    return count > 0 ? "+" + std::to_string(count) + " new \xC2\xB7 R" : std::string();
}
