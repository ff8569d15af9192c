// The strip of controls along the bottom of the window: colour sliders, channel view and zoom
// buttons in the first row; with a sequence of two frames or more, the transport and the rate
// in the second and the current frame with the timeline in the third, which ends with the pixel
// readout while it is on (the first row does, for a single image). Above the first row, a top
// row holds float frames' exposure controls and names the OpenEXR layer shown when frame 0 has
// several. Every control writes the viewer's state directly and presents the frame at once
// when the picture changes.
#include "ui/control_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/colour_views.h"
#include "app/compare.h"
#include "app/frames.h"
#include "app/playback_health.h"
#include "app/presentation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "platform/printable_text.h"
#include "render/display_stages.h"
#include "render/render.h"
#include "render/zoom_rules.h"
#include "sequence/sequence.h"
#include "ui/seek_bar.h"
#include "ui/ui.h"
#include "ui/value_slider.h"

namespace {

constexpr float zoomButtonHeight = 34.0f;
constexpr float seekBarWidth = 282.0f;
constexpr float seekBarHeight = 24.0f;
constexpr int32_t fineStepFrames = 10;  // "<" and ">" with Shift
constexpr float layerNameGap = 12.0f;   // after the view selector
// A colour configuration's controls: its names are longer than the built-in views'.
constexpr float colourDisplayWidth = 96.0f;
constexpr float colourViewWidth = 128.0f;
constexpr float colourLookWidth = 96.0f;
constexpr float colourSpaceWidth = 96.0f;

const ImVec4 accentButton(0.235f, 0.878f, 0.902f, 1.0f);
const ImVec4 accentHovered(0.353f, 0.918f, 0.937f, 1.0f);
const ImVec4 accentPressed(0.157f, 0.749f, 0.784f, 1.0f);
const ImVec4 accentText(0.080f, 0.080f, 0.110f, 1.0f);
const ImVec4 playingButton(0.235f, 0.878f, 0.902f, 0.30f);

void applyOneToOne(Clip& clip, int32_t windowWidth, int32_t windowHeight) {
    if (!gViewer.window) return;
    const FrameImage* frame = getFrame(clip, gViewer.currentFrame);
    if (!frame || frame->width <= 0) return;
    const ReferenceSize reference =
        referenceSize(clip.nativeWidth, clip.nativeHeight, frame->width, frame->height);
    OneToOneZoom oneToOne =
        oneToOneZoom(windowWidth, windowHeight, viewerPanelHeightUnits(clip), reference.width);
    if (oneToOne.applies) setZoomScalingPan(oneToOne.zoom);
}

bool accentButtonIf(bool accent, const char* label, ImVec2 size) {
    if (accent) {
        ImGui::PushStyleColor(ImGuiCol_Button, accentButton);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accentHovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, accentPressed);
        ImGui::PushStyleColor(ImGuiCol_Text, accentText);
    }
    const bool clicked = ImGui::Button(label, size);
    if (accent) ImGui::PopStyleColor(4);
    return clicked;
}

void drawAdjustmentSliders() {
    for (int32_t i = 0; i < valueSliderCount; ++i) {
        const AdjustmentSlider& s = adjustmentSliders[static_cast<size_t>(i)];
        if (valueSlider(i, s.label, gViewer.look.*s.field, s.defaultValue, s.minValue, s.maxValue,
                        s.decimals))
            presentFrame();
        if (i + 1 < valueSliderCount) ImGui::SameLine(0, valueSliderGap);
    }
}

// The Range view's least and greatest value shown, the frame's own until one is dragged; a
// double-click gives the frame's own back, and with both the frame's own the view follows each
// frame's range again. A drag covers three times the frame's range from end to end. A layer of
// vectors shows -1 to 1 whatever the range: no range to show.
void drawRangeControls(Clip& clip) {
    const FrameImage* frame = frameIfReady(clip, gViewer.currentFrame);  // never a decode here
    if (frame && frame->vectorLayer) return;
    const ValueRange own = frame ? frame->valueRange : ValueRange{};
    const ShownRange frameRange = rangeShown(PictureLook{}, own);
    const ShownRange shown = rangeShown(gViewer.look, own);
    const float width = std::max(frameRange.max - frameRange.min, 0.001f);
    const float lowest = std::min(frameRange.min, shown.min) - width;
    const float highest = std::max(frameRange.max, shown.max) + width;
    float values[2] = {shown.min, shown.max};
    const float owns[2] = {frameRange.min, frameRange.max};
    const int32_t indices[2] = {rangeMinSliderIndex, rangeMaxSliderIndex};
    const char* labels[2] = {"MIN", "MAX"};
    bool changed = false;
    for (size_t i = 0; i < 2; ++i) {
        ImGui::SameLine(0, valueSliderGap);
        changed =
            valueSlider(indices[i], labels[i], values[i], owns[i], lowest, highest, 2) || changed;
    }
    if (!changed) return;
    gViewer.look.rangeFromFrame =
        sliderAtDefault(values[0], owns[0]) && sliderAtDefault(values[1], owns[1]);
    gViewer.look.rangeMin = values[0];
    gViewer.look.rangeMax = values[1];
    presentFrame();
}

// Float frames only, at the start of the top row: exposure in stops and the view that turns
// the exposed values into display values.
void drawExposureControls() {
    const AdjustmentSlider& s = exposureSlider;
    if (valueSlider(exposureSliderIndex, s.label, gViewer.look.*s.field, s.defaultValue, s.minValue,
                    s.maxValue, s.decimals))
        presentFrame();
    ImGui::SameLine(0, valueSliderGap + 1);
    ImGui::SetNextItemWidth(viewSelectorWidth);
    const size_t shown =
        std::min(static_cast<size_t>(gViewer.look.view), viewTransformNames.size() - 1);
    if (!ImGui::BeginCombo("##view", viewTransformNames[shown])) return;
    for (size_t k = 0; k < viewTransformNames.size(); ++k) {
        const bool selected = shown == k;
        if (ImGui::Selectable(viewTransformNames[k], selected)) {
            gViewer.look.view = static_cast<ViewTransform>(k);
            presentFrame();
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

// A combo of `names` (and `extra` after them when given) showing `shown`; the index chosen, or
// -1 when nothing was.
int32_t nameCombo(const char* id, float width, const std::string& shown,
                  const std::vector<std::string>& names, const char* extra = nullptr) {
    ImGui::SameLine(0, valueSliderGap + 1);
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo(id, printableText(shown).c_str())) return -1;
    int32_t chosen = -1;
    const size_t count = names.size() + (extra ? 1 : 0);
    for (size_t k = 0; k < count; ++k) {
        const std::string name = k < names.size() ? names[k] : extra;
        const bool selected = name == shown;
        ImGui::PushID(static_cast<int>(k));
        if (ImGui::Selectable(printableText(name).c_str(), selected))
            chosen = static_cast<int32_t>(k);
        ImGui::PopID();
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return chosen;
}

// With a colour configuration, in place of the built-in views: its displays when it has
// several, the chosen display's views and the data view after them, its looks ("None" first)
// when it has any.
void drawColourControls() {
    ColourViews& colour = gViewer.colour;
    const std::vector<std::string>& displays = colour.config.displays;
    if (displays.size() > 1) {
        const int32_t k = nameCombo("##display", colourDisplayWidth, colour.display, displays);
        if (k >= 0 && displays[static_cast<size_t>(k)] != colour.display) {
            colour.display = displays[static_cast<size_t>(k)];
            const std::vector<std::string> views = colourViewsOf(colour.config, colour.display);
            colour.view = views.empty() ? "" : views.front();
            showColourChoice();
        }
    }
    const std::vector<std::string> views = colourViewsOf(colour.config, colour.display);
    const char* dataView = viewTransformNames[static_cast<size_t>(ViewTransform::range)];
    const bool data = gViewer.look.view == ViewTransform::range || gViewer.look.colourView == 0;
    const int32_t v =
        nameCombo("##colourview", colourViewWidth, data ? dataView : colour.view, views, dataView);
    if (v >= 0 && static_cast<size_t>(v) < views.size()) {
        colour.view = views[static_cast<size_t>(v)];
        showColourChoice();
    } else if (v >= 0) {
        showDataView();
    }
    // The shown sequence's input space, until another sequence is opened.
    Clip& clip = shownClip();
    const int32_t in =
        nameCombo("##inputspace", colourSpaceWidth, clip.inputSpace, colour.config.spaces);
    if (in >= 0) {
        clip.inputSpace = colour.config.spaces[static_cast<size_t>(in)];
        showColourChoice();
    }
    if (colour.config.looks.empty()) return;
    std::vector<std::string> looks = {"None"};
    looks.insert(looks.end(), colour.config.looks.begin(), colour.config.looks.end());
    const int32_t l =
        nameCombo("##look", colourLookWidth, colour.look.empty() ? "None" : colour.look, looks);
    if (l >= 0) {
        colour.look = l == 0 ? "" : looks[static_cast<size_t>(l)];
        showColourChoice();
    }
}

void drawViewControls(Clip& clip) {
    if (colourConfigInUse(gViewer.colour.config)) {
        const AdjustmentSlider& s = exposureSlider;
        if (valueSlider(exposureSliderIndex, s.label, gViewer.look.*s.field, s.defaultValue,
                        s.minValue, s.maxValue, s.decimals))
            presentFrame();
        drawColourControls();
        if (gViewer.look.view == ViewTransform::range) drawRangeControls(clip);
        return;
    }
    drawExposureControls();
    if (gViewer.look.view == ViewTransform::range) drawRangeControls(clip);
}

// The OpenEXR layer shown, in what is left of the top row (the first row's width from rowX):
// shortened from the left so that it is never cut, even in the narrowest window. Drawn into the
// draw list over a reserved item as tall as a slider, centred on it, so that the row keeps the
// exposure row's height without float frames too.
void drawLayerName(const Clip& clip, float rowX) {
    const float room = rowX + panelFirstRowWidth - ImGui::GetCursorPosX();
    if (room <= 0) return;
    const std::string label =
        // A name may hold a newline or a tab (the file writes what it likes), which would draw
        // over two lines, into the row below.
        layerLabel(printableText(clip.layers.names[static_cast<size_t>(clip.layerShown)]),
                   clip.layerShown, static_cast<int32_t>(clip.layers.names.size()), room,
                   [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; });
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(room, valueSliderHeight));
    const float top = corner.y + (valueSliderHeight - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::GetWindowDrawList()->AddText(ImVec2(corner.x, top), ImGui::GetColorU32(ImGuiCol_Text),
                                        label.c_str());
}

// Above the first row, while float frames or several layers are shown: the exposure controls,
// then the name of the layer shown.
void drawTopRow(Clip& clip, float rowX) {
    ImGui::SetCursorPosX(rowX);
    const bool exposure = clipHoldsFloatFrames(clip) || colourConfigInUse(gViewer.colour.config);
    if (exposure) drawViewControls(clip);
    const bool layerKnown =
        clip.layerShown >= 0 && static_cast<size_t>(clip.layerShown) < clip.layers.names.size();
    if (!clipHasSeveralLayers(clip) || !layerKnown) return;
    if (exposure) ImGui::SameLine(0, layerNameGap);
    drawLayerName(clip, rowX);
}

// The first row's controls after the sliders stand where the panel's table puts them, which is
// what its width (the rows' centring, the window's least width) is computed from.
const PanelRowItem& rowItem(FirstRowControl control) {
    return firstRowControls[static_cast<size_t>(control)];
}
ImVec2 zoomButtonSize(FirstRowControl control) {
    return ImVec2(rowItem(control).width, zoomButtonHeight);
}

void drawChannelSelector() {
    ImGui::SameLine(0, rowItem(channelViewControl).gapBefore);
    ImGui::SetNextItemWidth(rowItem(channelViewControl).width);
    const int32_t shown =
        std::clamp(gViewer.look.channelMode, 0, static_cast<int32_t>(channelNames.size()) - 1);
    if (!ImGui::BeginCombo("##ch", channelNames[static_cast<size_t>(shown)])) return;
    for (int32_t k = 0; k < static_cast<int32_t>(channelNames.size()); ++k) {
        const bool selected = gViewer.look.channelMode == k;
        if (ImGui::Selectable(channelNames[static_cast<size_t>(k)], selected)) {
            gViewer.look.channelMode = k;
            presentFrame();
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void drawZoomButtons(Clip& clip, int32_t windowWidth, int32_t windowHeight) {
    ImGui::SameLine(0, rowItem(fitControl).gapBefore);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 1));
    if (ImGui::Button("FIT", zoomButtonSize(fitControl))) {
        fitToWindow(clip);
        presentFrame();
    }
    ImGui::SameLine(0, rowItem(oneToOneControl).gapBefore);
    if (ImGui::Button("1:1", zoomButtonSize(oneToOneControl))) {
        applyOneToOne(clip, windowWidth, windowHeight);
        presentFrame();
    }
    ImGui::SameLine(0, rowItem(zoomOutControl).gapBefore);
    const ZoomHighlight highlight = zoomHighlight(gViewer.displayScale);
    if (accentButtonIf(highlight.zoomOut, "-", zoomButtonSize(zoomOutControl))) {
        setZoomScalingPan(zoomOutButtonZoom(gViewer.zoom));
        presentFrame();
    }
    ImGui::SameLine(0, rowItem(zoomInControl).gapBefore);
    if (accentButtonIf(highlight.zoomIn, "+", zoomButtonSize(zoomInControl))) {
        setZoomScalingPan(zoomInButtonZoom(gViewer.zoom));
        presentFrame();
    }
    ImGui::PopStyleVar();
}

const char* playButtonLabel(bool playing) {
    // "###play": one identity whatever the label shows. U+25A0 and U+25B6 in UTF-8.
    if (gViewer.customFontLoaded) return playing ? "\xE2\x96\xA0###play" : "\xE2\x96\xB6###play";
    return playing ? "||###play" : "|>###play";
}

void drawRateSelector() {
    ImGui::SameLine(0, 12);
    ImGui::TextUnformatted("FPS:");
    ImGui::SameLine(0, 6);
    ImGui::SetNextItemWidth(70);
    // The selector shows the rate in use, also after the end of a loading pass has set 30.
    gViewer.controls.fpsChoiceIndex =
        fpsChoiceForRate(gViewer.controls.fpsChoiceIndex, gViewer.playbackFps);
    const bool loading = gViewer.loadingPass;
    if (loading) ImGui::BeginDisabled();
    // Tall enough for every rate at once: the regular height would hide some behind a scroll.
    if (ImGui::BeginCombo("##fps",
                          fpsChoices[static_cast<size_t>(gViewer.controls.fpsChoiceIndex)].label,
                          ImGuiComboFlags_HeightLarge)) {
        for (int32_t k = 0; k < static_cast<int32_t>(fpsChoices.size()); ++k) {
            const bool selected = gViewer.controls.fpsChoiceIndex == k;
            if (ImGui::Selectable(fpsChoices[static_cast<size_t>(k)].label, selected)) {
                gViewer.controls.fpsChoiceIndex = k;
                // While playing, the new rate runs from the frame now shown.
                setPlaybackRate(fpsChoices[static_cast<size_t>(k)].rate, clockMs());
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    if (loading) ImGui::EndDisabled();
}

constexpr float noticeGap = 12.0f;  // before each of the second row's notices

float textWidth(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// The rate line only while clocked playback runs: paused there is nothing to measure, and the
// loading pass shows frames as fast as they decode. Its text is not part of what the loop
// compares to decide on a window frame: it changes as playback shows frames, each of which is
// drawn anyway, and while a stall lowers the rate the playback tick asks for a window frame now
// and then (healthLineNeedsRedraw).
std::vector<std::string> currentRateForms() {
    if (!gViewer.playing || gViewer.loadingPass) return {};
    const PlaybackHealth& health = gViewer.playbackHealth;
    return rateLineForms(shownFramesPerSecond(health, clockMs()), health.droppedFrames);
}

void textInColour(const std::string& text, bool accent) {
    if (accent) ImGui::PushStyleColor(ImGuiCol_Text, accentButton);
    ImGui::TextUnformatted(text.c_str());
    if (accent) ImGui::PopStyleColor();
}

// What does not fit the second row: drawn whole, right-aligned, on a dark strip just above the
// panel, over the picture's bottom edge.
void drawNoticeStrip(const std::vector<std::pair<std::string, bool>>& texts, float panelTop) {
    if (texts.empty()) return;
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : "   ") + text.first;
    const ImVec2 size = ImGui::CalcTextSize(joined.c_str());
    const float right = ImGui::GetIO().DisplaySize.x - 6.0f;
    const ImVec2 corner(right - size.x - 8.0f, panelTop - size.y - 6.0f);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    draw->AddRectFilled(corner, ImVec2(right, panelTop), IM_COL32(20, 19, 26, 220), 3.0f);
    float x = corner.x + 4.0f;
    for (const auto& [text, accent] : texts) {
        draw->AddText(ImVec2(x, corner.y + 3.0f),
                      accent ? ImGui::GetColorU32(accentButton) : ImGui::GetColorU32(ImGuiCol_Text),
                      text.c_str());
        x += textWidth(text + "   ");
    }
}

// The rate line, frames dropped in the accent colour, and the files a render has written since
// opening (told, never loaded under the user's feet), in the row as room allows and whole in
// the strip otherwise.
void drawRowNotices(const Clip& clip, float panelTop) {
    const std::vector<std::string> rateForms = currentRateForms();
    const std::string notice = newFilesText(noticedFileCount(clip.runWatch));
    // The row's room right of the last item drawn (the rate selector), inside the padding.
    const float room =
        ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - ImGui::GetItemRectMax().x;
    const RowNoticesPlan plan = planRowNotices(room, noticeGap, notice, rateForms, textWidth);
    const bool dropped = gViewer.playbackHealth.droppedFrames > 0;
    if (plan.rateForm >= 0) {
        ImGui::SameLine(0, noticeGap);
        textInColour(rateForms[static_cast<size_t>(plan.rateForm)], dropped);
    }
    if (plan.noticeInRow) {
        ImGui::SameLine(0, noticeGap);
        textInColour(notice, true);
    }
    std::vector<std::pair<std::string, bool>> strip;
    if (plan.rateInStrip) strip.emplace_back(rateForms.front(), dropped);
    if (plan.noticeInStrip) strip.emplace_back(notice, true);
    const std::string noVersion = versionNoticeAt(gViewer.compare, clockMs());
    if (!noVersion.empty()) strip.emplace_back(noVersion, true);
    drawNoticeStrip(strip, panelTop);
}

void drawTransportRow(Clip& clip, float rowX, float panelTop) {
    ImGui::Spacing();
    ImGui::SetCursorPosX(rowX);
    if (ImGui::Button(gViewer.loopPlayback ? "LOOP###loop" : "ONCE###loop", ImVec2(70, 24)))
        gViewer.loopPlayback = !gViewer.loopPlayback;
    ImGui::SameLine(0, 12);
    if (ImGui::Button("|<", ImVec2(54, 24))) stopAndSeek(clip, gViewer.inFrame);
    ImGui::SameLine(0, 2);
    if (ImGui::Button("<", ImVec2(54, 24)))
        stopAndSeek(clip, gViewer.currentFrame - (ImGui::GetIO().KeyShift ? fineStepFrames : 1));
    ImGui::SameLine(0, 2);
    const bool playing = gViewer.playing;
    if (playing) ImGui::PushStyleColor(ImGuiCol_Button, playingButton);
    const bool toggled = ImGui::Button(playButtonLabel(playing), ImVec2(62, 24));
    if (playing) ImGui::PopStyleColor();
    if (toggled) togglePlayback(clip);  // no presentation: the playback tick presents
    ImGui::SameLine(0, 2);
    if (ImGui::Button(">", ImVec2(54, 24)))
        stopAndSeek(clip, gViewer.currentFrame + (ImGui::GetIO().KeyShift ? fineStepFrames : 1));
    ImGui::SameLine(0, 6);
    if (ImGui::Button(">|", ImVec2(54, 24))) stopAndSeek(clip, gViewer.outFrame);
    drawRateSelector();
    drawRowNotices(clip, panelTop);
}

void drawCurrentFrameField(Clip& clip) {
    ImGui::TextUnformatted("CURRENT:");
    ImGui::SameLine(0, 4);
    ImGui::SetNextItemWidth(54);
    const int32_t frameCount = clip.frameCount;
    int shown = gViewer.currentFrame + 1;  // frames count from 1 for the user
    if (ImGui::DragInt("##cur", &shown, 0.5f, 1, frameCount, "%d", ImGuiSliderFlags_AlwaysClamp))
        stopAndSeek(clip, std::clamp(shown, 1, frameCount) - 1);
}

void drawTimeline(Clip& clip) {
    ImGui::SameLine(0, 4);
    ViewerState& v = gViewer;
    const int32_t current = v.currentFrame, in = v.inFrame, out = v.outFrame;
    if (!seekBar(v.currentFrame, v.inFrame, v.outFrame, clip.frameCount,
                 ImVec2(seekBarWidth, seekBarHeight), v.loadingPass, clip.frameGapsAfter,
                 clip.cache.failedFrames))
        return;
    const SeekDragMode mode = seekDragMode();
    if ((mode == SeekDragMode::None || mode == SeekDragMode::Scrub) && v.currentFrame != current) {
        stopPlayback(clip);
        presentFrame();
    }
    // Moving the range keeps playback going; a playhead left outside it follows the marker.
    if (v.inFrame != in && v.currentFrame < v.inFrame) seekKeepingPlayback(clip, v.inFrame);
    if (v.outFrame != out && v.currentFrame > v.outFrame) seekKeepingPlayback(clip, v.outFrame);
}

// The current file's own number as its name writes it (0047 of shot_0047.exr): the index
// counts loaded frames from 1, which with a step or a range differs from the render's numbers.
void drawCurrentFileNumber(const Clip& clip) {
    const std::string& path = clipFramePath(clip, gViewer.currentFrame);
    if (path.empty()) return;
    const std::string digits = frameDigits(path);
    if (digits.empty()) return;
    ImGui::SameLine(0, 8);
    ImGui::TextDisabled("%s", digits.c_str());
}

// Readout lines that the row cannot hold: whole, on a dark strip above the panel (and above the
// rate line's strip, which may be there too), right-aligned as that one.
void drawReadoutStrip(const PixelReadoutLines& lines, float left, float width, float panelTop) {
    const float lineHeight = ImGui::GetTextLineHeight();
    const float right = left + width;
    const float bottom = panelTop - 2 * lineHeight - 16.0f;  // clear of the rate line's strip
    const ImVec2 corner(left - 4.0f, bottom - 2 * lineHeight - 6.0f);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    draw->AddRectFilled(corner, ImVec2(right + 4.0f, bottom), IM_COL32(20, 19, 26, 220), 3.0f);
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    draw->AddText(ImVec2(left, corner.y + 3.0f), colour, lines.position.data());
    draw->AddText(ImVec2(left, corner.y + 3.0f + lineHeight), colour, lines.colour.data());
}

// At the end of a row `rowHeight` high, while the readout is on and the pointer is over the
// picture (and over no window of the interface, such as an open list): the frame pixel under
// it and that pixel's bytes, on two short lines. Drawn into the draw list over a reserved item,
// so its height does not move the rows below; where the row has no room for them, on the
// strip above the panel, so that no value is ever cut.
void drawPixelReadout(Clip& clip, float rowHeight, float panelTop) {
    if (!gViewer.pixelReadout) return;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&pointer) || ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow))
        return;
    const std::optional<PixelUnderPointer> under = currentFramePixelAt(clip, pointer.x, pointer.y);
    if (!under) return;
    PixelReadoutLines lines = under->floatValues
                                  ? pixelReadoutLines(under->pixel.x, under->pixel.y, under->values)
                                  : pixelReadoutLines(under->pixel.x, under->pixel.y, under->rgba);
    const std::array<float, 3> own =
        under->floatValues
            ? std::array<float, 3>{under->values[0], under->values[1], under->values[2]}
            : std::array<float, 3>{under->rgba[0] / 255.0f, under->rgba[1] / 255.0f,
                                   under->rgba[2] / 255.0f};
    if (const std::optional<std::array<float, 3>> shown = displayedColour(own))
        addShownColour(lines, *shown);
    const ImVec2 first = ImGui::CalcTextSize(lines.position.data());
    const ImVec2 second = ImGui::CalcTextSize(lines.colour.data());
    const float width = std::max(first.x, second.x);
    constexpr float readoutGap = 12.0f;
    const float room =
        ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - ImGui::GetItemRectMax().x;
    const PixelReadoutPlace place =
        placePixelReadout(room, readoutGap, width, ImGui::GetIO().DisplaySize.x - 10.0f);
    if (!place.inRow) {
        drawReadoutStrip(lines, place.stripLeft, width, panelTop);
        return;
    }
    ImGui::SameLine(0, readoutGap);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, rowHeight));
    const float lineHeight = ImGui::GetTextLineHeight();
    const float top = corner.y + (rowHeight - 2 * lineHeight) * 0.5f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    draw->AddText(ImVec2(corner.x, top), colour, lines.position.data());
    draw->AddText(ImVec2(corner.x, top + lineHeight), colour, lines.colour.data());
}

void drawTimelineRow(Clip& clip, float rowX, float panelTop) {
    ImGui::Spacing();
    ImGui::SetCursorPosX(rowX);
    drawCurrentFrameField(clip);
    drawTimeline(clip);
    ImGui::SameLine(0, 4);
    char total[32];
    std::snprintf(total, sizeof total, "/ %d", clip.frameCount);
    ImGui::TextUnformatted(total);
    drawCurrentFileNumber(clip);
    drawPixelReadout(clip, seekBarHeight, panelTop);
}

}  // namespace

float panelRowStartX(float availableWidth) {
    return std::max((availableWidth - panelFirstRowWidth) * 0.5f, panelRowLeastInset);
}

ZoomHighlight zoomHighlight(float displayScale) {
    return {displayScale<0.9999f, displayScale> 1.0001f};
}

std::string layerLabel(const std::string& name, int32_t index, int32_t count, float room,
                       const std::function<float(const std::string&)>& textWidth) {
    const std::string lead =
        "LAYER " + std::to_string(index + 1) + "/" + std::to_string(count) + "  ";
    std::string label = lead + name;
    // Whole characters off the front of the name: its end tells layers apart (ViewLayer.Depth,
    // ViewLayer.Normal).
    for (size_t cut = 0; textWidth(label) > room && cut < name.size();) {
        ++cut;
        while (cut < name.size() && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) ++cut;
        label = lead + "..." + name.substr(cut);
    }
    return label;
}

PixelReadoutLines pixelReadoutLines(int32_t x, int32_t y, const uint8_t rgba[4]) {
    PixelReadoutLines lines;
    std::snprintf(lines.position.data(), lines.position.size(), "x %d  y %d", x, y);
    std::snprintf(lines.colour.data(), lines.colour.size(), "R %d G %d B %d A %d", rgba[0], rgba[1],
                  rgba[2], rgba[3]);
    return lines;
}

void addShownColour(PixelReadoutLines& lines, const std::array<float, 3>& shown) {
    auto code = [](float value) { return static_cast<int>(std::lround(value * 255.0f)); };
    const size_t used = std::strlen(lines.position.data());
    std::snprintf(lines.position.data() + used, lines.position.size() - used, "  shown %d %d %d",
                  code(shown[0]), code(shown[1]), code(shown[2]));
}

std::string readoutValueText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[24];
    std::snprintf(text, sizeof text, std::fabs(value) < 10000.0f ? "%.3f" : "%.1e",
                  static_cast<double>(value));
    return text;
}

PixelReadoutLines pixelReadoutLines(int32_t x, int32_t y, const float values[4]) {
    PixelReadoutLines lines;
    std::snprintf(lines.position.data(), lines.position.size(), "x %d  y %d", x, y);
    std::snprintf(lines.colour.data(), lines.colour.size(), "R %s G %s B %s A %s",
                  readoutValueText(values[0]).c_str(), readoutValueText(values[1]).c_str(),
                  readoutValueText(values[2]).c_str(), readoutValueText(values[3]).c_str());
    return lines;
}

std::vector<std::string> rateLineForms(double framesPerSecond, int64_t droppedFrames) {
    const std::string dot = " \xC2\xB7 ";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", framesPerSecond);
    const std::string dropped = std::to_string(droppedFrames);
    return {playbackHealthText(framesPerSecond, droppedFrames).text,
            std::string(rate) + " fps" + dot + dropped + " dr",
            std::string(rate) + dot + dropped + " dr", rate};
}

PixelReadoutPlace placePixelReadout(float room, float gap, float width, float stripRight) {
    PixelReadoutPlace place;
    place.inRow = gap + width <= room;
    // From the right edge, but never off the window's left: the x, which comes first, stays.
    if (!place.inRow) place.stripLeft = std::max(stripRight - width, 4.0f);
    return place;
}

RowNoticesPlan planRowNotices(float room, float gap, const std::string& notice,
                              const std::vector<std::string>& rateForms,
                              const std::function<float(const std::string&)>& width) {
    RowNoticesPlan plan;
    if (!notice.empty()) {
        const float needed = gap + width(notice);
        plan.noticeInRow = needed <= room;
        plan.noticeInStrip = !plan.noticeInRow;
        if (plan.noticeInRow) room -= needed;
    }
    for (size_t k = 0; k < rateForms.size(); ++k)
        if (gap + width(rateForms[k]) <= room) {
            plan.rateForm = static_cast<int32_t>(k);
            break;
        }
    plan.rateInStrip = !rateForms.empty() && plan.rateForm < 0;
    return plan;
}

int32_t fpsChoiceForRate(int32_t index, double playbackFps) {
    const int32_t count = static_cast<int32_t>(fpsChoices.size());
    if (index >= 0 && index < count && fpsChoices[static_cast<size_t>(index)].rate == playbackFps)
        return index;
    for (int32_t k = 0; k < count; ++k)
        if (fpsChoices[static_cast<size_t>(k)].rate == playbackFps) return k;
    return std::clamp(index, 0, count - 1);
}

// While two versions are open: which file is A and which is B, in the picture's top-left corner,
// and the button that closes B and frees its frames.
void drawCompareBox() {
    const CompareState& compare = gViewer.compare;
    const bool flipped = compare.mode == CompareMode::flip;
    const std::string a = printableText(compareClipLabel('A', shownClip()));
    const std::string b = printableText(compareClipLabel('B', clipB(gViewer)));
    const std::string missing = missingBFrameText(gViewer, gViewer.currentFrame);
    // P: A's and B's values under the pointer, one line each.
    std::string readoutA, readoutB;
    if (gViewer.pixelReadout && ImGui::IsMousePosValid(&ImGui::GetIO().MousePos)) {
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        if (const std::optional<ComparedPixels> under = comparedPixelsAt(pointer.x, pointer.y)) {
            auto colourLine = [](const PixelUnderPointer& p) {
                return std::string((p.floatValues
                                        ? pixelReadoutLines(p.pixel.x, p.pixel.y, p.values)
                                        : pixelReadoutLines(p.pixel.x, p.pixel.y, p.rgba))
                                       .colour.data());
            };
            readoutA = "A " + colourLine(under->a);
            readoutB = under->b ? "B " + colourLine(*under->b) : "B -";
        }
    }
    const char* const mode = compareModeName(compare.mode);
    const char* const closeLabel = "Close B";
    // Sized from its lines rather than left to auto-resize, which settles a frame late: the
    // picture is redrawn only when something changes, and the box would stay cut meanwhile.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 padding(6, 4);
    const float spacing = 3;
    const float buttonWidth = textWidth(closeLabel) + 2 * style.FramePadding.x;
    float width = textWidth(mode) + 12 + buttonWidth;
    for (const std::string* line : {&a, &b, &missing, static_cast<const std::string*>(&readoutA),
                                    static_cast<const std::string*>(&readoutB)})
        width = std::max(width, textWidth(*line));
    const int lines = 2 + (missing.empty() ? 0 : 1) + (readoutA.empty() ? 0 : 2);
    const float height = static_cast<float>(lines) * (ImGui::GetTextLineHeight() + spacing) +
                         ImGui::GetFrameHeight() + 2 * padding.y;
    ImGui::SetNextWindowPos(ImVec2(6, 6), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width + 2 * padding.x, height), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, spacing));
    ImGui::Begin("##compare", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoSavedSettings);
    // In A/B the one shown is in the accent colour.
    textInColour(a, flipped && !compare.showingB);
    textInColour(b, flipped && compare.showingB);
    if (!missing.empty()) textInColour(missing, true);
    if (!readoutA.empty()) {
        ImGui::TextUnformatted(readoutA.c_str());
        ImGui::TextUnformatted(readoutB.c_str());
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(mode);
    ImGui::SameLine(0, 12);
    const bool close = ImGui::Button(closeLabel);
    ImGui::End();
    ImGui::PopStyleVar(2);
    // After End: closing frees the frames the lines above named.
    if (close) closeClipB();
}

void drawControlPanel(Clip& clip, int32_t windowWidth, int32_t windowHeight, int32_t panelHeight) {
    ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(windowHeight - panelHeight)),
                            ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(windowWidth), static_cast<float>(panelHeight)), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(panelPaddingX, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, 3));
    ImGui::Begin("##panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar(2);

    const float rowX = panelRowStartX(ImGui::GetContentRegionAvail().x);
    if (panelTopRowShown(clip)) drawTopRow(clip, rowX);
    ImGui::SetCursorPosX(rowX);
    drawAdjustmentSliders();
    drawChannelSelector();
    drawZoomButtons(clip, windowWidth, windowHeight);
    // A single image has no third row: its readout goes at the end of the first.
    const float panelTop = static_cast<float>(windowHeight - panelHeight);
    if (clip.frameCount <= 1) drawPixelReadout(clip, zoomButtonHeight, panelTop);
    if (clip.frameCount > 1) {
        drawTransportRow(clip, rowX, panelTop);
        drawTimelineRow(clip, rowX, panelTop);
    }
    ImGui::End();
    if (compareOpen(gViewer)) drawCompareBox();
}
