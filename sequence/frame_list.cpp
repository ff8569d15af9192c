// From the Open dialog's choices to the list of frame paths that activation makes the sequence.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "sequence/sequence.h"

namespace {

// The load settings belong to the list that is activated with them, so they are stored only
// when a list is: a turned-down Accept must not relabel or retime the sequence still open.
void activateWithSettings(const std::vector<std::string>& frames, int step, int sizeDivisor) {
    gViewer.frameStep = std::max(step, 1);
    gViewer.sizeFactor = std::max(sizeDivisor, 1);
    activateSequence(frames);
}

}  // namespace

bool isSupportedSingleFile(const std::string& path) {
    std::string extension = lowercaseExtension(path);
    return std::any_of(supportedExtensions.begin(), supportedExtensions.end(),
                       [&](const char* supported) { return extension == supported; });
}

std::vector<std::string> steppedFrameRange(const std::vector<std::string>& scanned, int inPosition,
                                           int outPosition, int step) {
    if (scanned.empty()) return {};
    const int count = static_cast<int>(std::min<size_t>(scanned.size(), INT32_MAX));
    int last = (outPosition >= 1 && outPosition < count) ? outPosition - 1 : count - 1;
    int first = std::min(inPosition >= 1 ? inPosition - 1 : 0, last);
    int stride = std::max(step, 1);
    std::vector<std::string> range;
    range.reserve(static_cast<size_t>((last - first) / stride + 1));
    for (int i = first;; i += stride) {
        range.push_back(scanned[static_cast<size_t>(i)]);
        if (last - i < stride) break;  // i + stride would pass last (and could overflow)
    }
    return range;
}

void openSequence(const OpenOptions& options) {
    // The directory may have changed since the dialog counted it; this scan is the one used.
    std::vector<std::string> range = steppedFrameRange(
        scanSequence(options.path), options.inPosition, options.outPosition, options.step);
    if (range.empty()) return;
    activateWithSettings(range, options.step, options.sizeDivisor);
}

void openSingle(const OpenOptions& options) {
    if (!isSupportedSingleFile(options.path)) return;
    // Only a regular file (links followed) can be a frame, as in the scan: a named pipe, a
    // socket or a device behind an image's name is not opened at all.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(options.path), error)) return;
    activateWithSettings({options.path}, 1, options.sizeDivisor);
}
