// The Open dialog: input type, load size, step and In/Out for the chosen file, the frame count
// and a memory estimate, and Accept. It fills the whole window until a sequence is activated.
#include "ui/open_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "app/activation.h"
#include "app/compare.h"
#include "app/frames.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "decode/frame_image.h"
#include "platform/platform.h"
#include "ui/imgui_compat.h"
#include "ui/ui.h"

namespace {

ImVec4 rgba(int r, int g, int b, int a) {
    return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                  static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
}

// A choice index from a combo, kept inside its table whatever was stored in the state.
int tableValue(const std::array<int, 3>& table, int choice) {
    return table[static_cast<size_t>(std::clamp(choice, 0, 2))];
}

const char* const inputTypeItems[] = {"Sequence", "Single"};
const char* const sizeItems[] = {"1", "0.5", "0.25"};
const char* const stepItems[] = {"1", "2", "3"};
const char* const pixelsItems[] = {"8-bit", "Float"};

constexpr float columnWidth = 220;
constexpr float browseWidth = 70;
constexpr float acceptWidth = 130;
// Accept and "Open as B" side by side in the column.
constexpr float pairedButtonWidth = 106;
constexpr float pairedButtonGap = 8;
constexpr float compareNameGap = 6;
constexpr float acceptHeight = 28;
constexpr float acceptYSequence = 226;
constexpr float acceptYSingle = 130;
// The Pixels row, for high-dynamic-range files, takes Accept's place; Accept and what lies
// below it move down by the row.
constexpr float pixelsRowHeight = openDialogPixelsRowHeight;
constexpr float pixelsLabelWidth = 60;
// Where a path problem is named: in place of Total and the estimate in the Sequence layout,
// below Accept in the Single one, which has no room above it.
constexpr float problemYSequence = 178;
constexpr float problemYSingle = 166;
constexpr float problemLineStep = 22;
constexpr float problemLineStepSingle = 16;
// Total at 178, then Accept at 226: a Missing line between them moves the estimate down into
// the room left above Accept, three lines 16 apart instead of two 22 apart. An estimate over the
// cache's budget takes two lines more below it, and Accept moves down by them.
constexpr float estimateYSequence = 200;
constexpr float missingYSequence = 194;
constexpr float estimateYBelowMissing = 210;
constexpr float estimateLineStep = 16;
constexpr float overBudgetHeight = openDialogOverBudgetHeight;
const ImVec4 warningColour(1.0f, 176.0f / 255.0f, 64.0f / 255.0f, 1.0f);

// The combo box is drawn light with black text inside the dark dialog; the caller pops 12.
void pushComboColours() {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, rgba(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, rgba(240, 240, 240, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, rgba(229, 241, 251, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(0, 0, 0, 255));
    ImGui::PushStyleColor(ImGuiCol_Button, rgba(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgba(229, 241, 251, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgba(204, 228, 247, 255));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, rgba(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_Header, rgba(204, 228, 247, 255));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, rgba(229, 241, 251, 255));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, rgba(204, 228, 247, 255));
    ImGui::PushStyleColor(ImGuiCol_Border, rgba(134, 134, 134, 255));
}
constexpr int comboColourCount = 12;

void pushDragColours() {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, rgba(30, 30, 30, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, rgba(42, 42, 42, 255));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, rgba(42, 42, 42, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(255, 255, 255, 255));
    ImGui::PushStyleColor(ImGuiCol_Border, rgba(200, 200, 200, 255));
}
constexpr int dragColourCount = 5;

void pushAcceptColours() {
    ImGui::PushStyleColor(ImGuiCol_Button, rgba(253, 253, 253, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgba(229, 241, 251, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgba(204, 228, 247, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(0, 0, 0, 255));
    ImGui::PushStyleColor(ImGuiCol_Border, rgba(173, 173, 173, 255));
}
constexpr int acceptColourCount = 5;

void labelAt(float x, float y, const char* text) {
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::TextUnformatted(text);
}

void comboAt(float x, float y, float width, const char* id, int* choice, const char* const items[],
             int itemCount) {
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::SetNextItemWidth(width);
    pushComboColours();
    ImGui::Combo(id, choice, items, itemCount);
    ImGui::PopStyleColor(comboColourCount);
}

void dragAt(float x, float y, const char* id, int* value, int low, int high) {
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::SetNextItemWidth(64);
    pushDragColours();
    ImGui::DragInt(id, value, 0.5f, low, high, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopStyleColor(dragColourCount);
}

// What the dialog names in place of the count: a problem of the path itself, else why the last
// Accept opened nothing.
PathProblem shownProblem(const OpenDialogState& s) {
    return s.pathProblem != PathProblem::none ? s.pathProblem : s.acceptProblem;
}

void drawFrameDigits(const OpenDialogState& state, float x, float y, int position) {
    std::string label = frameDigitsLabel(state.candidates, position);
    if (label.empty()) return;
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::TextDisabled("%s", label.c_str());
}

// The font drawn with may lack the en dash and the ellipsis (the built-in one has Latin-1
// only, the system font may be missing): plain ASCII then, rather than question marks.
std::string withDrawablePunctuation(std::string text) {
    const ImFont* font = ImGui::GetFont();
    if (font && font->FindGlyphNoFallback(0x2013) && font->FindGlyphNoFallback(0x2014) &&
        font->FindGlyphNoFallback(0x2026))
        return text;
    auto replaceAll = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to), at += to.size();
    };
    replaceAll("\u2013", "-");
    replaceAll("\u2014", "-");
    replaceAll("\u2026", "...");
    return text;
}

// The Missing line for the chosen In..Out, found when they or the candidates changed: as many
// ranges as fit in `maxWidth`.
const std::string& missingLineFor(OpenDialogState& s, float maxWidth) {
    if (s.missingKnown && s.missingIn == s.inPosition && s.missingOut == s.outPosition)
        return s.missingLine;
    s.missingKnown = true;
    s.missingIn = s.inPosition;
    s.missingOut = s.outPosition;
    const MissingNumbers missing = findMissingNumbers(s.candidates, s.inPosition, s.outPosition);
    for (size_t shown = missingRangesKept + 1; shown-- > 0;) {
        s.missingLine = withDrawablePunctuation(missingNumbersText(missing, shown));
        if (ImGui::CalcTextSize(s.missingLine.c_str()).x <= maxWidth) break;
    }
    return s.missingLine;
}

void drawSequenceRows(OpenDialogState& s, float x0) {
    labelAt(x0 + 114, 70, "Step:");
    comboAt(x0 + 114, 90, 100, "##step", &s.stepChoice, stepItems, 3);

    labelAt(x0, 126, "In:");
    dragAt(x0 + 36, 124, "##in", &s.inPosition, 1, s.outPosition);
    s.inPosition = clampInPosition(s.inPosition, s.outPosition);
    drawFrameDigits(s, x0 + 104, 126, s.inPosition);

    labelAt(x0, 152, "Out:");
    dragAt(x0 + 36, 150, "##out", &s.outPosition, s.inPosition, s.candidateCount);
    s.outPosition = clampOutPosition(s.outPosition, s.inPosition, s.candidateCount);
    drawFrameDigits(s, x0 + 104, 152, s.outPosition);

    if (shownProblem(s) != PathProblem::none) return;  // named in place of the count instead
    int total = openTotalFrames(s.inPosition, s.outPosition, tableValue(stepChoices, s.stepChoice));
    ImGui::SetCursorPos(ImVec2(x0, 178));
    ImGui::TextUnformatted(totalFramesText(total).c_str());
    std::string estimate = memoryEstimateText(s.probeWidth, s.probeHeight, dialogFrameFormat(s),
                                              tableValue(sizeDivisors, s.sizeChoice), total,
                                              s.otherClipBytes);
    // The line may run past the column, but not out of the window.
    const std::string& missing = missingLineFor(s, ImGui::GetWindowWidth() - x0 - 6);
    float estimateY = estimateYSequence;
    if (!missing.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, warningColour);
        labelAt(x0, missingYSequence, missing.c_str());
        ImGui::PopStyleColor();
        estimateY = estimateYBelowMissing;
    }
    if (!estimateOverBudget(s)) {
        ImGui::SetCursorPos(ImVec2(x0, estimateY));
        ImGui::Text("%s", estimate.c_str());
        return;
    }
    // The estimate, then why it matters, as one sentence in the warning colour.
    const std::array<std::string, 2> lines = overBudgetLines(s.cacheBudgetBytes);
    ImGui::PushStyleColor(ImGuiCol_Text, warningColour);
    labelAt(x0, estimateY, withDrawablePunctuation(estimate + " \u2014").c_str());
    labelAt(x0, estimateY + estimateLineStep, lines[0].c_str());
    labelAt(x0, estimateY + 2 * estimateLineStep, lines[1].c_str());
    ImGui::PopStyleColor();
}

PathProblem pathProblemOf(const std::string& path) {
    if (path.empty()) return PathProblem::none;  // nothing chosen yet; Accept is off anyway
    if (!pathExists(path)) return PathProblem::notFound;
    if (!isReadableRegularFile(path)) return PathProblem::notReadable;
    return PathProblem::none;
}

// Two lines in a warning colour: what is wrong, then the file's name (the whole path when it
// has no name part, as "/tmp/"), cut in the middle to the column's width.
void drawPathProblem(const OpenDialogState& s, const std::string& path, float x0, bool sequence) {
    std::string name = std::filesystem::u8path(path).filename().u8string();
    if (name.empty()) name = path;
    name = elideMiddle(name, columnWidth,
                       [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; });
    const float y = sequence ? problemYSequence
                             : problemYSingle + (pixelsRowShown(s) ? pixelsRowHeight : 0.0f);
    const float step = sequence ? problemLineStep : problemLineStepSingle;
    ImGui::PushStyleColor(ImGuiCol_Text, warningColour);
    labelAt(x0, y, pathProblemHeading(shownProblem(s)));
    labelAt(x0, y + step, name.c_str());
    ImGui::PopStyleColor();
}

void drawPixelsRow(OpenDialogState& s, float x0, float y) {
    labelAt(x0, y + 2, "Pixels:");
    if (s.floatRequired) {
        labelAt(x0 + pixelsLabelWidth, y + 2, "Float, for the OCIO views");
        return;
    }
    int choice = s.floatPixels ? 1 : 0;
    comboAt(x0 + pixelsLabelWidth, y, 100, "##pixels", &choice, pixelsItems, 2);
    s.floatPixels = choice == 1;
}

// "Browse…", or "Browse..." where the font has no ellipsis.
const char* browseLabel() {
    const ImFont* font = ImGui::GetFont();
    return font && font->FindGlyphNoFallback(0x2026) ? "Browse\xE2\x80\xA6" : "Browse...";
}

// Enter is taken whatever control has the keyboard focus, repeats included.
bool enterPressed() {
    return isNamedKeyPressed(ImGuiKey_Enter, true) || isNamedKeyPressed(kKeyKeypadEnter, true);
}

// What the other sequence's frames take beside the one chosen: B's as it is loaded while the
// dialog opens a new A, or the --compare sequence's whole run at the dialog's size, probed once.
uint64_t otherClipBytesFor(OpenDialogState& s) {
    if (!s.comparePath.empty()) {
        if (s.compareProbedPath != s.comparePath) {
            s.compareProbedPath = s.comparePath;
            const std::vector<std::string> run = scanSequence(s.comparePath);
            s.compareCount = static_cast<int>(std::min<size_t>(run.size(), INT32_MAX));
            ImageProbe probe;
            if (!run.empty()) probeImageSize(run.front(), probe);
            s.compareProbeWidth = probe.width;
            s.compareProbeHeight = probe.height;
            s.compareProbeFormat = probe.format;
            s.compareProbeHighDynamicRange = probe.highDynamicRange;
        }
        const PixelFormat format = s.compareProbeHighDynamicRange && s.floatPixels
                                       ? PixelFormat::RgbaHalf
                                       : s.compareProbeFormat;
        const int total = openTotalFrames(1, s.compareCount, tableValue(stepChoices, s.stepChoice));
        return estimatedMemoryBytes(s.compareProbeWidth, s.compareProbeHeight, format,
                                    tableValue(sizeDivisors, s.sizeChoice), total);
    }
    if (!compareOpen(gViewer)) return 0;
    const Clip& b = clipB(gViewer);
    return frameByteSize(b.nativeWidth, b.nativeHeight, b.nativeFormat) *
           static_cast<uint64_t>(b.frameCount);
}

}  // namespace

int clampInPosition(int inPosition, int outPosition) {
    if (outPosition < inPosition) return outPosition;
    return std::max(inPosition, 1);
}

int clampOutPosition(int outPosition, int inPosition, int candidateCount) {
    if (candidateCount < outPosition) return candidateCount;
    return std::max(outPosition, inPosition);
}

int openTotalFrames(int inPosition, int outPosition, int step) {
    int total = (outPosition - inPosition) / std::max(step, 1) + 1;
    return total > 0 ? total : 0;
}

std::string totalFramesText(int total) {
    return total == 1 ? "Total: 1 frame" : "Total: " + std::to_string(total) + " frames";
}

uint64_t estimatedMemoryBytes(int probeWidth, int probeHeight, PixelFormat probeFormat,
                              int sizeDivisor, int total) {
    if (probeWidth <= 0 || probeHeight <= 0) return 0;
    const int d = std::max(sizeDivisor, 1);
    return frameByteSize(std::max(1, probeWidth / d), std::max(1, probeHeight / d), probeFormat) *
           static_cast<uint64_t>(std::max(total, 0));
}

std::string memorySizeText(uint64_t bytes) {
    constexpr uint64_t mebibyte = uint64_t{1} << 20;
    constexpr uint64_t gibibyte = uint64_t{1} << 30;
    char text[48];
    // Small frames read "48.0 KB", never "0.0 MB".
    if (bytes * 10 < mebibyte)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    else if (bytes < gibibyte)
        std::snprintf(text, sizeof text, "%.1f MB",
                      static_cast<double>(bytes) / static_cast<double>(mebibyte));
    else
        std::snprintf(text, sizeof text, "%.2f GB",
                      static_cast<double>(bytes) / static_cast<double>(gibibyte));
    return text;
}

std::string memoryEstimateText(int probeWidth, int probeHeight, PixelFormat probeFormat,
                               int sizeDivisor, int total, uint64_t otherClipBytes) {
    if (probeWidth <= 0 || probeHeight <= 0) return "Estimated RAM: ---";
    return "Estimated RAM: " +
           memorySizeText(
               estimatedMemoryBytes(probeWidth, probeHeight, probeFormat, sizeDivisor, total) +
               otherClipBytes);
}

bool estimateOverBudget(const OpenDialogState& s) {
    if (s.inputType != 0 || s.pathProblem != PathProblem::none || s.cacheBudgetBytes == 0)
        return false;
    const int total =
        openTotalFrames(s.inPosition, s.outPosition, tableValue(stepChoices, s.stepChoice));
    return estimatedMemoryBytes(s.probeWidth, s.probeHeight, dialogFrameFormat(s),
                                tableValue(sizeDivisors, s.sizeChoice), total) +
               s.otherClipBytes >
           s.cacheBudgetBytes;
}

std::array<std::string, 2> overBudgetLines(uint64_t budgetBytes) {
    // The dialog's column holds some 37 characters of its font: the sentence is broken at its
    // colon, where each half fits.
    return {"over the " + memorySizeText(budgetBytes) + " cache:",
            "frames will be decoded as they play"};
}

bool pixelsRowShown(const OpenDialogState& state) { return state.probeHighDynamicRange; }

PixelFormat dialogFrameFormat(const OpenDialogState& state) {
    if (state.probeHighDynamicRange && (state.floatPixels || state.floatRequired))
        return PixelFormat::RgbaHalf;
    return state.probeFormat;
}

std::string openDialogTitle(const std::string& path) {
    return "Open \xE2\x80\x94 " + std::filesystem::u8path(path).filename().u8string();
}

std::string frameDigitsLabel(const std::vector<std::string>& candidates, int position) {
    if (position < 1 || static_cast<size_t>(position) > candidates.size()) return {};
    return "(" + frameDigits(candidates[static_cast<size_t>(position) - 1]) + ")";
}

std::string elideMiddle(const std::string& text, float maxWidth,
                        const std::function<float(const std::string&)>& width) {
    if (width(text) <= maxWidth) return text;
    // Byte offsets where a UTF-8 character starts, and the end.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    const size_t characters = starts.size() - 1;
    auto keeping = [&](size_t kept) {
        const size_t head = kept / 2, tail = kept - head;
        return text.substr(0, starts[head]) + "..." + text.substr(starts[characters - tail]);
    };
    // The most characters kept that still fit; fewer always fit no worse.
    size_t low = 0, high = characters;  // keeping(low) is the answer if nothing larger fits
    while (low + 1 < high) {
        const size_t middle = (low + high) / 2;
        if (width(keeping(middle)) <= maxWidth)
            low = middle;
        else
            high = middle;
    }
    return keeping(low);
}

bool setUpOpenDialog(OpenDialogState& state, const std::string& pendingPath) {
    if (pendingPath == state.dialogPath) return false;
    state.dialogPath = pendingPath;
    // Asked once here, not on every frame: a missing or unreadable file is named in the dialog
    // rather than leaving an Accept that does nothing.
    state.pathProblem = pathProblemOf(pendingPath);
    state.acceptProblem = PathProblem::none;
    state.inputType = 0;
    state.sizeChoice = 0;
    state.stepChoice = 0;
    state.candidates = scanSequence(pendingPath);
    state.missingKnown = false;
    state.inPosition = 1;
    state.probeWidth = 0;
    state.probeHeight = 0;
    state.probeFormat = PixelFormat::Rgba8;
    state.probeHighDynamicRange = false;
    if (state.candidates.empty()) {
        state.candidateCount = 1;
        state.outPosition = 1;
    } else {
        state.candidateCount =
            static_cast<int>(std::min<size_t>(state.candidates.size(), INT32_MAX));
        state.outPosition = state.candidateCount;
        // The first in sorted order, which need not be the chosen file.
        ImageProbe probe;
        probeImageSize(state.candidates.front(), probe);
        state.probeWidth = probe.width;
        state.probeHeight = probe.height;
        state.probeFormat = probe.format;
        state.probeHighDynamicRange = probe.highDynamicRange;
    }
    return true;
}

std::optional<OpenOptions> drawOpenDialogWindow(OpenDialogState& s, const std::string& pendingPath,
                                                float width, float height) {
    const bool sequence = s.inputType == 0;

    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, rgba(45, 45, 48, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(232, 232, 232, 255));

    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::Begin("##launch", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);

    const float x0 = width * 0.5f - columnWidth * 0.5f;
    labelAt(x0, 14, "Input Type:");
    // A way on from any path, a missing one most of all: the file dialog in its folder.
    ImGui::SetCursorPos(ImVec2(x0 + columnWidth - browseWidth, 10));
    pushAcceptColours();
    s.browseClicked = ImGui::Button(browseLabel(), ImVec2(browseWidth, 0));
    ImGui::PopStyleColor(acceptColourCount);
    comboAt(x0, 34, columnWidth, "##type", &s.inputType, inputTypeItems, 2);
    labelAt(x0, 70, "Size:");
    comboAt(x0, 90, 100, "##size", &s.sizeChoice, sizeItems, 3);
    if (sequence) drawSequenceRows(s, x0);

    if (shownProblem(s) != PathProblem::none) drawPathProblem(s, pendingPath, x0, sequence);

    float acceptY = sequence ? acceptYSequence : acceptYSingle;
    if (estimateOverBudget(s)) acceptY += overBudgetHeight;
    if (pixelsRowShown(s)) {
        drawPixelsRow(s, x0, acceptY);
        acceptY += pixelsRowHeight;
    }
    const bool canAccept = !pendingPath.empty() && s.pathProblem == PathProblem::none;
    if (!canAccept) ImGui::BeginDisabled(true);
    const bool paired = s.openAsBOffered;
    const float buttonWidth = paired ? pairedButtonWidth : acceptWidth;
    const float buttonsWidth = paired ? 2 * pairedButtonWidth + pairedButtonGap : acceptWidth;
    ImGui::SetCursorPos(ImVec2(width * 0.5f - buttonsWidth * 0.5f, acceptY));
    const bool enter = enterPressed();
    pushAcceptColours();
    const bool clicked = ImGui::Button("Accept", ImVec2(buttonWidth, acceptHeight));
    bool clickedAsB = false;
    if (paired) {
        ImGui::SameLine(0, pairedButtonGap);
        clickedAsB = ImGui::Button("Open as B", ImVec2(buttonWidth, acceptHeight));
    }
    ImGui::PopStyleColor(acceptColourCount);
    s.acceptedAsB = clickedAsB && canAccept;
    if (!s.comparePath.empty()) {
        std::string name = std::filesystem::u8path(s.comparePath).filename().u8string();
        name = elideMiddle("B: " + name, columnWidth, [](const std::string& text) {
            return ImGui::CalcTextSize(text.c_str()).x;
        });
        labelAt(x0, acceptY + acceptHeight + compareNameGap, name.c_str());
    }
    std::optional<OpenOptions> accepted;
    if ((clicked || enter || clickedAsB) && canAccept) {
        accepted = OpenOptions{sequence,
                               tableValue(sizeDivisors, s.sizeChoice),
                               tableValue(stepChoices, s.stepChoice),
                               s.inPosition,
                               s.outPosition,
                               pendingPath,
                               s.floatPixels};
    }
    if (!canAccept) ImGui::EndDisabled();

    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
    return accepted;
}

void drawOpenDialog() {
    OpenDialogState& s = gViewer.openDialog;
    if (setUpOpenDialog(s, gViewer.pendingOpenPath))
        setWindowTitle(openDialogTitle(gViewer.pendingOpenPath));
    s.cacheBudgetBytes = viewerCacheBudget();
    s.comparePath = gViewer.pendingComparePath;
    s.openAsBOffered = s.comparePath.empty() && shownClip().frameCount > 0;
    s.otherClipBytes = otherClipBytesFor(s);

    const bool sequence = s.inputType == 0;
    const bool pixelsRow = pixelsRowShown(s);
    const bool overBudget = estimateOverBudget(s);
    if (sequence != s.windowSizedForSequence || pixelsRow != s.windowSizedForPixelsRow ||
        overBudget != s.windowSizedForOverBudget)
        sizeWindowForDialog(sequence, pixelsRow, overBudget);

    // The GLFW back end reads the window's size into the GUI at the start of every frame.
    ImVec2 size = ImGui::GetIO().DisplaySize;
    std::optional<OpenOptions> accepted =
        drawOpenDialogWindow(s, gViewer.pendingOpenPath, size.x, size.y);
    if (s.browseClicked) gViewer.browseRequested = true;
    // Activation runs to completion here, inside this GUI frame; it draws no GUI of its own.
    if (!accepted) return;
    if (s.acceptedAsB) {
        s.acceptProblem = openAsB(*accepted);
        return;
    }
    s.acceptProblem = accepted->sequence ? openSequence(*accepted) : openSingle(*accepted);
    if (s.acceptProblem != PathProblem::none || gViewer.pendingComparePath.empty()) return;
    // --compare: B with A's load size and step, over its whole run.
    OpenOptions b = *accepted;
    b.path = gViewer.pendingComparePath;
    b.inPosition = 1;
    b.outPosition = INT32_MAX;
    gViewer.pendingComparePath.clear();
    if (openAsB(b) != PathProblem::none)
        std::fprintf(stderr, "[Open] B could not be opened: %s\n", b.path.c_str());
}
