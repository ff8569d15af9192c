// The platform layer's answers the rest of the viewer builds on.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/wake_signal.h"
#include "tests/support/process_memory.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_dir.h"

TEST(CommandLine, ArgumentsAreThoseAfterTheProgramOneStringEach) {
    char program[] = "kinetto", a[] = "/my", b[] = "shots/a\"b\" 0001.png", c[] = "";
    char* none[] = {program, nullptr};
    char* split[] = {program, a, b, nullptr};
    char* empty[] = {program, c, nullptr};
    EXPECT_EQ(commandLineArguments(1, none), std::vector<std::string>{});
    EXPECT_EQ(commandLineArguments(3, split),
              (std::vector<std::string>{"/my", "shots/a\"b\" 0001.png"}));
    EXPECT_EQ(commandLineArguments(2, empty), std::vector<std::string>{""});
}

TEST(Memory, TotalPhysicalMemoryIsReported) { EXPECT_GT(totalPhysicalMemoryBytes(), 64ull << 20); }

namespace {
bool pageIsMapped(const uint8_t* address) {
    const auto pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGE_SIZE));
    auto page =
        reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) / pageBytes * pageBytes);
    unsigned char resident = 0;
    return mincore(page, 1, &resident) == 0;  // ENOMEM: nothing mapped there
}
}  // namespace

// A large block is mapped on a 2 MiB boundary and rounded up to whole 2 MiB spans: every byte
// asked for must be writable, and the release must unmap all of it. An unmapping of the wrong
// length fails without a word and leaves a mapping behind for every frame, until the process
// runs out of mappings and every decode fails.
TEST(Memory, LargeBlocksAreAlignedWritableAndUnmappedWhole) {
    const size_t span = size_t(2) << 20;
    const size_t sizes[] = {span, span + 1, 1920 * 1080 * 4, 3840 * 2160 * 4};
    for (size_t size : sizes) {
        auto* block = static_cast<uint8_t*>(mapLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % span, 0u) << size;
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5) << size;
        const uint8_t* lastSpanEnd = block + (size + span - 1) / span * span - 1;
        releaseLargeBlock(block, size);
        const uint8_t* const probes[] = {block, block + size - 1, lastSpanEnd};
        for (const uint8_t* at : probes)
            EXPECT_FALSE(pageIsMapped(at)) << size << " at " << at - block;
    }
    EXPECT_EQ(mapLargeBlock(0), nullptr);
    EXPECT_EQ(mapLargeBlock(SIZE_MAX), nullptr);
}

// Where the system backs large blocks with 2 MiB pages, a block's last page can hold much more
// than the block: a 1280 x 720 frame's would be 14 % larger in memory than its pixels, and
// the cache holds thousands. What is resident past the end stays within a 32nd of the block.
TEST(Memory, ALargeBlockTakesLittleMemoryPastItsEnd) {
    const size_t pageBytes = static_cast<size_t>(sysconf(_SC_PAGE_SIZE)), span = size_t(2) << 20;
    for (size_t size : {size_t(1280) * 720 * 4, size_t(1920) * 1080 * 4, span + span / 2}) {
        auto* block = static_cast<uint8_t*>(mapLargeBlock(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0xA5, size);
        const size_t end = (size + pageBytes - 1) / pageBytes * pageBytes;
        const size_t pastEnd = (size + span - 1) / span * span - end;
        std::vector<unsigned char> resident(pastEnd / pageBytes);
        ASSERT_EQ(mincore(block + end, pastEnd, resident.data()), 0) << size;
        const size_t residentPastEnd =
            static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                              [](unsigned char r) { return r & 1; })) *
            pageBytes;
        EXPECT_LE(residentPastEnd, size / 32) << size;
        releaseLargeBlock(block, size);
    }
}

// A decode worker's arena keeps its largest decode's scratch at its end, where the process-wide
// release does not reach: 60 MB a worker after a pass of 3840 x 2160 PNGs. The worker gives it
// back itself once idle.
TEST(Memory, AThreadGivesBackTheScratchAtItsArenasEnd) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator has rules of its own";
    setAllocatorRules();
    double scratchFreed = 0, afterRelease = 0;
    std::thread worker([&] {
        constexpr size_t block = size_t(7) << 20;
        void* blocks[3];
        for (void*& b : blocks) std::memset(b = std::malloc(block), 1, block);
        for (void* b : blocks) std::free(b);
        scratchFreed = residentAnonymousMb();
        releaseThisThreadsFreedMemory();
        afterRelease = residentAnonymousMb();
    });
    worker.join();
    EXPECT_GE(scratchFreed - afterRelease, 16.0) << "resident after the frees: " << scratchFreed;
}

TEST(Files, OpensUtf8PathsAndFailsAsNull) {
    TempDir dir;
    std::string path = dir.file("pl\xC3\xA5te 0001.png");  // "plåte 0001.png"
    writeFile(path, "abc");
    std::FILE* f = openFileForReading(path);
    ASSERT_NE(f, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(openFileForReading(dir.file("missing.png")), nullptr);
}

// The Open dialog names a path that is missing apart from one it cannot read, and asks without
// opening anything: a named pipe must be answered at once, not waited on.
TEST(Files, ExistenceAndReadabilityAreAskedWithoutOpening) {
    TempDir dir;
    writeFile(dir.file("plain.png"), "abc");
    std::filesystem::create_directory(dir.file("folder.png"));
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("plain.png"), dir.file("link.png"));
    std::filesystem::create_symlink(dir.file("gone.png"), dir.file("dangling.png"));
    const struct {
        std::string path;
        bool exists, readable;
    } cases[] = {
        {dir.file("plain.png"), true, true},         {dir.file("link.png"), true, true},
        {dir.file("folder.png"), true, false},       {dir.file("pipe.png"), true, false},
        {dir.file("missing.png"), false, false},     {dir.file("dangling.png"), false, false},
        {dir.file("plain.png/x.png"), false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(isReadableRegularFile(c.path), c.readable) << c.path;
    }
    // Permissions do not hold back the superuser, who runs the tests in some containers.
    if (geteuid() != 0) {
        writeFile(dir.file("locked.png"), "abc");
        ASSERT_EQ(chmod(dir.file("locked.png").c_str(), 0), 0);
        EXPECT_TRUE(pathExists(dir.file("locked.png")));
        EXPECT_FALSE(isReadableRegularFile(dir.file("locked.png")));
    }
}

// The main loop sleeps on the display's connection and must wake for a decode worker's frame
// without the worker touching that connection. Every wait below is bounded by the test's own
// patience, so a lost wake-up fails it as `neither` instead of hanging.
TEST(WakeSignal, ARaiseEndsTheNextWaitOnceFromAnyThreadAndInputStillCounts) {
    constexpr double patience = 30, glance = 0.01;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int input = pipeFds[0];

    EXPECT_EQ(waitForInputOrWakeUp(input, glance), WaitEnd::neither) << "nothing raised";
    raiseWakeUp();
    raiseWakeUp();
    EXPECT_EQ(waitForInputOrWakeUp(input, patience), WaitEnd::wakeUp) << "raised before the wait";
    EXPECT_EQ(waitForInputOrWakeUp(input, glance), WaitEnd::neither) << "two raises, one wake-up";

    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        raiseWakeUp();
    });
    EXPECT_EQ(waitForInputOrWakeUp(input, patience), WaitEnd::wakeUp) << "raised while asleep";
    worker.join();

    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    EXPECT_EQ(waitForInputOrWakeUp(input, std::numeric_limits<double>::infinity()), WaitEnd::input);
    raiseWakeUp();
    EXPECT_EQ(waitForInputOrWakeUp(input, patience), WaitEnd::input) << "input wins";
    EXPECT_EQ(waitForInputOrWakeUp(-1, glance), WaitEnd::neither) << "the raise was taken with it";
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(Environment, ADefaultLeavesTheUsersOwnValue) {
    unsetenv("KINETTO_TEST_DEFAULT");
    setEnvironmentDefault("KINETTO_TEST_DEFAULT", "ours");
    EXPECT_EQ(environmentValue("KINETTO_TEST_DEFAULT"), "ours");
    setenv("KINETTO_TEST_DEFAULT", "the user's", 1);
    setEnvironmentDefault("KINETTO_TEST_DEFAULT", "ours");
    EXPECT_EQ(environmentValue("KINETTO_TEST_DEFAULT"), "the user's");
    unsetenv("KINETTO_TEST_DEFAULT");
}

// Without a session bus GTK's settings store failed to save what the file chooser changed and
// said so on standard error, dozens of lines a showing: its settings are kept in memory then,
// and only then; a backend the user named stands.
TEST(Environment, GtkSettingsStayInMemoryOnlyWithoutASessionBus) {
    struct Case {
        const char* backend;
        const char* busAddress;
        bool userBus;
        bool inMemory;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, true},
        {nullptr, "", false, true},
        {nullptr, "unix:path=/run/user/1000/bus", false, false},
        {nullptr, nullptr, true, false},
        {"dconf", nullptr, false, false},
        {"", nullptr, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepSettingsInMemory(c.backend, c.busAddress, c.userBus), c.inMemory)
            << (c.backend ? c.backend : "(unset)") << " / "
            << (c.busAddress ? c.busAddress : "(unset)") << " / " << c.userBus;
}
