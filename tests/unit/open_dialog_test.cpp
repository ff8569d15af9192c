// The Open dialog: its arithmetic as plain values, its set-up for a path, and the dialog itself
// driven through a GUI context without a display, with mouse and keys fed frame by frame.
#include "ui/open_dialog.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/window.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "ui/imgui_compat.h"

TEST(OpenDialogArithmetic, TotalCountsEveryStepthPositionFromInToOut) {
    struct Case {
        int in, out, step, total;
    };
    const Case cases[] = {
        {1, 100, 3, 34}, {10, 20, 3, 4}, {1, 100, 1, 100}, {5, 5, 3, 1},
        {1, 2, 2, 1},    {1, 3, 2, 2},   {1, 1, 1, 1},     {9, 5, 1, 0},  // Out before In
    };
    for (const Case& c : cases)
        EXPECT_EQ(openTotalFrames(c.in, c.out, c.step), c.total)
            << c.in << ".." << c.out << " step " << c.step;
}

TEST(OpenDialogArithmetic, TotalReadsOneFrameInTheSingular) {
    EXPECT_EQ(totalFramesText(1), "Total: 1 frame");
    EXPECT_EQ(totalFramesText(0), "Total: 0 frames");
    EXPECT_EQ(totalFramesText(2), "Total: 2 frames");
    EXPECT_EQ(totalFramesText(34), "Total: 34 frames");
    EXPECT_EQ(totalFramesText(11), "Total: 11 frames");
}

TEST(OpenDialogArithmetic, MemoryEstimate) {
    struct Case {
        int width, height, divisor, total;
        const char* text;
    };
    const Case cases[] = {
        {1920, 1080, 1, 100, "Estimated RAM: 791.0 MB"},
        {1920, 1080, 4, 100, "Estimated RAM: 49.4 MB"},  // 480 x 270
        {1920, 1080, 2, 100, "Estimated RAM: 197.8 MB"},
        {4096, 2160, 1, 200, "Estimated RAM: 6.59 GB"},
        {16384, 16384, 1, 1, "Estimated RAM: 1.00 GB"},             // exactly 2^30 bytes
        {16384, 16383, 1, 1, "Estimated RAM: 1023.9 MB"},           // just below
        {3, 3, 4, 262144, "Estimated RAM: 1.0 MB"},                 // each side counts as 1 pixel
        {65536, 65536, 1, 100000, "Estimated RAM: 1600000.00 GB"},  // far past 32 bits
        {1920, 1080, 1, 0, "Estimated RAM: 0.0 KB"},
        // Small frames in kilobytes: "0.0 MB" told nothing.
        {64, 64, 1, 1, "Estimated RAM: 16.0 KB"},
        {128, 51, 1, 4, "Estimated RAM: 102.0 KB"},  // 104 448 bytes, just below 0.1 MB
        {128, 52, 1, 4, "Estimated RAM: 0.1 MB"},    // 106 496 bytes
        {0, 1080, 1, 100, "Estimated RAM: ---"},
        {1920, 0, 1, 100, "Estimated RAM: ---"},
        {-1, -1, 1, 100, "Estimated RAM: ---"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memoryEstimateText(c.width, c.height, PixelFormat::Rgba8, c.divisor, c.total),
                  c.text)
            << c.width << "x" << c.height << " /" << c.divisor << " x" << c.total;
}

TEST(OpenDialogArithmetic, InAndOutClampsTheUpperBoundFirst) {
    struct Case {
        int in, out, count, clampedIn, clampedOut;
    };
    const Case cases[] = {
        {3, 7, 10, 3, 7},   {9, 7, 10, 7, 7},  // In dragged past Out stops at Out
        {0, 7, 10, 1, 7},   {-5, 7, 10, 1, 7},
        {3, 12, 10, 3, 10},  // Out never past the count
        {3, 2, 10, 2, 2},   {1, 1, 1, 1, 1},
        {1, 0, 1, 0, 0},  // the upper bound decides first, even below 1
    };
    for (const Case& c : cases) {
        int in = clampInPosition(c.in, c.out);
        EXPECT_EQ(in, c.clampedIn) << c.in << ", " << c.out;
        EXPECT_EQ(clampOutPosition(c.out, in, c.count), c.clampedOut) << c.in << ", " << c.out;
    }
}

TEST(OpenDialogArithmetic, LabelsAndTitle) {
    std::vector<std::string> candidates = {"/x/shot_0042.png", "/x/photo.png", "/x/2024.png",
                                           "/x/s.-0005.png"};
    EXPECT_EQ(frameDigitsLabel(candidates, 1), "(0042)");
    EXPECT_EQ(frameDigitsLabel(candidates, 2), "()");
    EXPECT_EQ(frameDigitsLabel(candidates, 3), "(2024)");
    EXPECT_EQ(frameDigitsLabel(candidates, 4), "(-0005)");
    EXPECT_EQ(frameDigitsLabel(candidates, 0), "");
    EXPECT_EQ(frameDigitsLabel(candidates, 5), "");
    EXPECT_EQ(frameDigitsLabel({}, 1), "");

    EXPECT_EQ(openDialogTitle("/my shots/it's \"a\" 0001.exr"),
              "Open \xE2\x80\x94 it's \"a\" 0001.exr");
    EXPECT_EQ(openDialogTitle("clip_001.png"), "Open \xE2\x80\x94 clip_001.png");
}

// A long name is cut in the middle to the dialog's column, never inside a UTF-8 character.
TEST(OpenDialogArithmetic, ElideMiddleKeepsWholeCharactersAndTheTail) {
    auto characters = [](const std::string& text) {  // one unit a character
        float n = 0;
        for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    struct Case {
        std::string text;
        float maxWidth;
        std::string expected;
    };
    const Case cases[] = {
        {"shot_0001.exr", 13, "shot_0001.exr"},  // fits as it is
        {"shot_0001.exr", 12, "shot...1.exr"},   // 9 kept: 4 before, 5 after
        {"a_very_long_plate_name_0001.exr", 16, "a_very...001.exr"},
        {"pl\xC3\xA5te_\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5_1.png", 12, "pl\xC3\xA5t...1.png"},
        {"abcdef", 3, "..."},  // nothing kept still says it was cut
        {"abcdef", 1, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elideMiddle(c.text, c.maxWidth, characters), c.expected)
            << c.text << " in " << c.maxWidth;
}

TEST(OpenDialogSetUp, NewPathScansAndProbesSamePathKeepsTheChoices) {
    TempDir dir;
    for (int i = 3; i <= 7; ++i)
        ASSERT_TRUE(writePng(dir.file("s_0" + std::to_string(i) + ".png"), patternImage(16, 8)));
    ASSERT_TRUE(writePng(dir.file("t_1.png"), patternImage(4, 4)));

    OpenDialogState state;
    // The chosen file is the third; the probe takes the first in sorted order.
    ASSERT_TRUE(setUpOpenDialog(state, dir.file("s_05.png")));
    EXPECT_EQ(state.candidates.size(), 5u);
    EXPECT_EQ(state.candidateCount, 5);
    EXPECT_EQ(state.inPosition, 1);
    EXPECT_EQ(state.outPosition, 5);
    EXPECT_EQ(state.probeWidth, 16);
    EXPECT_EQ(state.probeHeight, 8);
    EXPECT_EQ(state.probeFormat, PixelFormat::Rgba8);

    state.inputType = 1;
    state.windowSizedForSequence = false;  // the window was sized for Single
    state.sizeChoice = 2;
    state.stepChoice = 1;
    state.inPosition = 2;
    state.outPosition = 4;
    EXPECT_FALSE(setUpOpenDialog(state, dir.file("s_05.png")));
    EXPECT_EQ(state.inputType, 1);
    EXPECT_EQ(state.sizeChoice, 2);
    EXPECT_EQ(state.stepChoice, 1);
    EXPECT_EQ(state.inPosition, 2);
    EXPECT_EQ(state.outPosition, 4);

    ASSERT_TRUE(setUpOpenDialog(state, dir.file("t_1.png")));
    EXPECT_EQ(state.inputType, 0);
    EXPECT_EQ(state.sizeChoice, 0);
    EXPECT_EQ(state.stepChoice, 0);
    EXPECT_EQ(state.inPosition, 1);
    EXPECT_EQ(state.outPosition, 1);
    EXPECT_EQ(state.candidateCount, 1);
    EXPECT_EQ(state.probeWidth, 4);
    // The window keeps the size it has until the dialog is drawn for the new choices.
    EXPECT_FALSE(state.windowSizedForSequence) << "the window's layout is not the choices'";
}

TEST(OpenDialogSetUp, NothingToListOrProbe) {
    TempDir dir;
    writeFile(dir.file("n_1.png"), "not an image");
    OpenDialogState state;
    state.probeWidth = 640;  // left from an earlier path
    state.probeHeight = 480;
    ASSERT_TRUE(setUpOpenDialog(state, dir.file("n_1.png")));
    EXPECT_EQ(state.candidateCount, 1);
    EXPECT_EQ(state.probeWidth, 0);
    EXPECT_EQ(state.probeHeight, 0);

    ASSERT_TRUE(setUpOpenDialog(state, dir.file("missing/n_1.png")));
    EXPECT_TRUE(state.candidates.empty());
    EXPECT_EQ(state.candidateCount, 1);
    EXPECT_EQ(state.inPosition, 1);
    EXPECT_EQ(state.outPosition, 1);
}

// A path that is not there, or no file that can be read, used to show "Total: 1 frames" and an
// Accept that did nothing. It is found once, when the dialog is set up for the path.
TEST(OpenDialogSetUp, FindsAPathThatIsMissingOrCannotBeRead) {
    TempDir dir;
    ASSERT_TRUE(writePng(dir.file("s_1.png"), patternImage(4, 4)));
    writeFile(dir.file("text_1.png"), "not an image");  // readable: the probe says the rest
    std::filesystem::create_directory(dir.file("folder_1.png"));
    ASSERT_EQ(mkfifo(dir.file("pipe_1.png").c_str(), 0600), 0);
    const struct {
        std::string path;
        PathProblem problem;
    } cases[] = {
        {dir.file("s_1.png"), PathProblem::none},
        {dir.file("text_1.png"), PathProblem::none},
        {dir.file("s_2.png"), PathProblem::notFound},
        {dir.file("missing/s_1.png"), PathProblem::notFound},
        {dir.file("folder_1.png"), PathProblem::notReadable},
        {dir.file("pipe_1.png"), PathProblem::notReadable},
        {dir.path + "/", PathProblem::notReadable},
        {"", PathProblem::none},  // nothing chosen yet: Accept is off without a message
    };
    OpenDialogState state;
    state.dialogPath = "/earlier";
    for (const auto& c : cases) {
        ASSERT_TRUE(setUpOpenDialog(state, c.path)) << c.path;
        EXPECT_EQ(state.pathProblem, c.problem) << c.path;
    }
    // The same path again asks nothing anew.
    ASSERT_TRUE(setUpOpenDialog(state, dir.file("s_3.png")));
    EXPECT_EQ(state.pathProblem, PathProblem::notFound);
    ASSERT_TRUE(writePng(dir.file("s_3.png"), patternImage(4, 4)));
    EXPECT_FALSE(setUpOpenDialog(state, dir.file("s_3.png")));
    EXPECT_EQ(state.pathProblem, PathProblem::notFound);
}

namespace {

// A GUI context with a built font atlas and the viewer's drag-click setting, 320 x 322 like
// the dialog's window. Each `frame` call is one GUI frame with the input given to it.
class DialogDriver : public ::testing::Test {
protected:
    static constexpr float width = 320, height = 322;
    // Window-local centres of the controls (x0 = 50 for the 320-wide window).
    const ImVec2 inField{50 + 36 + 32, 124 + 9};
    const ImVec2 outField{50 + 36 + 32, 150 + 9};
    const ImVec2 acceptSequence{160, 226 + 14};
    const ImVec2 acceptSingle{160, 130 + 14};
    const ImVec2 nowhere{5, 310};

    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigDragClickToInputText = true;
        io.DisplaySize = ImVec2(width, height);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        path = "/nowhere/f_0001.png";
        state.dialogPath = path;  // set up already: these tests give the candidates themselves
        for (int i = 1; i <= 10; ++i)
            state.candidates.push_back("/nowhere/f_" + std::to_string(1000 + i) + ".png");
        state.candidateCount = 10;
        state.inPosition = 1;
        state.outPosition = 5;
    }
    void TearDown() override { ImGui::DestroyContext(); }

    std::optional<OpenOptions> frame(ImVec2 mouse, bool mouseDown = false,
                                     float seconds = 1.0f / 60.0f) {
        feedMouse(mouse, mouseDown);
        ImGui::GetIO().DeltaTime = seconds;
        ImGui::NewFrame();
        std::optional<OpenOptions> accepted = drawOpenDialogWindow(state, path, width, height);
        ImGui::Render();
        return accepted;
    }
    // Press at `at`, move in steps to `at` + dx, release; true when any frame accepted.
    bool drag(ImVec2 at, float dx) {
        bool accepted = bool(frame(at));
        accepted |= bool(frame(at, true));
        for (int i = 1; i <= 10; ++i)
            accepted |= bool(frame(ImVec2(at.x + dx * i / 10, at.y), true));
        accepted |= bool(frame(ImVec2(at.x + dx, at.y), false));
        // Long enough that the next press is not a double click, which types instead.
        accepted |= bool(frame(nowhere, false, 1.0f));
        return accepted;
    }
    std::optional<OpenOptions> click(ImVec2 at) {
        std::optional<OpenOptions> accepted = frame(at);
        if (!accepted) accepted = frame(at, true);
        if (!accepted) accepted = frame(at, false);
        if (!accepted) accepted = frame(nowhere);
        return accepted;
    }
    // The text the dialog shows in one frame. The GUI's log records it and hands it over as
    // clipboard text when the dialog's window ends.
    std::string shownText() {
        frame(nowhere);  // a window's first frame only measures, drawing nothing
        std::string text;
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &text;
        io.SetClipboardTextFn = [](void* user, const char* logged) {
            *static_cast<std::string*>(user) = logged;
        };
        feedMouse(nowhere, false);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::LogToClipboard();
        drawOpenDialogWindow(state, path, width, height);
        ImGui::Render();
        io.SetClipboardTextFn = nullptr;
        io.ClipboardUserData = nullptr;
        return text;
    }
    std::optional<OpenOptions> pressKey(ImGuiKey key) {
        feedNamedKey(key, true);
        std::optional<OpenOptions> accepted = frame(nowhere);
        feedNamedKey(key, false);
        std::optional<OpenOptions> afterwards = frame(nowhere);
        return accepted ? accepted : afterwards;
    }

    OpenDialogState state;
    std::string path;
};

}  // namespace

TEST_F(DialogDriver, DraggingInAndOutStaysInsideTheirBounds) {
    frame(nowhere);
    EXPECT_FALSE(drag(inField, 60));  // +30 positions wanted, Out is 5
    EXPECT_EQ(state.inPosition, 5);
    EXPECT_EQ(state.outPosition, 5);

    drag(outField, -60);  // Out cannot pass below In
    EXPECT_EQ(state.outPosition, 5);
    drag(outField, 100);  // nor above the number of candidates
    EXPECT_EQ(state.outPosition, 10);
    drag(inField, -100);
    EXPECT_EQ(state.inPosition, 1);
    drag(inField, 12);  // half a position per pixel, give or take the rounding
    EXPECT_NEAR(state.inPosition, 7, 1);
}

TEST_F(DialogDriver, StoredValuesOutsideTheBoundsAreClampedBeforeAnyoneReadsThem) {
    state.inPosition = 8;
    state.outPosition = 12;
    feedNamedKey(ImGuiKey_Enter, true);
    std::optional<OpenOptions> accepted = frame(nowhere);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->inPosition, 8);
    EXPECT_EQ(accepted->outPosition, 10);

    state.inPosition = 9;
    state.outPosition = 4;
    feedNamedKey(ImGuiKey_Enter, false);
    frame(nowhere);
    EXPECT_EQ(state.inPosition, 4);
    EXPECT_EQ(state.outPosition, 4);
}

TEST_F(DialogDriver, EnterKeypadEnterAndTheButtonAcceptWithTheChoices) {
    state.sizeChoice = 2;
    state.stepChoice = 1;
    state.inPosition = 2;
    frame(nowhere);

    for (ImGuiKey key : {ImGuiKey(ImGuiKey_Enter), kKeyKeypadEnter}) {
        std::optional<OpenOptions> accepted = pressKey(key);
        ASSERT_TRUE(accepted);
        EXPECT_TRUE(accepted->sequence);
        EXPECT_EQ(accepted->sizeDivisor, 4);
        EXPECT_EQ(accepted->step, 2);
        EXPECT_EQ(accepted->inPosition, 2);
        EXPECT_EQ(accepted->outPosition, 5);
        EXPECT_EQ(accepted->path, path);
    }
    std::optional<OpenOptions> clicked = click(acceptSequence);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->step, 2);
    EXPECT_FALSE(click(acceptSingle)) << "the Sequence layout has nothing there";
    EXPECT_FALSE(pressKey(ImGuiKey_Escape));
}

TEST_F(DialogDriver, EnterAcceptsWhileTypingIntoInWithTheTypedValueClamped) {
    frame(nowhere);
    click(inField);  // a click without drag turns the field into a text field
    ImGui::GetIO().AddInputCharacter('9');
    frame(nowhere);
    ImGui::GetIO().AddInputCharacter('9');
    frame(nowhere);
    std::optional<OpenOptions> accepted = pressKey(ImGuiKey_Enter);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->inPosition, 5);
    EXPECT_EQ(state.inPosition, 5);
}

TEST_F(DialogDriver, SingleLayoutAcceptsFromItsOwnButtonPosition) {
    state.inputType = 1;
    frame(nowhere);
    EXPECT_FALSE(click(acceptSequence));
    std::optional<OpenOptions> accepted = click(acceptSingle);
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->sequence);

    // Back to Sequence: Step, In and Out were kept.
    state.inputType = 0;
    frame(nowhere);
    accepted = pressKey(ImGuiKey_Enter);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->outPosition, 5);
}

TEST_F(DialogDriver, WithoutAPathAcceptIsDisabled) {
    path.clear();
    frame(nowhere);
    EXPECT_FALSE(click(acceptSequence));
    EXPECT_FALSE(pressKey(ImGuiKey_Enter));
    EXPECT_FALSE(pressKey(kKeyKeypadEnter));
}

TEST_F(DialogDriver, OneFrameIsCountedInTheSingular) {
    state.outPosition = 1;
    EXPECT_NE(shownText().find("Total: 1 frame\n"), std::string::npos) << shownText();
    state.outPosition = 3;
    EXPECT_NE(shownText().find("Total: 3 frames"), std::string::npos) << shownText();
}

TEST_F(DialogDriver, APathProblemIsNamedAndAcceptIsOff) {
    state.pathProblem = PathProblem::notFound;
    std::string text = shownText();
    EXPECT_NE(text.find("File not found:"), std::string::npos) << text;
    EXPECT_NE(text.find("f_0001.png"), std::string::npos) << text;
    EXPECT_EQ(text.find("Total:"), std::string::npos) << text;
    EXPECT_EQ(text.find("Estimated RAM"), std::string::npos) << text;
    EXPECT_FALSE(click(acceptSequence));
    EXPECT_FALSE(pressKey(ImGuiKey_Enter));
    EXPECT_FALSE(pressKey(kKeyKeypadEnter));

    // The Single layout has no count to replace: the lines go below its Accept.
    state.inputType = 1;
    state.pathProblem = PathProblem::notReadable;
    text = shownText();
    EXPECT_NE(text.find("Not a readable file:"), std::string::npos) << text;
    EXPECT_NE(text.find("f_0001.png"), std::string::npos) << text;
    EXPECT_FALSE(click(acceptSingle));
    EXPECT_FALSE(pressKey(ImGuiKey_Enter));
}

TEST_F(DialogDriver, ALongNameIsCutToTheColumn) {
    path = "/nowhere/" + std::string(60, 'x') + "_0001.png";
    state.pathProblem = PathProblem::notFound;
    std::string text = shownText();
    size_t at = text.find("x...");  // the cut name, not the Browse button
    ASSERT_NE(at, std::string::npos) << text;
    std::string line = text.substr(text.rfind('\n', at) + 1);
    line = line.substr(0, line.find('\n'));
    EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x, 220.0f) << line;
    EXPECT_NE(line.find("_0001.png"), std::string::npos) << line;
}

namespace {

std::string padded(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", number);
    return text;
}

}  // namespace

// A render checked before loading: a gap in the chosen range is named under Total, and the
// estimate and Accept still show and work below it.
TEST_F(DialogDriver, MissingNumbersAreNamedUnderTotal) {
    // 0044, 0047 ... 0119, 0121: 45, 46 and 120 are missing.
    state.candidates = {"/r/f_0044.png"};
    for (int n = 47; n <= 119; ++n) state.candidates.push_back("/r/f_" + padded(n) + ".png");
    state.candidates.push_back("/r/f_0121.png");
    state.candidateCount = static_cast<int>(state.candidates.size());
    state.outPosition = state.candidateCount;
    std::string text = shownText();
    const bool unicode = ImGui::GetFont()->FindGlyphNoFallback(0x2013) != nullptr;
    const std::string line =
        unicode ? "Missing 3: 0045\u20130046, 0120" : "Missing 3: 0045-0046, 0120";
    const size_t total = text.find("Total: 75 frames"), missing = text.find(line),
                 estimate = text.find("Estimated RAM");
    ASSERT_NE(missing, std::string::npos) << text;
    EXPECT_LT(total, missing);
    EXPECT_LT(missing, estimate);
    EXPECT_TRUE(click(acceptSequence));

    // In and Out moved inside the gaps: the line goes; the step plays no part.
    state.inPosition = 2;
    state.outPosition = 74;
    state.stepChoice = 1;
    EXPECT_EQ(shownText().find("Missing"), std::string::npos);

    // The line follows a new path's candidates, not the old range's.
    state.inPosition = 1;
    state.outPosition = 4;
    state.candidates = {"/r/f_1.png", "/r/f_10.png", "/r/f_2.png", "/r/f_9.png"};
    state.missingKnown = false;
    EXPECT_EQ(shownText().find("Missing"), std::string::npos);
}

// An unpadded render with a pre-roll (s.-2 ... s.10) was listed by the names' bytes: In showed
// -1, the minus sign lost from the numbers, and no Missing line, the numbers not rising.
TEST_F(DialogDriver, AnUnpaddedRenderWithAPreRollShowsItsNumbersInOrderAndItsGaps) {
    TempDir dir;
    for (const char* name : {"s.-2.png", "s.-1.png", "s.0.png", "s.1.png", "s.3.png", "s.10.png"})
        writeFile(dir.file(name), "");
    path = dir.file("s.1.png");
    ASSERT_TRUE(setUpOpenDialog(state, path));
    ASSERT_EQ(state.candidates.front(), dir.file("s.-2.png"));
    const std::string text = shownText();
    EXPECT_NE(text.find("(-2)"), std::string::npos) << text;
    EXPECT_NE(text.find("(10)"), std::string::npos) << text;
    const bool unicode = ImGui::GetFont()->FindGlyphNoFallback(0x2013) != nullptr;
    EXPECT_NE(text.find(unicode ? "Missing 7: 2, 4\u20139" : "Missing 7: 2, 4-9"),
              std::string::npos)
        << text;
}

TEST_F(DialogDriver, AMissingLineTooWideForTheWindowShowsFewerRanges) {
    state.candidates.clear();
    for (int i = 0; i < 10; ++i)
        state.candidates.push_back("/r/f_" + std::to_string(100000000 + 3 * i) + ".png");
    state.outPosition = 10;
    std::string text = shownText();
    size_t at = text.find("Missing 18:");
    ASSERT_NE(at, std::string::npos) << text;
    std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x, width - 50 - 6) << line;
    EXPECT_NE(line.find("100000001"), std::string::npos) << line;
}

// A high-dynamic-range first candidate adds the Pixels row where Accept was; Accept moves down
// by the row and carries the choice; Float doubles the estimate. Other files show no row.
TEST_F(DialogDriver, ThePixelsRowOffersFloatForHighDynamicRangeFiles) {
    state.probeWidth = 1920;
    state.probeHeight = 1080;
    const float row = static_cast<float>(openDialogPixelsRowHeight);
    EXPECT_EQ(shownText().find("Pixels"), std::string::npos);
    std::optional<OpenOptions> accepted = click(acceptSequence);
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->floatPixels);

    state.probeHighDynamicRange = true;
    std::string text = shownText();
    EXPECT_NE(text.find("Pixels:"), std::string::npos) << text;
    EXPECT_NE(text.find("8-bit"), std::string::npos) << text;
    EXPECT_NE(text.find("Estimated RAM: 39.6 MB"), std::string::npos) << text;  // 5 frames
    EXPECT_FALSE(click(acceptSequence)) << "the row's place: the list opens there instead";
    click(nowhere);  // closes the list the click opened
    const ImVec2 movedAccept{acceptSequence.x, acceptSequence.y + row};
    accepted = click(movedAccept);
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->floatPixels);

    state.floatPixels = true;  // Float chosen from the list
    text = shownText();
    EXPECT_NE(text.find("Float"), std::string::npos) << text;
    EXPECT_NE(text.find("Estimated RAM: 79.1 MB"), std::string::npos) << text;
    accepted = pressKey(ImGuiKey_Enter);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->floatPixels);

    // Single: the row takes Accept's place there too.
    state.inputType = 1;
    frame(nowhere);
    accepted = click(ImVec2(acceptSingle.x, acceptSingle.y + row));
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->sequence);
    EXPECT_TRUE(accepted->floatPixels);
}

TEST(OpenDialogArithmetic, TheFormatTheEstimateCountsFollowsThePixelsChoice) {
    OpenDialogState state;
    EXPECT_FALSE(pixelsRowShown(state));
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::Rgba8);
    state.floatPixels = true;  // remembered from an earlier file: no row, no float for a PNG
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::Rgba8);
    state.probeHighDynamicRange = true;
    EXPECT_TRUE(pixelsRowShown(state));
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::RgbaHalf);
    EXPECT_EQ(memoryEstimateText(1920, 1080, PixelFormat::RgbaHalf, 1, 100),
              "Estimated RAM: 1.54 GB");
    state.floatPixels = false;
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::Rgba8);
    // A colour configuration keeps such files as half floats whatever the choice; a PNG stays.
    state.floatRequired = true;
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::RgbaHalf);
    state.probeHighDynamicRange = false;
    EXPECT_EQ(dialogFrameFormat(state), PixelFormat::Rgba8);
}

// Browse is there whatever the path, and asks for the file dialog; an Accept that opened nothing
// is named where the count stood, with Accept still on, until a new path comes.
TEST_F(DialogDriver, BrowseAsksForTheFileDialogAndAcceptsFailureIsNamed) {
    frame(nowhere);
    const ImVec2 browse{50 + 220 - 35, 20};
    feedMouse(browse, false);
    frame(browse);
    frame(browse, true);
    frame(browse, false);
    EXPECT_TRUE(state.browseClicked);
    frame(nowhere);
    EXPECT_FALSE(state.browseClicked) << "one click, one request";

    state.acceptProblem = PathProblem::folderUnreadable;
    std::string text = shownText();
    EXPECT_NE(text.find("Its folder cannot be read:"), std::string::npos) << text;
    EXPECT_NE(text.find("f_0001.png"), std::string::npos) << text;
    EXPECT_EQ(text.find("Total"), std::string::npos) << text;
    EXPECT_TRUE(click(acceptSequence)) << "Accept stays on: the folder may be readable now";
    state.inputType = 1;
    state.acceptProblem = PathProblem::notAnImageType;
    text = shownText();
    EXPECT_NE(text.find("Not an image type Kinetto opens:"), std::string::npos) << text;

    // A new path starts afresh.
    TempDir dir;
    ASSERT_TRUE(writePng(dir.file("n_1.png"), patternImage(4, 4)));
    ASSERT_TRUE(setUpOpenDialog(state, dir.file("n_1.png")));
    EXPECT_EQ(state.acceptProblem, PathProblem::none);
}

namespace {

// How far down the dialog's window its items reach, in window units: Accept, last of all.
float dialogItemsBottom() {
    const ImGuiWindow* window = ImGui::FindWindowByName("##launch");
    return window ? window->DC.CursorMaxPos.y - window->Pos.y : 0;
}

std::string lineAfter(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

// A selection larger than the cache still plays, but its frames are decoded as they play, and
// nothing told the user so before Accept. The estimate says it in the warning colour, on lines
// that fit the dialog's column; Accept moves down by them and the window grows by as much.
TEST_F(DialogDriver, AnEstimateOverTheCacheSaysItsFramesWillBeDecodedAsTheyPlay) {
    state.probeWidth = 1920;
    state.probeHeight = 1080;                                    // In 1 to Out 5: 39.6 MB
    for (uint64_t budget : {uint64_t{0}, uint64_t{40} << 20}) {  // no limit; room to spare
        state.cacheBudgetBytes = budget;
        const std::string text = shownText();
        EXPECT_NE(text.find("Estimated RAM: 39.6 MB\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("cache"), std::string::npos) << text;
        EXPECT_FALSE(estimateOverBudget(state));
        EXPECT_TRUE(click(acceptSequence));
    }

    state.cacheBudgetBytes = uint64_t{20} << 20;
    ASSERT_TRUE(estimateOverBudget(state));
    const bool unicode = ImGui::GetFont()->FindGlyphNoFallback(0x2014) != nullptr;
    const std::string sentence = std::string("Estimated RAM: 39.6 MB ") +
                                 (unicode ? "\u2014" : "-") +
                                 "\nover the 20.0 MB cache:\nframes will be decoded as they play\n";
    std::string text = shownText();
    EXPECT_NE(text.find(sentence), std::string::npos) << text;
    const float row = static_cast<float>(openDialogOverBudgetHeight);
    EXPECT_FALSE(click(acceptSequence)) << "the lines' place: Accept has moved down";
    EXPECT_TRUE(click(ImVec2(acceptSequence.x, acceptSequence.y + row)));
    // Fewer frames, a smaller size or a step bring it under the budget again.
    state.outPosition = 2;
    EXPECT_FALSE(estimateOverBudget(state));
    state.outPosition = 5;
    state.sizeChoice = 1;
    EXPECT_FALSE(estimateOverBudget(state));
    state.sizeChoice = 0;

    // Every line within the column of the narrowest dialog (a window frame 4 units each side),
    // with numbers of four digits before the point; and with a Missing line, a Pixels row and
    // the narrowest and shortest client area, Accept still ends inside the window.
    const float narrowest = 312, column = narrowest - (narrowest / 2 - 110) - 6;
    const std::array<std::string, 2> lines = overBudgetLines(uint64_t{9999} << 30);
    for (const std::string& line :
         {std::string("Estimated RAM: 9999.99 GB \u2014"), lines[0], lines[1]})
        EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x + (unicode ? 0 : 6), column) << line;
    state.candidates.erase(state.candidates.begin() + 2);  // f_1003 missing
    state.missingKnown = false;
    state.probeHighDynamicRange = true;
    text = shownText();
    ASSERT_NE(lineAfter(text, "Missing 1:"), "") << text;
    ASSERT_NE(text.find(sentence), std::string::npos) << text;
    const WindowRect shortest = openDialogClientSize({4, 28, 4, 4}, true, true, true);
    EXPECT_LE(dialogItemsBottom(), static_cast<float>(shortest.height));
    EXPECT_EQ(shortest.height, 290 + openDialogPixelsRowHeight + openDialogOverBudgetHeight);
    EXPECT_EQ(openDialogClientSize({0, 0, 0, 0}, true, false, true).height, 322 + 32);
    EXPECT_EQ(openDialogClientSize({0, 0, 0, 0}, false, false, true).height, 230)
        << "the Single layout has no estimate";
}

// While a sequence is open, "Open as B" stands beside Accept and says which was pressed; the
// estimate counts the other sequence's frames and holds both against the budget; the sequence
// named by --compare shows under Accept.
TEST_F(DialogDriver, OpenAsBBesideAcceptAndTheEstimateCountsBoth) {
    state.probeWidth = 1920;
    state.probeHeight = 1080;  // In 1 to Out 5: 39.6 MB
    state.openAsBOffered = true;
    const ImVec2 pairedAccept{50 + 53, 226 + 14}, openAsB{50 + 106 + 8 + 53, 226 + 14};
    std::optional<OpenOptions> accepted = click(pairedAccept);
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(state.acceptedAsB);
    accepted = click(openAsB);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(state.acceptedAsB);
    EXPECT_EQ(accepted->path, path);
    EXPECT_EQ(accepted->outPosition, 5);

    state.otherClipBytes = uint64_t{10} << 20;
    EXPECT_NE(shownText().find("Estimated RAM: 49.6 MB\n"), std::string::npos);
    state.cacheBudgetBytes = uint64_t{45} << 20;  // room for A alone, not for both
    EXPECT_TRUE(estimateOverBudget(state));
    state.otherClipBytes = 0;
    EXPECT_FALSE(estimateOverBudget(state));

    state.openAsBOffered = false;
    state.comparePath = "/versions/shot_v02.1001.exr";
    EXPECT_NE(shownText().find("B: shot_v02.1001.exr"), std::string::npos);
}
