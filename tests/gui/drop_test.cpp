// Files dropped on the running viewer as a file manager drops them (XDND, text/uri-list): the
// Open dialog comes up for the first file over the sequence still playing, in the dialog's
// window centred on the screen, and Enter plays the dropped sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"
#include "tests/support/xdnd_source.h"

namespace {

const std::string dash = "\xE2\x80\x94";  // the em dash of the titles

// prefix0001.png ... in `folder`: `count` small frames; the path of the first.
std::string writeSequence(const std::string& folder, const std::string& prefix, int count) {
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    std::string first;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i + 1);
        std::string path = folder + "/" + prefix + number + ".png";
        EXPECT_TRUE(writePng(path, solidImage(320, 200, 200, static_cast<uint8_t>(20 * i), 40)));
        if (i == 0) first = path;
    }
    return first;
}

class Drop : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        // A first sequence open and playing, as the user had it before the drop.
        std::string first = writeSequence(dir.path, "a_", 4);
        viewer.emplace(startViewer({first}));
        window = waitForWindow(*viewer, "^Open");
        ASSERT_TRUE(window) << describe(*viewer);
        waitForTitle(*window, "a_0001");
        pressKeys(*window, "Return");
        std::string playing = "Kinetto " + dash + " a_####.png / 4f";
        ASSERT_EQ(waitForTitle(*window, regexQuote(playing)), playing);
    }
    void TearDown() override {
        if (!window) return;
        requestClose(*window);
        EXPECT_EQ(waitForExit(*viewer), 0) << describe(*viewer);
    }

    // Drops the files and expects the Open dialog for `shownName` in its own window.
    void expectDialogAfterDropping(const std::vector<std::string>& paths,
                                   const std::string& shownName) {
        std::vector<std::string> uris;
        for (const std::string& p : paths) uris.push_back(fileUri(p));
        ASSERT_TRUE(dropUris(*window, uris, 100, 100)) << "the viewer did not take the drop";
        std::string title = "Open " + dash + " " + shownName;
        EXPECT_EQ(waitForTitle(*window, "^" + regexQuote(title) + "$"), title);
        expectCentredWindow(*window, 320, 322);
    }

    TempDir dir;
    std::optional<Process> viewer;
    std::optional<WindowId> window;
};

}  // namespace

TEST_F(Drop, OneFileOpensTheDialogForItAndEnterPlaysItsSequence) {
    std::string dropped = writeSequence(dir.file("b"), "b_", 3);
    expectDialogAfterDropping({dropped}, "b_0001.png");
    EXPECT_TRUE(isRunning(*viewer));

    pressKeys(*window, "Return");
    std::string playing = "Kinetto " + dash + " b_####.png / 3f";
    EXPECT_EQ(waitForTitle(*window, regexQuote(playing)), playing);
    Geometry g = waitForSize(*window, 600, 312);  // frame 0's size, 200 + the 112-unit panel
    EXPECT_EQ(g.height, 312);
}

TEST_F(Drop, OfThreeFilesTheFirstIsOpened) {
    std::string c = writeSequence(dir.file("c"), "c_", 2);
    std::string b = writeSequence(dir.file("b"), "b_", 2);
    expectDialogAfterDropping({c, b, dir.file("a_0002.png")}, "c_0001.png");
    pressKeys(*window, "Return");
    std::string playing = "Kinetto " + dash + " c_####.png / 2f";
    EXPECT_EQ(waitForTitle(*window, regexQuote(playing)), playing);
}

TEST_F(Drop, EscapedSpacesAndNonAsciiNamesArriveAsTheRightPath) {
    // "été" in UTF-8, in a folder with a space: both travel percent-escaped in the URI.
    const std::string name = "\xC3\xA9t\xC3\xA9 take_";
    std::string dropped = writeSequence(dir.file("my shots"), name, 2);
    expectDialogAfterDropping({dropped}, name + "0001.png");
    pressKeys(*window, "Return");
    std::string playing = "Kinetto " + dash + " " + name + "####.png / 2f";
    EXPECT_EQ(waitForTitle(*window, regexQuote(playing)), playing);
}
