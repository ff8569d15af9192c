// The interface font with the symbols merged from the first usable candidate, and the theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/frame_image.h"
#include "tests/support/headless_gui.h"
#include "tests/support/temp_dir.h"
#include "ui/theme.h"

namespace {

// The one real font file the tests use: the usable candidate in the merge tests, the source of the
// damaged copies, and the path expected last in symbolFontCandidates().
const std::string dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reports a missing font with EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value. Execution goes on with an empty vector, so callers assert on the size
// themselves before they index or slice it.
std::vector<uint8_t> dejaVuBytes() {
    std::vector<uint8_t> bytes = readFileBytes(dejaVuSans);
    EXPECT_FALSE(bytes.empty()) << dejaVuSans << " is missing: tools/install-deps installs it";
    return bytes;
}

// Adds the fonts from `candidates` to a fresh context and builds the atlas as the renderer does
// at its first frame. True when a symbol font was merged; `squareAndTriangle` tells whether the
// interface font then has U+25A0 and U+25B6.
bool addAndBuild(const std::vector<std::string>& candidates, bool& squareAndTriangle) {
    HeadlessGui gui(ImVec2(100, 100));
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // Empties the atlas so that the count of one font below covers only what addInterfaceFonts()
    // adds.
    atlas.Clear();
    bool merged = addInterfaceFonts(candidates);
    // Glyphs exist only after the build, so the lookups below have to follow it.
    EXPECT_TRUE(atlas.Build());
    EXPECT_EQ(atlas.Fonts.Size, 1)
        << "the symbols go into the interface font, not a font of their own";
    const ImFont* font = atlas.Fonts[0];
    // The NoFallback lookup gives null for an absent glyph, where the plain one would return the
    // fallback glyph and hide the gap. Both symbols must be there for a true result.
    squareAndTriangle = font->FindGlyphNoFallback(0x25A0) && font->FindGlyphNoFallback(0x25B6);
    EXPECT_TRUE(font->FindGlyphNoFallback('A')) << "the built-in font stays the interface font";
    EXPECT_TRUE(font->FindGlyphNoFallback(0xB7)) << "the middle dot of the playback health line";
    return merged;
}

}  // namespace

TEST(InterfaceFonts, WindowsPathsFirstThenDejaVu) {
    const std::vector<std::string> expected = {"C:\\Windows\\Fonts\\seguisym.ttf",
                                               "C:\\Windows\\Fonts\\segoeui.ttf",
                                               "C:\\Windows\\Fonts\\arial.ttf", dejaVuSans};
    // Comparing whole vectors pins the order too, which matters because the first usable candidate
    // is the one merged.
    EXPECT_EQ(symbolFontCandidates(), expected);
}

TEST(InterfaceFonts, TheFirstUsableCandidateIsMergedWithTheSquareAndTheTriangle) {
    TempDir dir;
    ASSERT_FALSE(dejaVuBytes().empty());
    bool symbols = false;
    // Nothing was written to the temporary directory, so the first path does not exist and the
    // merge has to move on to the second.
    EXPECT_TRUE(addAndBuild({dir.file("seguisym.ttf"), dejaVuSans}, symbols));
    EXPECT_TRUE(symbols);
}

TEST(InterfaceFonts, WithoutACandidateTheBuiltInFontAloneStarts) {
    TempDir dir;
    // Starts as the opposite of the expected result, so the check below passes only if
    // addAndBuild() wrote to it.
    bool symbols = true;
    EXPECT_FALSE(addAndBuild({dir.file("seguisym.ttf"), dir.file("segoeui.ttf")}, symbols));
    EXPECT_FALSE(symbols);
    // An empty list must act like a list of missing files: nothing merged, but still one built
    // font that passes the checks in addAndBuild().
    EXPECT_FALSE(addAndBuild({}, symbols));
}

// A file that opens but is no font used to reach the atlas, which stopped the program when it
// was built at the first frame.
TEST(InterfaceFonts, FilesThatAreNoFontOrAreCutShortAreSkipped) {
    TempDir dir;
    std::vector<uint8_t> font = dejaVuBytes();
    // Strictly more than 4096 bytes, so that the cut copy below stays in range and really loses
    // data.
    ASSERT_GT(font.size(), 4096u);
    writeFile(dir.file("garbage.ttf"), std::string(5000, '\x5a'));
    writeFile(dir.file("cut.ttf"), std::string(font.begin(), font.begin() + 4096));
    writeFile(dir.file("empty.ttf"), "");
    bool symbols = false;
    // The usable font comes last, behind three bad files and a directory, so each of those has to
    // be passed over without ending the search.
    EXPECT_TRUE(addAndBuild(
        {dir.file("garbage.ttf"), dir.file("cut.ttf"), dir.file("empty.ttf"), dir.path, dejaVuSans},
        symbols));
    EXPECT_TRUE(symbols);
}

TEST(InterfaceFonts, WellFormedFontFiles) {
    std::vector<uint8_t> font = dejaVuBytes();
    ASSERT_GT(font.size(), 4096u);
    EXPECT_TRUE(isWellFormedFontFile(font));
    // The same font as the only one of a collection: its directory and tables 16 bytes on.
    const uint8_t header[16] = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
    // The header holds the tag, version 1.0, a count of one font and the big-endian offset 16
    // where that font's directory starts.
    std::vector<uint8_t> collection(16 + font.size());
    std::copy(header, header + 16, collection.begin());
    std::copy(font.begin(), font.end(), collection.begin() + 16);
    // The table count is a big-endian 16-bit number at bytes 4 and 5 of the font.
    const size_t tables = static_cast<size_t>(font[4]) << 8 | font[5];
    for (size_t i = 0; i < tables; ++i) {
        // Table records follow the font's 12-byte header, 16 bytes each, with the offset field 8
        // bytes into a record: byte 36 of the collection for the first table, 52 for the second.
        uint8_t* offset = &collection[16 + 12 + i * 16 + 8];
        // Table offsets count from the start of the file, not of the font, so each grows by the 16
        // bytes put in front. An offset of 300 becomes 316, written back high byte first as 00 00
        // 01 3C.
        uint32_t moved = (uint32_t(offset[0]) << 24 | uint32_t(offset[1]) << 16 |
                          uint32_t(offset[2]) << 8 | offset[3]) +
                         16;
        for (int b = 0; b < 4; ++b) offset[b] = static_cast<uint8_t>(moved >> (24 - 8 * b));
    }
    EXPECT_TRUE(isWellFormedFontFile(collection));
    // Byte 15 is the low byte of the directory offset, which goes from 16 to 200 and so points 184
    // bytes into the font instead of at its start.
    collection[15] = 200;  // the directory elsewhere
    EXPECT_FALSE(isWellFormedFontFile(collection));
    EXPECT_FALSE(isWellFormedFontFile({}));
    // Twelve bytes are just the font header: it announces tables, but no record follows.
    EXPECT_FALSE(isWellFormedFontFile(std::vector<uint8_t>(font.begin(), font.begin() + 12)));
    EXPECT_FALSE(isWellFormedFontFile(std::vector<uint8_t>(font.begin(), font.end() - 1)));
    // Only the first signature byte changes, so the intact tables must not make up for it.
    std::vector<uint8_t> unsigned_ = font;
    unsigned_[0] = 'x';
    EXPECT_FALSE(isWellFormedFontFile(unsigned_));
    // A directory that claims more tables than the file holds.
    std::vector<uint8_t> manyTables = font;
    // A count of 0xFFFF needs a directory of 12 + 65535 * 16 = 1048572 bytes, against the 300
    // passed in.
    manyTables[4] = 0xFF;
    manyTables[5] = 0xFF;
    EXPECT_FALSE(
        isWellFormedFontFile(std::vector<uint8_t>(manyTables.begin(), manyTables.begin() + 300)));
}

TEST(Theme, SetsTheTablesSizesAndColoursAndNothingElse) {
    HeadlessGui gui(ImVec2(100, 100));
    ImGuiStyle style;  // the library's dark default
    // Copied before applyTheme() runs, as the reference for the values that must stay as they
    // were.
    const ImGuiStyle untouched = style;
    applyTheme(style);

    EXPECT_EQ(style.WindowPadding.x, 6);
    EXPECT_EQ(style.WindowPadding.y, 6);
    EXPECT_EQ(style.WindowRounding, 4);
    EXPECT_EQ(style.WindowBorderSize, 1);
    EXPECT_EQ(style.FramePadding.x, 4);
    EXPECT_EQ(style.FramePadding.y, 2);
    EXPECT_EQ(style.FrameRounding, 3);
    EXPECT_EQ(style.FrameBorderSize, 1);
    EXPECT_EQ(style.ItemSpacing.x, 4);
    EXPECT_EQ(style.ItemSpacing.y, 4);
    EXPECT_EQ(style.ScrollbarRounding, 3);
    EXPECT_EQ(style.GrabRounding, 3);

    struct Colour {
        ImGuiCol slot;
        float r, g, b, a;
    };
    // These rows cover only some of the colour slots; a change to another slot goes unnoticed
    // until it gets a row here.
    const Colour colours[] = {
        {ImGuiCol_Text, 1, 1, 1, 1},
        {ImGuiCol_TextDisabled, 0.494f, 0.478f, 0.588f, 1},
        {ImGuiCol_WindowBg, 0.149f, 0.141f, 0.18f, 1},
        {ImGuiCol_PopupBg, 0.204f, 0.192f, 0.243f, 1},
        {ImGuiCol_Border, 0.408f, 0.384f, 0.541f, 0.6f},
        {ImGuiCol_BorderShadow, 0, 0, 0, 0},
        {ImGuiCol_FrameBgActive, 0.102f, 0.094f, 0.133f, 1},
        {ImGuiCol_TitleBgActive, 0.204f, 0.192f, 0.243f, 1},
        {ImGuiCol_ScrollbarGrab, 0.408f, 0.384f, 0.541f, 1},
        {ImGuiCol_SliderGrabActive, 0.235f, 0.878f, 0.902f, 1},
        {ImGuiCol_Button, 0.22f, 0.212f, 0.282f, 1},
        {ImGuiCol_ButtonHovered, 0.275f, 0.267f, 0.349f, 1},
        {ImGuiCol_HeaderActive, 0.22f, 0.36f, 0.42f, 1},
        {ImGuiCol_Separator, 0.408f, 0.384f, 0.541f, 0.5f},
        {ImGuiCol_Tab, 0.22f, 0.212f, 0.282f, 1},
        {kColTabSelected, 0.165f, 0.275f, 0.314f, 1},
    };
    for (const Colour& c : colours) {
        const ImVec4& v = style.Colors[c.slot];
        // EXPECT_FLOAT_EQ allows a few units in the last place. The slot's name goes into the
        // message because all rows fail on the same lines.
        EXPECT_FLOAT_EQ(v.x, c.r) << ImGui::GetStyleColorName(c.slot);
        EXPECT_FLOAT_EQ(v.y, c.g) << ImGui::GetStyleColorName(c.slot);
        EXPECT_FLOAT_EQ(v.z, c.b) << ImGui::GetStyleColorName(c.slot);
        EXPECT_FLOAT_EQ(v.w, c.a) << ImGui::GetStyleColorName(c.slot);
    }
    // What the tables leave out keeps the library's values.
    EXPECT_EQ(style.ScrollbarSize, untouched.ScrollbarSize);
    EXPECT_EQ(style.ChildRounding, untouched.ChildRounding);
    EXPECT_EQ(style.IndentSpacing, untouched.IndentSpacing);
    for (ImGuiCol slot : {ImGuiCol_PlotLines, ImGuiCol_ResizeGrip, ImGuiCol_TextSelectedBg,
                          ImGuiCol_ModalWindowDimBg, ImGuiCol_TabUnfocused})
        EXPECT_EQ(style.Colors[slot].x, untouched.Colors[slot].x) << ImGui::GetStyleColorName(slot);
}
