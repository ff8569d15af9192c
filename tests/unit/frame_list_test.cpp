// From the dialog's choices to the frame list: the In-Out cut of a fresh scan, the step, and
// the load settings that go with the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <sstream>

#include "app/activation.h"
#include "app/viewer_state.h"
#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"
#include "ui/open_dialog.h"

namespace {

// Numbers start at 1001 so that the names have equal length and sort as text in numeric order.
// Position n is the name 1000 + n, and no file is created for it.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) paths.push_back("/d/f_" + std::to_string(1000 + i) + ".png");
    return paths;
}

// 1-based positions of `range` inside `list`.
std::vector<int> positions(const std::vector<std::string>& list,
                           const std::vector<std::string>& range) {
    // A path that is not in the list gets the position one past the end, 11 for a list of 10, so a
    // wrong path shows up as a mismatch in the comparison.
    std::vector<int> result;
    for (const std::string& p : range)
        result.push_back(static_cast<int>(std::find(list.begin(), list.end(), p) - list.begin()) +
                         1);
    return result;
}

// The numbers a test expects, with `last` included only when a step lands on it: from(1, 99, 2)
// ends at 99, and from(1, 100, 2) would too. The step must be above zero or the loop does not end.
std::vector<int> from(int first, int last, int step = 1) {
    std::vector<int> result;
    for (int i = first; i <= last; i += step) result.push_back(i);
    return result;
}

class OpenTest : public ::testing::Test {
protected:
    // The open functions write to the global viewer. It is reset on both sides of a test, so
    // neither a list left by an earlier test nor this one's can leak into the next.
    void SetUp() override { gViewer = ViewerState{}; }
    void TearDown() override { gViewer = ViewerState{}; }

    // `count` numbered files on disk; the scan reads names only, so they may be empty.
    std::string makeSequence(int count) {
        for (int i = 1; i <= count; ++i)
            writeFile(dir.file("f_" + std::to_string(1000 + i) + ".png"), "");
        return dir.file("f_1001.png");
    }
    // Only builds the paths and does not look at the disk, so it can also name files that a test
    // has removed.
    std::vector<std::string> onDisk(std::vector<int> numbers) {
        std::vector<std::string> paths;
        for (int n : numbers) paths.push_back(dir.file("f_" + std::to_string(1000 + n) + ".png"));
        return paths;
    }

    // GoogleTest makes a new fixture object for each test, so each starts with a folder of its
    // own.
    TempDir dir;
};

}  // namespace

TEST(SteppedFrameRange, CutsTheRangeAndKeepsEveryStepth) {
    struct Case {
        const char* what;
        int listLength, in, out, step;
        std::vector<int> expected;
    };
    // Out is limited to the list before In is limited to Out: In 90 and Out 100 on 80 files become
    // 80 and 80, which leaves the 80th. An Out of 0 or below stands for the end instead, so In 3
    // and Out 0 on 10 files give 3 to 10. The int limits are here because 1 + INT_MAX, the next
    // position after the first, does not fit in an int.
    const Case cases[] = {
        {"everything", 100, 1, 100, 1, from(1, 100)},
        {"In 10 Out 20 Step 3 leaves 20 out", 100, 10, 20, 3, {10, 13, 16, 19}},
        {"the last one when the span is a multiple of the step", 100, 10, 19, 3, {10, 13, 16, 19}},
        {"In equal to Out", 100, 5, 5, 1, {5}},
        {"Step 2 over everything", 100, 1, 100, 2, from(1, 99, 2)},
        {"Out 100, only 80 left: ends at the 80th", 80, 1, 100, 1, from(1, 80)},
        {"In 90 Out 100, only 80 left: the 80th alone", 80, 90, 100, 1, {80}},
        {"Out 0 or below means the end", 10, 3, 0, 1, from(3, 10)},
        {"Out below zero", 10, 3, -5, 4, {3, 7}},
        {"In below one means the start", 10, -7, 3, 1, {1, 2, 3}},
        {"In after Out is pulled back to Out", 10, 8, 4, 1, {4}},
        {"step beyond the range keeps the first", 10, 2, 9, 50, {2}},
        {"step 0 or less is step 1", 5, 1, 5, 0, from(1, 5)},
        {"no overflow at the int limits", 10, 1, INT_MAX, INT_MAX, {1}},
        {"no overflow at the int limits with a small step", 10, INT_MIN, INT_MAX, 3, {1, 4, 7, 10}},
        {"a single file", 1, 1, 1, 3, {1}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = numbered(c.listLength);
        EXPECT_EQ(positions(list, steppedFrameRange(list, c.in, c.out, c.step)), c.expected)
            << c.what;
    }
    EXPECT_TRUE(steppedFrameRange({}, 1, 1, 1).empty());
}

TEST(SteppedFrameRange, HoldsAsManyFramesAsTheDialogCounts) {
    // The dialog's "Total" is what the user is promised; the list must keep that promise for
    // every In, Out and step the dialog can offer.
    std::vector<std::string> list = numbered(12);
    // openTotalFrames is not told the list's length, so the two can be compared only where In and
    // Out lie inside the list and in order. In 2 to Out 9 with a step of 3, for example, holds 2,
    // 5 and 8, and both sides would have to say 3.
    for (int step : stepChoices)
        for (int in = 1; in <= 12; ++in)
            for (int out = in; out <= 12; ++out)
                ASSERT_EQ(steppedFrameRange(list, in, out, step).size(),
                          static_cast<size_t>(openTotalFrames(in, out, step)))
                    << in << ".." << out << " step " << step;
}

TEST(SingleFile, SupportedExtensionsInAnyLetterCase) {
    struct Case {
        std::string path;
        bool supported;
    };
    // Only the last extension of the file name counts: `.png.gz` is refused, a dot in a folder's
    // name does not help, and a name that is nothing but `.png` has no extension.
    const Case cases[] = {
        {"/a/A.PNG", true},     {"/a/b.jpg", true},        {"/a/b.JPEG", true},
        {"/a/b.Bmp", true},     {"/a/b.tga", true},        {"/a/b.hdr", true},
        {"/a/b.exr", true},     {"/a/b.tif", true},        {"/a/b.TIFF", true},
        {"/a/clip.gif", false}, {"/a/noextension", false}, {"/a/.png", false},
        {"/a/b.png.gz", false}, {"/a/b.pn", false},        {"/a/b.pngx", false},
        {"/a.png/b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSupportedSingleFile(c.path), c.supported) << c.path;
}

TEST(SingleFile, TheFileDialogOffersEveryExtensionThatOpensAndNoOther) {
    std::vector<std::string> offered;
    std::stringstream list(supportedExtensionList());
    // The list is split at commas alone, so a space after a comma would stay in the extension and
    // be tested with it.
    for (std::string extension; std::getline(list, extension, ',');) offered.push_back(extension);
    EXPECT_EQ(offered.size(), supportedExtensions.size()) << supportedExtensionList();
    for (const std::string& extension : offered)
        EXPECT_TRUE(isSupportedSingleFile("/a/b." + extension)) << extension;
}

TEST_F(OpenTest, TurnedDownOpensChangeNothing) {
    // The old clip gets values that the refused requests below do not carry, step 3 against 1 and
    // 2 and size factor 2 against 1 and 4, so a setting written before the refusal would show.
    shownClip().frameStep = 3;
    shownClip().sizeFactor = 2;
    shownClip().framePaths = {"/old/o_1.png"};
    shownClip().frameCount = 1;
    gViewer.openDialogActive = true;

    // Each says why, for the dialog's warning line.
    EXPECT_EQ(openSequence({true, 4, 2, 1, 10, dir.file("missing/f_0001.png")}),
              PathProblem::folderUnreadable);  // cannot be listed
    EXPECT_EQ(openSequence({true, 4, 2, 1, 10, dir.file("f_0001.png")}),
              PathProblem::folderUnreadable);  // lists nothing
    writeFile(dir.file("clip.gif"), "GIF89a");
    EXPECT_EQ(openSingle({false, 1, 1, 1, 1, dir.file("clip.gif")}), PathProblem::notAnImageType);
    writeFile(dir.file("noextension"), "");
    EXPECT_EQ(openSingle({false, 1, 1, 1, 1, dir.file("noextension")}),
              PathProblem::notAnImageType);
    // The name passes the extension check, so the refusal has to come from looking at what is on
    // disk.
    std::filesystem::create_directory(dir.file("folder.png"));
    EXPECT_EQ(openSingle({false, 1, 1, 1, 1, dir.file("folder.png")}), PathProblem::notReadable);

    EXPECT_EQ(shownClip().frameStep, 3);
    EXPECT_EQ(shownClip().sizeFactor, 2);
    EXPECT_EQ(shownClip().framePaths, std::vector<std::string>{"/old/o_1.png"});
    EXPECT_EQ(shownClip().frameCount, 1);
    EXPECT_TRUE(gViewer.openDialogActive);
}

TEST_F(OpenTest, SequenceActivatesTheSteppedRangeOfAFreshScan) {
    std::string chosen = makeSequence(100);
    // The values are the sequence flag, size factor, step, In, Out and path. From 10 in steps of 3
    // the list reaches 19; the next, 22, is past Out.
    openSequence({true, 2, 3, 10, 20, chosen});
    EXPECT_EQ(shownClip().framePaths, onDisk({10, 13, 16, 19}));
    EXPECT_EQ(shownClip().frameCount, 4);
    EXPECT_EQ(shownClip().frameStep, 3);
    EXPECT_EQ(shownClip().sizeFactor, 2);
    EXPECT_FALSE(gViewer.openDialogActive);
}

TEST_F(OpenTest, SequenceUsesTheDirectoryAsItIsAtAccept) {
    std::string chosen = makeSequence(100);
    // The files go after the path was chosen, as when a folder changes while the dialog is open.
    // In and Out still speak of 100 files, and the scan made on opening finds 80.
    for (int i = 81; i <= 100; ++i)
        std::filesystem::remove(dir.file("f_" + std::to_string(1000 + i) + ".png"));

    openSequence({true, 1, 1, 90, 100, chosen});
    EXPECT_EQ(shownClip().framePaths, onDisk({80}));
    openSequence({true, 4, 1, 1, 100, chosen});
    EXPECT_EQ(shownClip().framePaths.size(), 80u);
    EXPECT_EQ(shownClip().framePaths.back(), onDisk({80}).front());
    EXPECT_EQ(shownClip().sizeFactor, 4);
}

TEST_F(OpenTest, SingleActivatesThePathAloneAndIgnoresStepAndRange) {
    std::string chosen = dir.file("A.PNG");
    writeFile(chosen, "");
    // A neighbour that must not be drawn in: a single file is opened without collecting others
    // from its folder.
    writeFile(dir.file("A2.PNG"), "");
    openSingle({false, 4, 3, 5, 9, chosen});
    EXPECT_EQ(shownClip().framePaths, std::vector<std::string>{chosen});
    EXPECT_EQ(shownClip().frameCount, 1);
    // The step of 3 in the request is dropped and not stored, while the size factor of 4 still
    // applies.
    EXPECT_EQ(shownClip().frameStep, 1);
    EXPECT_EQ(shownClip().sizeFactor, 4);
    EXPECT_FALSE(gViewer.openDialogActive);
}

// `kinetto FOLDER` opens the folder's first sequence by name, at its first number; the Open
// dialog's Browse starts in the pending path's folder, also for a path that is not there.
TEST(FolderPaths, FirstImageOfAFolderAndWhereBrowseStarts) {
    TempDir dir;
    // As text a_10 sorts before a_9, so the expected a_9 shows that numbers are compared as
    // numbers. The a files come before b_1, and the text file and the gif do not count as images.
    for (const char* name : {"b_1.png", "a_10.png", "a_9.png", "notes.txt", "c_1.gif"})
        writeFile(dir.file(name), "x");
    std::filesystem::create_directory(dir.file("a_0.png"));  // a folder, not a frame
    EXPECT_EQ(firstImageInFolder(dir.path), dir.file("a_9.png"));
    TempDir empty;
    writeFile(empty.file("readme.txt"), "x");
    EXPECT_EQ(firstImageInFolder(empty.path), "");
    EXPECT_EQ(firstImageInFolder(dir.file("missing")), "");

    EXPECT_EQ(browseFolderFor(dir.path), dir.path);
    EXPECT_EQ(browseFolderFor(dir.file("b_1.png")), dir.path);
    EXPECT_EQ(browseFolderFor(dir.file("gone_0001.exr")), dir.path);  // not there: its folder
    // The search goes up one level only. The file's own folder is missing, and the existing folder
    // above it is not offered in its place.
    EXPECT_EQ(browseFolderFor(dir.file("missing/gone_0001.exr")), "");
    EXPECT_EQ(browseFolderFor(""), "");
}
