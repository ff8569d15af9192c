// Files a render writes into the open run's folder are noticed once written and closed (or
// moved in), only the run's own names count, and the watch's thread stops cleanly. Run under
// ThreadSanitizer too: the count crosses from the watch's thread to the main thread.
#include "platform/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"

namespace {

// Whether `condition` holds within 30 s: generous, as a loaded machine may keep the watch's
// thread waiting; a passing test waits only as long as the event takes.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// The count once it reaches `wanted`, or what it is after 30 s.
int countOnceItReaches(const RunWatch& run, int wanted) {
    eventually([&] { return noticedFileCount(run) >= wanted; });
    return noticedFileCount(run);
}

// A pipe the watch reads as its event source, fed with event records as the system writes
// them: a hang-up is the write end closed.
struct EventPipe {
    int readEnd = -1, writeEnd = -1;
    EventPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) readEnd = ends[0], writeEnd = ends[1];
    }
    ~EventPipe() { closeWriteEnd(); }  // the read end belongs to the watch
    void send(uint32_t mask, const std::string& name = "") {
        struct inotify_event event {};
        event.wd = 1;
        event.mask = mask;
        // The name with its NUL, padded as the system pads it.
        event.len = name.empty() ? 0 : static_cast<uint32_t>((name.size() + 16) / 16 * 16);
        std::vector<char> record(sizeof event + event.len, '\0');
        std::memcpy(record.data(), &event, sizeof event);
        std::memcpy(record.data() + sizeof event, name.data(), name.size());
        ASSERT_EQ(write(writeEnd, record.data(), record.size()),
                  static_cast<ssize_t>(record.size()));
    }
    void closeWriteEnd() {
        if (writeEnd >= 0) close(writeEnd);
        writeEnd = -1;
    }
};

// What a watch told, from its thread.
struct Told {
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<FolderWatchTrouble> troubles;
    FileNameHook nameHook() {
        return [this](const std::string& name) {
            std::lock_guard<std::mutex> held(lock);
            names.push_back(name);
        };
    }
    FolderTroubleHook troubleHook() {
        return [this](FolderWatchTrouble trouble, const std::string&) {
            std::lock_guard<std::mutex> held(lock);
            troubles.push_back(trouble);
        };
    }
    std::vector<std::string> namesSoFar() {
        std::lock_guard<std::mutex> held(lock);
        return names;
    }
    std::vector<FolderWatchTrouble> troublesSoFar() {
        std::lock_guard<std::mutex> held(lock);
        return troubles;
    }
};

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
    // Each file of the run noticed wakes the loop, a file noticed again too: the fourth wake
    // is the rewrite's, which has been counted by then.
    ASSERT_TRUE(eventually([&] { return wakes.load() == 3; })) << wakes.load();
    writeFile(dir.file("shot_0002.png"), "e");  // the same file again is still one
    ASSERT_TRUE(eventually([&] { return wakes.load() == 4; })) << wakes.load();
    EXPECT_EQ(noticedFileCount(run), 3);

    forgetNoticedFiles(run);
    EXPECT_EQ(noticedFileCount(run), 0);
    writeFile(dir.file("shot_0004.png"), "f");
    EXPECT_EQ(countOnceItReaches(run, 1), 1);
    ASSERT_TRUE(eventually([&] { return wakes.load() == 5; })) << wakes.load();

    stopWatchingRun(run);
    // A second watch on the folder notices the next file: the system has told of it by then.
    RunWatch witness;
    watchRunForNewFiles(witness, dir.file("shot_0001.png"));
    writeFile(dir.file("shot_0005.png"), "g");
    EXPECT_EQ(countOnceItReaches(witness, 1), 1);
    EXPECT_EQ(noticedFileCount(run), 1) << "nothing is noticed once stopped";
    EXPECT_EQ(wakes.load(), 5);
    stopWatchingRun(witness);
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

TEST(FolderWatch, AFolderTheSystemRefusesSaysWhy) {
    TempDir dir;
    FolderWatch missing(dir.file("no-such-folder"), [](const std::string&) {});
    EXPECT_FALSE(missing.watching());
    EXPECT_EQ(missing.refusal(), "No such file or directory");
    FolderWatch granted(dir.path, [](const std::string&) {});
    EXPECT_EQ(granted.refusal(), "");
}

// An overflow of the system's queue was dropped without a word: files written meanwhile were
// never noticed, and the panel said nothing of them.
TEST(FolderWatch, AnOverflowIsToldAndTheWatchGoesOn) {
    EventPipe events;
    Told told;
    FolderWatch watch(events.readEnd, told.nameHook(), told.troubleHook());
    events.send(IN_CLOSE_WRITE, "a_0001.png");
    events.send(IN_Q_OVERFLOW);
    events.send(IN_MOVED_TO, "a_0002.png");
    events.send(IN_CLOSE_WRITE | IN_ISDIR, "a_0003.png");  // a folder is no file
    ASSERT_TRUE(eventually([&] { return told.namesSoFar().size() == 2; }));
    EXPECT_EQ(told.namesSoFar(), (std::vector<std::string>{"a_0001.png", "a_0002.png"}));
    EXPECT_EQ(told.troublesSoFar(), std::vector<FolderWatchTrouble>{FolderWatchTrouble::eventsLost});
    EXPECT_TRUE(watch.watching());
}

// An error or a hang-up on the watch without anything to read made its thread spin: poll
// reported it again at once, for ever, and the loop went round. It stops, saying so once; a
// folder removed (its watch gone) stops it too.
TEST(FolderWatch, AFailedWatchStopsAndSaysSoOnce) {
    struct Case {
        const char* what;
        std::function<int(EventPipe&)> fault;  // the event source to hand the watch
    };
    const Case cases[] = {
        {"hang-up",
         [](EventPipe& pipe) {
             pipe.closeWriteEnd();
             return pipe.readEnd;
         }},
        {"error: the write end of a pipe without a reader",
         [](EventPipe& pipe) {
             close(pipe.readEnd);
             const int writeEnd = pipe.writeEnd;
             pipe.writeEnd = -1;
             return writeEnd;
         }},
        {"the folder removed",
         [](EventPipe& pipe) {
             pipe.send(IN_IGNORED);
             return pipe.readEnd;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventPipe events;
        Told told;
        {
            FolderWatch watch(c.fault(events), told.nameHook(), told.troubleHook());
            ASSERT_TRUE(eventually([&] { return !watch.watching(); }));
        }  // its thread joined: it has told all it ever will
        EXPECT_EQ(told.troublesSoFar(),
                  std::vector<FolderWatchTrouble>{FolderWatchTrouble::stopped});
    }
}

// After an overflow some files may have been written unnoticed: the note cannot count them,
// and says so until a reload reads the folder again.
TEST(RunWatch, AfterAnOverflowTheNoteIsUnknownUntilTheFilesAreForgotten) {
    TempDir dir;
    EventPipe events;
    std::atomic<int> wakes{0};
    RunWatch run;
    setNewFilesWakeHook(run, [&] { ++wakes; });
    watchRunThroughEventSource(run, dir.file("s.0001.exr"), events.readEnd);
    events.send(IN_CLOSE_WRITE, "s.0002.exr");
    EXPECT_EQ(countOnceItReaches(run, 1), 1);
    events.send(IN_Q_OVERFLOW);
    ASSERT_TRUE(eventually([&] { return noticedFileCount(run) == noticedFilesUnknown; }));
    EXPECT_EQ(newFilesText(noticedFileCount(run)), "+? new \xC2\xB7 R");
    EXPECT_TRUE(eventually([&] { return wakes.load() == 2; })) << "the panel is told at once";
    events.send(IN_CLOSE_WRITE, "s.-0003.exr");  // a pre-roll frame belongs to the run
    ASSERT_TRUE(eventually([&] { return wakes.load() == 3; })) << "the file was not noticed";
    EXPECT_EQ(noticedFileCount(run), noticedFilesUnknown);

    forgetNoticedFiles(run);
    EXPECT_EQ(noticedFileCount(run), 0);
    events.send(IN_CLOSE_WRITE, "s.0004.exr");
    EXPECT_EQ(countOnceItReaches(run, 1), 1);
    stopWatchingRun(run);
    setNewFilesWakeHook(run, nullptr);
}

// A watch refused, or failing later, was silent: the user waited for a note that could not
// come. One line says so; the notes taken stay, and nothing more is noticed.
TEST(RunWatch, ARefusedOrFailedWatchIsToldInOneLine) {
    TempDir dir;
    RunWatch run;
    testing::internal::CaptureStderr();
    watchRunForNewFiles(run, dir.file("gone/s.0001.exr"));
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, "[Watch] " + dir.file("gone") +
                           ": files written there cannot be noticed (No such file or directory); "
                           "R reads the folder again all the same\n");
    EXPECT_EQ(noticedFileCount(run), 0);

    EventPipe events;
    testing::internal::CaptureStderr();
    watchRunThroughEventSource(run, dir.file("s.0001.exr"), events.readEnd);
    events.send(IN_CLOSE_WRITE, "s.0002.exr");
    EXPECT_EQ(countOnceItReaches(run, 1), 1);
    events.closeWriteEnd();
    const bool stopped = eventually([&] { return !run.watch->watching(); });
    stopWatchingRun(run);  // its thread joined: it has told all it ever will
    const std::string failed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
    EXPECT_EQ(failed.rfind("[Watch] " + dir.path + ": files written there are no longer noticed (",
                           0),
              0u)
        << failed;
    EXPECT_EQ(noticedFileCount(run), 1) << "what was noticed stays";
}
