#include "ui/theme.h"

#include <imgui.h>

#include <cstring>

#include "app/viewer_state.h"
#include "decode/frame_image.h"
#include "ui/imgui_compat.h"
#include "ui/ui.h"

namespace {

constexpr float fontPixels = 13.0f;

// The Geometric Shapes block (squares, triangles, circles), the en dash and ellipsis of the
// Open dialog's Missing line and the em dash of its estimate. The atlas keeps a pointer to
// this table until it is built, after start-up, so it must outlive the call that adds the font.
const ImWchar geometricShapes[] = {0x2013, 0x2014, 0x2026, 0x2026, 0x25A0, 0x25FF, 0};

uint32_t readBigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
}

uint32_t tag(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

bool isFontSignature(uint32_t signature) {
    return signature == 0x00010000 || signature == tag("true") || signature == tag("OTTO") ||
           signature == tag("typ1") || signature == 0x31000000;  // "1\0\0\0"
}

// Sets `directory` to where the first font's table directory starts: 0 for a single font, the
// first entry of the offset table for a collection. False when the bytes are neither.
bool findFontDirectory(const std::vector<uint8_t>& bytes, uint64_t& directory) {
    if (bytes.size() < 12) return false;
    uint32_t signature = readBigEndian32(bytes, 0);
    directory = 0;
    if (signature == tag("ttcf")) {
        if (readBigEndian32(bytes, 8) == 0 || bytes.size() < 16) return false;
        directory = readBigEndian32(bytes, 12);
        if (directory + 12 > bytes.size()) return false;
        signature = readBigEndian32(bytes, static_cast<size_t>(directory));
    }
    return isFontSignature(signature);
}

}  // namespace

const std::vector<std::string>& symbolFontCandidates() {
    static const std::vector<std::string> candidates = {
        "C:\\Windows\\Fonts\\seguisym.ttf",
        "C:\\Windows\\Fonts\\segoeui.ttf",
        "C:\\Windows\\Fonts\\arial.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return candidates;
}

bool isWellFormedFontFile(const std::vector<uint8_t>& bytes) {
    uint64_t directory = 0;
    if (!findFontDirectory(bytes, directory)) return false;
    const uint64_t size = bytes.size();
    const uint64_t tableCount =
        static_cast<uint64_t>(bytes[directory + 4]) << 8 | bytes[directory + 5];
    if (tableCount == 0 || directory + 12 + tableCount * 16 > size) return false;
    bool cmap = false, head = false, hhea = false, hmtx = false, glyf = false, loca = false,
         cff = false;
    for (uint64_t i = 0; i < tableCount; ++i) {
        size_t record = static_cast<size_t>(directory + 12 + i * 16);
        uint64_t offset = readBigEndian32(bytes, record + 8);
        uint64_t length = readBigEndian32(bytes, record + 12);
        if (offset + length > size) return false;  // cut short: the atlas would read past it
        uint32_t name = readBigEndian32(bytes, record);
        cmap |= name == tag("cmap");
        head |= name == tag("head");
        hhea |= name == tag("hhea");
        hmtx |= name == tag("hmtx");
        glyf |= name == tag("glyf");
        loca |= name == tag("loca");
        cff |= name == tag("CFF ");
    }
    // The tables the atlas's TrueType reader refuses to start without.
    return cmap && head && hhea && hmtx && ((glyf && loca) || cff);
}

bool addInterfaceFonts(const std::vector<std::string>& candidates) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.AddFontDefault();
    ImFontConfig merge;
    merge.MergeMode = true;
    merge.PixelSnapH = true;
    for (const std::string& path : candidates) {
        // Read and checked here rather than handed to AddFontFromFileTTF: the atlas stops the
        // program on a path it cannot open or on bytes that are no font.
        std::vector<uint8_t> bytes = readFileBytes(path);
        if (bytes.empty() || !isWellFormedFontFile(bytes)) continue;
        // The atlas takes the copy over and frees it with its own allocator.
        void* copy = ImGui::MemAlloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        if (atlas.AddFontFromMemoryTTF(copy, static_cast<int>(bytes.size()), fontPixels, &merge,
                                       geometricShapes))
            return true;
    }
    return false;
}

void applyTheme(ImGuiStyle& style) {
    style.WindowPadding = ImVec2(6, 6);
    style.WindowRounding = 4;
    style.WindowBorderSize = 1;
    style.FramePadding = ImVec2(4, 2);
    style.FrameRounding = 3;
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(4, 4);
    style.ScrollbarRounding = 3;
    style.GrabRounding = 3;

    // Five dark violet-grey steps, a lighter violet for borders, a cyan accent, a teal for
    // selected headers and tabs.
    const ImVec4 pressed(0.102f, 0.094f, 0.133f, 1), background(0.149f, 0.141f, 0.18f, 1);
    const ImVec4 raised(0.204f, 0.192f, 0.243f, 1), control(0.22f, 0.212f, 0.282f, 1);
    const ImVec4 hover(0.275f, 0.267f, 0.349f, 1), violet(0.408f, 0.384f, 0.541f, 1);
    const ImVec4 accent(0.235f, 0.878f, 0.902f, 1), teal(0.165f, 0.275f, 0.314f, 1);
    const ImVec4 headerHover(0.22f, 0.36f, 0.42f, 1);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_TextDisabled] = ImVec4(0.494f, 0.478f, 0.588f, 1);
    c[ImGuiCol_WindowBg] = background;
    c[ImGuiCol_ChildBg] = background;
    c[ImGuiCol_PopupBg] = raised;
    c[ImGuiCol_Border] = ImVec4(violet.x, violet.y, violet.z, 0.6f);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = control;
    c[ImGuiCol_FrameBgHovered] = hover;
    c[ImGuiCol_FrameBgActive] = pressed;
    c[ImGuiCol_TitleBg] = background;
    c[ImGuiCol_TitleBgActive] = raised;
    c[ImGuiCol_TitleBgCollapsed] = background;
    c[ImGuiCol_MenuBarBg] = raised;
    c[ImGuiCol_ScrollbarBg] = background;
    c[ImGuiCol_ScrollbarGrab] = violet;
    c[ImGuiCol_CheckMark] = accent;
    c[ImGuiCol_SliderGrab] = accent;
    c[ImGuiCol_SliderGrabActive] = accent;
    c[ImGuiCol_Button] = control;
    c[ImGuiCol_ButtonHovered] = hover;
    c[ImGuiCol_ButtonActive] = pressed;
    c[ImGuiCol_Header] = teal;
    c[ImGuiCol_HeaderHovered] = headerHover;
    c[ImGuiCol_HeaderActive] = headerHover;
    c[ImGuiCol_Separator] = ImVec4(violet.x, violet.y, violet.z, 0.5f);
    c[ImGuiCol_TabHovered] = hover;
    c[ImGuiCol_Tab] = control;
    c[kColTabSelected] = teal;
}

void setUpFontsAndTheme() {
    gViewer.customFontLoaded = addInterfaceFonts(symbolFontCandidates());
    applyTheme(ImGui::GetStyle());
}
