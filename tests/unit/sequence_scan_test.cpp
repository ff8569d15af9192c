// Which files of a directory belong to the chosen file's sequence, and in what order. The scan
// reads only the listing, so the files here are empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Names are taken relative to the temp folder, so "sub/b_1.png" lands in a subfolder, which the
// calling test creates first.
void touch(const TempDir& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) writeFile(dir.file(name), "");
}

// Cuts each path down to its last component and keeps the order, so a table can state its expected
// names without knowing the temp folder and a wrong order still fails the comparison.
std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
    return names;
}

// Pads to at least four digits, so 7 becomes "0007" and 100 becomes "0100".
std::string padded(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", number);
    return text;
}

}  // namespace

TEST(SequenceScan, PicksTheNumberedSiblingsOutOfAMixedDirectory) {
    TempDir dir;
    std::vector<std::string> expected;
    // The files are made from 100 down to 1, so a scan that returned them in the order they were
    // created would not match the ascending list built below.
    for (int i = 100; i >= 1; --i) touch(dir, {"shot_" + padded(i) + ".png"});
    for (int i = 1; i <= 100; ++i) expected.push_back(dir.file("shot_" + padded(i) + ".png"));
    // Each of these differs from the run in one respect: the extension, a letter before the digit,
    // no digits at all, a letter after the digits, or another prefix. The folder made next has a
    // fitting name and the next free number, but is not a regular file.
    touch(dir, {"shot_0001.jpg", "shot_v2.png", "shot_.png", "shot_0001a.png", "other_0001.png"});
    fs::create_directory(dir.file("shot_0101.png"));

    EXPECT_EQ(scanSequence(dir.file("shot_0001.png")), expected);
    // Any member finds the same list, and so does a chosen file that is no longer there.
    EXPECT_EQ(scanSequence(dir.file("shot_0042.png")), expected);
    // Frame 500 was never created. The chosen path supplies the folder and the naming pattern, and
    // its own name is not added to the result.
    EXPECT_EQ(scanSequence(dir.file("shot_0500.png")), expected);
}

TEST(SequenceScan, NamingRules) {
    // The chosen name need not be among the files: one row picks "c_1.PNG" where the folder holds
    // "c_1.png". Expected is compared element by element, so it fixes the order as well as the
    // members.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string chosen;
        std::vector<std::string> expected;
    };
    // Equal numbers fall back to byte order, which puts "shot_07" before "shot_7" because '0'
    // sorts before '7', and "photo.JPG" before "photo.jpg" because capitals sort first. In "s.--3"
    // the dash next to the digit follows another dash, so it is no sign and the prefix is "s.--",
    // a different run. The rows holding two names that differ only in letter case need a
    // case-sensitive file system.
    const Case cases[] = {
        {"numbers' order, not bytes",
         {"f_1.png", "f_2.png", "f_10.png"},
         "f_1.png",
         {"f_1.png", "f_2.png", "f_10.png"}},
        {"any padding, two paddings of one number are two frames",
         {"shot_0001.png", "shot_7.png", "shot_07.png", "shot_1000.png"},
         "shot_0001.png",
         {"shot_0001.png", "shot_07.png", "shot_7.png", "shot_1000.png"}},
        {"a sign after '.' or '_' belongs to the number, not the prefix",
         {"s.-0005.exr", "s.0005.exr", "s.-0001.exr", "s-0002.exr", "s.--3.exr", "t_-2.exr"},
         "s.-0001.exr",
         {"s.-0005.exr", "s.-0001.exr", "s.0005.exr"}},
        {"a chosen positive frame finds the pre-roll",
         {"s_-2.exr", "s_0.exr", "s_2.exr", "s-2.exr"},
         "s_2.exr",
         {"s_-2.exr", "s_0.exr", "s_2.exr"}},
        {"a dash after anything else is part of the prefix",
         {"take-1.png", "take-2.png", "take1.png", "take.-1.png"},
         "take-2.png",
         {"take-1.png", "take-2.png"}},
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
        // A new folder for each row keeps the files of one row from turning up as siblings in the
        // next.
        TempDir dir;
        touch(dir, c.files);
        EXPECT_EQ(fileNames(scanSequence(dir.file(c.chosen))), c.expected) << c.what;
    }
}

// An unpadded render (s.990 ... s.1009) played 1000-1009 before 990-999, and a pre-roll
// (s.-0005 ... s.0005) came out in two pieces, -1 before -5: the names were ordered as bytes.
TEST(FrameOrder, ByTheNumbersWhenEveryFileHasOneElseByBytes) {
    // Builds the names from first to last inclusive, already in the order the sort must restore.
    // The format has to take exactly one int: "%04d" gives fixed-width names and "%d" gives names
    // whose width grows from 999 to 1000.
    auto numbered = [](const std::string& prefix, int first, int last, const char* format) {
        std::vector<std::string> names;
        char number[32];
        for (int n = first; n <= last; ++n) {
            std::snprintf(number, sizeof number, format, n);
            names.push_back(prefix + number + ".png");
        }
        return names;
    };
    struct Case {
        const char* what;
        std::vector<std::string> ordered;  // shuffled, then sorted
    };
    // Each list is written in its sorted order. One number too large for 64 bits switches the
    // whole list to byte order, which is why f_10 stands before f_2 in that row. Where numbers are
    // equal the bytes decide: "-0000" precedes "0000" because '-' sorts before '0'.
    const Case cases[] = {
        {"padded", numbered("/r/s.", 1, 12, "%04d")},
        {"unpadded roll-over", numbered("/r/s.", 990, 1009, "%d")},
        {"mixed padding", {"/r/f_8.png", "/r/f_09.png", "/r/f_010.png", "/r/f_11.png", "/r/f_0100.png"}},
        {"negative numbers",
         {"/r/s.-0010.png", "/r/s.-0005.png", "/r/s.-0001.png", "/r/s.0000.png", "/r/s.0001.png",
          "/r/s.0010.png"}},
        {"unpadded negative numbers", {"/r/s_-10.png", "/r/s_-9.png", "/r/s_-1.png", "/r/s_1.png", "/r/s_9.png"}},
        {"the same number twice: bytes between them",
         {"/r/f_-02.png", "/r/f_001.png", "/r/f_01.png", "/r/f_1.png", "/r/f_2.png"}},
        {"minus zero is zero: bytes between them", {"/r/s.-0001.png", "/r/s.-0000.png", "/r/s.0000.png", "/r/s.0001.png"}},
        {"a number past 64 bits: bytes for all",
         {"/r/f_1.png", "/r/f_10.png", "/r/f_2.png", "/r/f_99999999999999999999.png"}},
        {"no numbers: bytes", {"/r/photo.JPG", "/r/photo.jpg"}},
        {"largest numbers", {"/r/f_-18446744073709551615.png", "/r/f_18446744073709551614.png",
                             "/r/f_18446744073709551615.png"}},
    };
    for (const Case& c : cases) {
        // The sort works in place, so it gets a copy and the row's own list stays intact for the
        // comparison.
        std::vector<std::string> paths = c.ordered;
        // A fixed shuffle rather than a random one, so a failure repeats. Four names 1 2 3 4 are
        // reversed to 4 3 2 1 and then rotated by two to 2 1 4 3.
        std::reverse(paths.begin(), paths.end());
        std::rotate(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(paths.size() / 2),
                    paths.end());
        sortIntoFrameOrder(paths);
        EXPECT_EQ(paths, c.ordered) << c.what;
    }
}

TEST(SequenceScan, TheScanGivesTheFramesInOrder) {
    TempDir dir;
    std::vector<std::string> expected;
    for (int n = -5; n <= 5; ++n) {
        char name[32];
        // The minus is written apart from the digits because the width in "%04d" counts the sign:
        // -5 would come out as "-005" instead of "-0005".
        std::snprintf(name, sizeof name, n < 0 ? "s.-%04d.exr" : "s.%04d.exr", n < 0 ? -n : n);
        touch(dir, {name});
        expected.push_back(dir.file(name));
    }
    EXPECT_EQ(scanSequence(dir.file("s.-0003.exr")), expected);
    EXPECT_EQ(scanSequence(dir.file("s.0003.exr")), expected);
    // Index 7 is frame 2, as the list starts at -5. A positive frame must therefore accept the
    // negative names too, which it can do only if the sign is left out of the prefix.
    for (const std::string& path : expected)
        EXPECT_TRUE(fileNameBelongsToRun(expected[7], fs::path(path).filename().string())) << path;
}

TEST(SequenceScan, ElementsAreTheDirectoryJoinedWithTheName) {
    TempDir dir;
    touch(dir, {"b_1.png"});
    EXPECT_EQ(scanSequence(dir.path + "/b_1.png"), std::vector<std::string>{dir.path + "/b_1.png"});
    // The folder has to exist for "sub/.." to resolve. The file put in it has the same name as the
    // one outside, so a scan that listed "sub" or descended into it would return a different list.
    fs::create_directory(dir.file("sub"));
    touch(dir, {"sub/b_1.png"});
    std::string relative = dir.path + "/sub/../b_1.png";
    // The folder part comes back as it was given, with "sub/.." not collapsed.
    EXPECT_EQ(scanSequence(relative), std::vector<std::string>{dir.path + "/sub/../b_1.png"});
}

TEST(SequenceScan, LinksAreFollowedToRegularFilesOnly) {
    // The link's target lies in another folder under a name that does not fit the run, so the link
    // can be matched only by its own name.
    TempDir dir, elsewhere;
    touch(dir, {"s_0001.png"});
    touch(elsewhere, {"target.bin"});
    fs::create_symlink(elsewhere.file("target.bin"), dir.file("s_0002.png"));
    fs::create_symlink(elsewhere.file("missing.bin"), dir.file("s_0003.png"));  // dangling
    fs::create_symlink(elsewhere.path, dir.file("s_0004.png"));                 // a directory
    // Following this link fails with an error instead of reaching a file. The scan must skip such
    // an entry and still return the others.
    fs::create_symlink(dir.file("s_0006.png"), dir.file("s_0006.png"));         // a link to itself

    EXPECT_EQ(fileNames(scanSequence(dir.file("s_0001.png"))),
              (std::vector<std::string>{"s_0001.png", "s_0002.png"}));
}

TEST(SequenceScan, AnUnlistableDirectoryGivesAnEmptyList) {
    TempDir dir;
    touch(dir, {"clip_001.png", "plain"});
    // Both paths name a fitting file in a place that cannot be listed. The answer has to be an
    // empty list, as an exception would fail the test.
    EXPECT_TRUE(scanSequence(dir.file("missing/clip_001.png")).empty());
    EXPECT_TRUE(scanSequence(dir.file("plain/clip_001.png")).empty());  // parent is a file
    EXPECT_TRUE(scanSequence("").empty());
}

// `kinetto f_0001.png` in the sequence's own folder found nothing (a bare name was taken to have
// no folder to list), so the dialog offered one frame and no size, and Accept did nothing.
TEST(SequenceScan, ABareFileNameListsTheCurrentFolder) {
    TempDir dir;
    touch(dir, {"f_0002.png", "f_0001.png", "f_0003.png", "g_0001.png"});
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // results are compared. Both scans have to run between the two changes, since their relative
    // paths depend on it.
    std::string before = fs::current_path();
    fs::current_path(dir.path);
    std::vector<std::string> bare = scanSequence("f_0001.png");
    std::vector<std::string> dotted = scanSequence("./f_0002.png");
    fs::current_path(before);
    // Each result keeps the form of the chosen path: a bare name gives bare names, and "./" stays
    // in front where it was typed.
    EXPECT_EQ(bare, (std::vector<std::string>{"f_0001.png", "f_0002.png", "f_0003.png"}));
    EXPECT_EQ(dotted, (std::vector<std::string>{"./f_0001.png", "./f_0002.png", "./f_0003.png"}));
}

TEST(FrameDigits, TrailingAsciiDigitsOfTheStem) {
    struct Case {
        std::string path, digits;
    };
    // In "/x/v2.0001" the part after the last dot is the extension, so the stem is "v2" and its
    // digits are "2". Digits in a folder name do not count, as "/x7/take.png" shows. In
    // "/x/-5.png" the dash opens the name with no '.' or '_' before it, so it is not a sign.
    const Case cases[] = {
        {"/x/shot_0042.png", "0042"}, {"/x/photo.png", ""},       {"/x/2024.png", "2024"},
        {"/x/a.b.0001.tif", "0001"},  {"/x7/take.png", ""},       {"/x/v2.0001", "2"},
        {"render_0010", "0010"},      {"/x/n_1\xC2\xB2.png", ""}, {"/x/", ""},
        {"/x/shot_12.png.gz", ""},    {"/x/s.-0005.png", "-0005"}, {"/x/s_-7", "-7"},
        {"/x/take-2.png", "2"},       {"/x/-5.png", "5"},          {"/x/s.--5.png", "5"},
        {"/x/s.-.png", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(frameDigits(c.path), c.digits) << c.path;
    // The stem is read without building a path: it must split names as std::filesystem does.
    for (const char* path : {"/x/.0001", "/x/.f.0001", "/x/f_0001.", "/x/..", "/x/.", "0001",
                             "/x/f_0002.tar.gz", "x/../f_0003", "/x/f_0004..png"}) {
        // The expected digits come from the library's own stem: "/x/.0001" has no extension and
        // yields "0001", while "/x/f_0004..png" has the stem "f_0004." and yields nothing.
        const std::string stem = fs::u8path(path).stem().u8string();
        size_t n = 0;
        // The size is tested first so the index stays inside the stem. The cast is needed because
        // isdigit is undefined for negative char values, which bytes above 127 can be.
        while (n < stem.size() &&
               std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - n])))
            ++n;
        // This count leaves out a sign, so a path such as "/x/s.-5.png" does not fit this loop:
        // frameDigits returns "-5" for it and the stem count gives "5".
        EXPECT_EQ(frameDigits(path), stem.substr(stem.size() - n)) << path;
    }
}

TEST(FrameNumber, TheDigitRunReadAsAnInteger) {
    // The optional keeps frame 0 apart from a name without a number.
    struct Case {
        std::string path;
        std::optional<uint64_t> number;
    };
    const Case cases[] = {
        {"/x/shot_0042.png", 42},
        {"/x/shot_0000.png", 0},
        {"/x/photo.png", std::nullopt},
        {"/x/v2.0001", 2},
        {"/x/f_18446744073709551615.png", UINT64_MAX},
        {"/x/f_18446744073709551616.png", std::nullopt},  // one past: overflow is no number
        {"/x/f_000000000000000000000000007.png", 7},      // leading zeros never overflow
    };
    for (const Case& c : cases) EXPECT_EQ(frameNumber(c.path), c.number) << c.path;
}

TEST(FrameNumber, ASignBeforeTheDigitsAfterASeparatorMakesItNegative) {
    struct Case {
        std::string path;
        std::optional<FrameNumber> number;
    };
    // The sign is held beside a full 64-bit magnitude, so values reach from -18446744073709551615
    // to 18446744073709551615, more than a signed 64-bit integer holds.
    const Case cases[] = {
        {"/x/s.-0005.png", FrameNumber{true, 5}},
        {"/x/s_-12", FrameNumber{true, 12}},
        {"/x/s.-0000.png", FrameNumber{false, 0}},  // minus zero is zero
        {"/x/take-2.png", FrameNumber{false, 2}},
        {"/x/f_-18446744073709551615.png", FrameNumber{true, UINT64_MAX}},
        {"/x/f_-18446744073709551616.png", std::nullopt},
        {"/x/s.-.png", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<FrameNumber> got = signedFrameNumber(c.path);
        // A mismatch ends the test here, so once got holds a value c.number does too and both can
        // be dereferenced.
        ASSERT_EQ(got.has_value(), c.number.has_value()) << c.path;
        if (got) EXPECT_TRUE(*got == *c.number) << c.path;
    }
    EXPECT_EQ(frameNumber("/x/s.-0005.png"), 5u) << "the digits alone";
    // Among negative numbers the larger magnitude is the smaller value, so -5 comes before -1. An
    // equal pair must not compare as less, which sorting relies on.
    EXPECT_TRUE(FrameNumber({true, 5}) < FrameNumber({true, 1}));
    EXPECT_TRUE(FrameNumber({true, 1}) < FrameNumber({false, 0}));
    EXPECT_FALSE(FrameNumber({false, 0}) < FrameNumber({false, 0}));
}

namespace {

// Turns digit runs into paths in the order given, without sorting. A leading '-' follows the '_'
// and so reads as a sign.
std::vector<std::string> namesOf(const std::vector<std::string>& digitRuns) {
    std::vector<std::string> paths;
    for (const std::string& d : digitRuns) paths.push_back("/r/f_" + d + ".exr");
    return paths;
}

}  // namespace

// A render checked before loading: the numbers absent between the chosen In and Out, compared
// as integers, and the line the Open dialog shows for them.
TEST(MissingNumbers, GapsBetweenTheChosenFilesAndTheirLine) {
    // In and out are positions in the list, counted from 1 and both included, not frame numbers: 2
    // to 4 in the third "In..Out" style row means files 0005 to 0007.
    struct Case {
        const char* what;
        std::vector<std::string> digits;
        int in, out;
        uint64_t count;
        std::string line;
    };
    // In the "gaps" row 44 to 47 lacks 2 numbers, 47 to 119 lacks 71 and 119 to 121 lacks 1, which
    // makes 74. The text takes its padding from the file before the gap, so 0998 to 01001 prints
    // 0999. If the numbers do not rise from file to file, nothing is reported. In the last row the
    // true count exceeds 64 bits and stops at the largest value, while the range still shows its
    // real ends.
    const Case cases[] = {
        {"no gaps", {"0001", "0002", "0003"}, 1, 3, 0, ""},
        {"gaps",
         {"0044", "0047", "0119", "0121"},
         1,
         4,
         74,
         "Missing 74: 0045\u20130046, 0048\u20130118, 0120"},
        {"padding rolls over", {"0998", "0999", "1000", "1001"}, 1, 4, 0, ""},
        {"a gap across the roll-over", {"0998", "1001"}, 1, 2, 2, "Missing 2: 0999\u20131000"},
        {"padding changes, no gap", {"0999", "01000"}, 1, 2, 0, ""},
        {"wider numbers past the gap", {"0998", "01001"}, 1, 2, 2, "Missing 2: 0999\u20131000"},
        {"only In..Out counts", {"0001", "0005", "0006", "0007", "0010"}, 2, 4, 0, ""},
        {"In..Out with a gap",
         {"0001", "0005", "0006", "0009", "0010"},
         2,
         5,
         2,
         "Missing 2: 0007\u20130008"},
        {"a single image", {"0001"}, 1, 1, 0, ""},
        {"f_10 before f_2: not comparable", {"1", "10", "2", "5"}, 1, 4, 0, ""},
        {"the same number twice: not comparable", {"01", "1"}, 1, 2, 0, ""},
        {"more ranges than shown",
         {"0", "2", "4", "6", "8"},
         1,
         5,
         4,
         "Missing 4: 1, 3, 5, \u2026"},
        {"a huge gap",
         {"1", "18446744073709551615"},
         1,
         2,
         18446744073709551613u,
         "Missing 18446744073709551613: 2\u201318446744073709551614"},
        {"unpadded roll-over in frame order", {"998", "999", "1000", "1002"}, 1, 4, 1,
         "Missing 1: 1001"},
        {"gaps across zero",
         {"-0005", "-0003", "0000", "0002"},
         1,
         4,
         4,
         "Missing 4: -0004, -0002\u2013-0001, 0001"},
        {"negative numbers, no gap", {"-2", "-1", "0", "1"}, 1, 4, 0, ""},
        {"minus zero and zero are the same number", {"-0", "0"}, 1, 2, 0, ""},
        {"a gap wider than 64 bits counts to the largest count",
         {"-18446744073709551615", "18446744073709551615"},
         1,
         2,
         UINT64_MAX,
         "Missing 18446744073709551615: -18446744073709551614\u201318446744073709551614"},
    };
    for (const Case& c : cases) {
        const MissingNumbers missing = findMissingNumbers(namesOf(c.digits), c.in, c.out);
        EXPECT_EQ(missing.count, c.count) << c.what;
        // The limit applies to the ranges printed, not to the count: the row with four gaps prints
        // three and an ellipsis but still says 4.
        EXPECT_EQ(missingNumbersText(missing, missingRangesKept), c.line) << c.what;
    }
    // Names without a digit run have no numbers to compare.
    EXPECT_EQ(findMissingNumbers({"/r/a.png", "/r/b.png"}, 1, 2).count, 0u);
    // With an empty list, position 1 refers to no file, and the answer is zero.
    EXPECT_EQ(findMissingNumbers({}, 1, 1).count, 0u);
}

TEST(MissingNumbers, TheLineShowsFewerRangesWhenAskedAndSaysThereAreMore) {
    // 10 to 12 lacks 11, 12 to 15 lacks 13 and 14, and 15 to 20 lacks 16 to 19: seven numbers in
    // three ranges.
    const MissingNumbers missing = findMissingNumbers(namesOf({"10", "12", "15", "20"}), 1, 4);
    ASSERT_EQ(missing.rangeCount, 3u);
    // The ellipsis appears when ranges are left out, so a limit equal to the number of ranges
    // prints none. The total stays 7 at each limit.
    EXPECT_EQ(missingNumbersText(missing, 3), "Missing 7: 11, 13\u201314, 16\u201319");
    EXPECT_EQ(missingNumbersText(missing, 1), "Missing 7: 11, \u2026");
    EXPECT_EQ(missingNumbersText(missing, 0), "Missing 7: \u2026");
}

// Gaps on the timeline are between loaded frames: numbers the step skipped are not missing.
TEST(FrameGapsAfter, FramesWhoseNextNumberIsMoreThanOneStepOn) {
    // Gaps holds indices counted from 0, each naming the loaded frame just before a gap.
    struct Case {
        const char* what;
        std::vector<std::string> digits;
        int32_t step;
        std::vector<int32_t> gaps;
    };
    // With step 2, going from 0003 to 0006 is a distance of 3, more than the step, so index 1 is
    // reported, while 0006 to 0008 is exactly one step. Across zero, -1 to 1 is a distance of 2 at
    // step 1, so frame 0 is missing after index 1. Numbers that do not rise give no gaps.
    const Case cases[] = {
        {"whole", {"0001", "0002", "0003"}, 1, {}},
        {"one missing", {"0001", "0002", "0004", "0005"}, 1, {1}},
        {"step 2 skips, no gap", {"0001", "0003", "0005"}, 2, {}},
        {"step 2 with a gap", {"0001", "0003", "0006", "0008"}, 2, {1}},
        {"roll-over", {"0999", "1000"}, 1, {}},
        {"not comparable", {"1", "10", "2"}, 1, {}},
        {"across zero", {"-0002", "-0001", "0001", "0002"}, 1, {1}},
        {"negative, step 2", {"-5", "-3", "-1", "2"}, 2, {2}},
        {"single", {"0007"}, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameGapsAfter(namesOf(c.digits), c.step), c.gaps) << c.what;
    EXPECT_EQ(frameGapsAfter({"/r/a.png"}, 1), std::vector<int32_t>{});
}
