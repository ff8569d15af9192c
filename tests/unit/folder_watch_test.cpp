// Files a render writes into the open run's folder are noticed once written and closed (or
// moved in), only the run's own names count, and the watch's thread stops cleanly. Run under
// ThreadSanitizer too: the count crosses from the watch's thread to the main thread.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"

namespace {

// The count once it reaches `wanted`, or what it is after two seconds.
int countOnceItReaches(const RunWatch& run, int wanted) {
    for (int i = 0; i < 200 && noticedFileCount(run) < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return noticedFileCount(run);
}

}  // namespace

TEST(RunWatch, CountsTheRunsFilesWrittenOrMovedInNewOrRewritten) {
    TempDir dir;
    writeFile(dir.file("shot_0001.png"), "a");
    std::atomic<int> wakes{0};
    RunWatch run;
    setNewFilesWakeHook(run, [&] { ++wakes; });
    watchRunForNewFiles(run, dir.file("shot_0001.png"));
    EXPECT_EQ(noticedFileCount(run), 0);

    writeFile(dir.file("other_0002.png"), "x");  // another run
    writeFile(dir.file("shot_0002.jpg"), "x");   // another extension
    writeFile(dir.file("shot_0002.png"), "b");   // new
    writeFile(dir.file("shot_0001.png"), "c");   // rewritten: it changed
    writeFile(dir.file("tmp.part"), "d");
    ASSERT_EQ(std::rename(dir.file("tmp.part").c_str(), dir.file("shot_0003.PNG").c_str()), 0);
    EXPECT_EQ(countOnceItReaches(run, 3), 3);
    writeFile(dir.file("shot_0002.png"), "e");  // the same file again is still one
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(noticedFileCount(run), 3);
    EXPECT_GE(wakes.load(), 3);

    forgetNoticedFiles(run);
    EXPECT_EQ(noticedFileCount(run), 0);
    writeFile(dir.file("shot_0004.png"), "f");
    EXPECT_EQ(countOnceItReaches(run, 1), 1);

    stopWatchingRun(run);
    writeFile(dir.file("shot_0005.png"), "g");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(noticedFileCount(run), 1) << "nothing is noticed once stopped";
    setNewFilesWakeHook(run, nullptr);
}

TEST(RunWatch, PanelNoteText) {
    EXPECT_EQ(newFilesText(0), "");
    EXPECT_EQ(newFilesText(3), "+3 new \xC2\xB7 R");
}

TEST(FolderWatch, AFolderThatCannotBeWatchedTellsNothingAndStopsAtOnce) {
    TempDir dir;
    FolderWatch missing(dir.file("no-such-folder"), [](const std::string&) {});
    EXPECT_FALSE(missing.watching());
    // Started and stopped many times: each thread is woken and joined, nothing left behind.
    for (int i = 0; i < 20; ++i) {
        FolderWatch watch(dir.path, [](const std::string&) {});
        EXPECT_TRUE(watch.watching());
    }
}
