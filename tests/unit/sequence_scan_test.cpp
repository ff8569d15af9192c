// Which files of a directory belong to the chosen file's sequence, and in what order. The scan
// reads only the listing, so the files here are empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void touch(const TempDir& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) writeFile(dir.file(name), "");
}

std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
    return names;
}

std::string padded(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", number);
    return text;
}

}  // namespace

TEST(SequenceScan, PicksTheNumberedSiblingsOutOfAMixedDirectory) {
    TempDir dir;
    std::vector<std::string> expected;
    for (int i = 100; i >= 1; --i) touch(dir, {"shot_" + padded(i) + ".png"});
    for (int i = 1; i <= 100; ++i) expected.push_back(dir.file("shot_" + padded(i) + ".png"));
    touch(dir, {"shot_0001.jpg", "shot_v2.png", "shot_.png", "shot_0001a.png", "other_0001.png"});
    fs::create_directory(dir.file("shot_0101.png"));

    EXPECT_EQ(scanSequence(dir.file("shot_0001.png")), expected);
    // Any member finds the same list, and so does a chosen file that is no longer there.
    EXPECT_EQ(scanSequence(dir.file("shot_0042.png")), expected);
    EXPECT_EQ(scanSequence(dir.file("shot_0500.png")), expected);
}

TEST(SequenceScan, NamingRules) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string chosen;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"byte order, not numeric",
         {"f_1.png", "f_2.png", "f_10.png"},
         "f_1.png",
         {"f_1.png", "f_10.png", "f_2.png"}},
        {"any padding, two paddings of one number are two frames",
         {"shot_0001.png", "shot_7.png", "shot_07.png", "shot_1000.png"},
         "shot_0001.png",
         {"shot_0001.png", "shot_07.png", "shot_1000.png", "shot_7.png"}},
        {"all-digit stem: empty prefix",
         {"0001.exr", "12.EXR", "a1.exr", "0002.png"},
         "0001.exr",
         {"0001.exr", "12.EXR"}},
        {"no trailing digits: the stem itself, extension in any case",
         {"photo.jpg", "photo.JPG", "photo1.jpg", "photo.jpeg", "Photo.jpg", "photo"},
         "photo.jpg",
         {"photo.JPG", "photo.jpg"}},
        {"no extension matches only names without one",
         {"render_0010", "render_0011", "render_0011.png"},
         "render_0010",
         {"render_0010", "render_0011"}},
        {"multi-dot name: extension from the last dot",
         {"a.b.0001.tif", "a.b.0002.tif", "a.b0003.tif", "a.c.0001.tif", "a.b.0001.tif.tif"},
         "a.b.0001.tif",
         {"a.b.0001.tif", "a.b.0002.tif"}},
        {"letter case of stem matters, of extension not",
         {"clip_001.PNG", "clip_001.png", "Clip_001.png"},
         "clip_001.png",
         {"clip_001.PNG", "clip_001.png"}},
        {"chosen extension in upper case",
         {"c_1.png", "c_2.Png"},
         "c_1.PNG",
         {"c_1.png", "c_2.Png"}},
        {"only ASCII digits are frame digits",
         {"n_1.png", "n_\xD9\xA3.png", "n_1\xC2\xB2.png"},  // Arabic-Indic three, superscript two
         "n_1.png",
         {"n_1.png"}},
        {"a prefix ending in digits elsewhere still needs its digits",
         {"v2_0001.png", "v2_0002.png", "v3_0001.png", "v_0001.png"},
         "v2_0001.png",
         {"v2_0001.png", "v2_0002.png"}},
        {"dot files count",
         {".k_1.png", ".k_2.png", "k_1.png"},
         ".k_1.png",
         {".k_1.png", ".k_2.png"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        touch(dir, c.files);
        EXPECT_EQ(fileNames(scanSequence(dir.file(c.chosen))), c.expected) << c.what;
    }
}

TEST(SequenceScan, ElementsAreTheDirectoryJoinedWithTheName) {
    TempDir dir;
    touch(dir, {"b_1.png"});
    EXPECT_EQ(scanSequence(dir.path + "/b_1.png"), std::vector<std::string>{dir.path + "/b_1.png"});
    fs::create_directory(dir.file("sub"));
    touch(dir, {"sub/b_1.png"});
    std::string relative = dir.path + "/sub/../b_1.png";
    EXPECT_EQ(scanSequence(relative), std::vector<std::string>{dir.path + "/sub/../b_1.png"});
}

TEST(SequenceScan, LinksAreFollowedToRegularFilesOnly) {
    TempDir dir, elsewhere;
    touch(dir, {"s_0001.png"});
    touch(elsewhere, {"target.bin"});
    fs::create_symlink(elsewhere.file("target.bin"), dir.file("s_0002.png"));
    fs::create_symlink(elsewhere.file("missing.bin"), dir.file("s_0003.png"));  // dangling
    fs::create_symlink(elsewhere.path, dir.file("s_0004.png"));                 // a directory
    fs::create_symlink(dir.file("s_0006.png"), dir.file("s_0006.png"));         // a link to itself

    EXPECT_EQ(fileNames(scanSequence(dir.file("s_0001.png"))),
              (std::vector<std::string>{"s_0001.png", "s_0002.png"}));
}

TEST(SequenceScan, AnUnlistableDirectoryGivesAnEmptyList) {
    TempDir dir;
    touch(dir, {"clip_001.png", "plain"});
    EXPECT_TRUE(scanSequence(dir.file("missing/clip_001.png")).empty());
    EXPECT_TRUE(scanSequence(dir.file("plain/clip_001.png")).empty());  // parent is a file
    EXPECT_TRUE(scanSequence("").empty());
}

// `kinetto f_0001.png` in the sequence's own folder found nothing (a bare name was taken to have
// no folder to list), so the dialog offered one frame and no size, and Accept did nothing.
TEST(SequenceScan, ABareFileNameListsTheCurrentFolder) {
    TempDir dir;
    touch(dir, {"f_0002.png", "f_0001.png", "f_0003.png", "g_0001.png"});
    std::string before = fs::current_path();
    fs::current_path(dir.path);
    std::vector<std::string> bare = scanSequence("f_0001.png");
    std::vector<std::string> dotted = scanSequence("./f_0002.png");
    fs::current_path(before);
    EXPECT_EQ(bare, (std::vector<std::string>{"f_0001.png", "f_0002.png", "f_0003.png"}));
    EXPECT_EQ(dotted, (std::vector<std::string>{"./f_0001.png", "./f_0002.png", "./f_0003.png"}));
}

TEST(FrameDigits, TrailingAsciiDigitsOfTheStem) {
    struct Case {
        std::string path, digits;
    };
    const Case cases[] = {
        {"/x/shot_0042.png", "0042"}, {"/x/photo.png", ""},       {"/x/2024.png", "2024"},
        {"/x/a.b.0001.tif", "0001"},  {"/x7/take.png", ""},       {"/x/v2.0001", "2"},
        {"render_0010", "0010"},      {"/x/n_1\xC2\xB2.png", ""}, {"/x/", ""},
        {"/x/shot_12.png.gz", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(frameDigits(c.path), c.digits) << c.path;
}
