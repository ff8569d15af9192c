// From the Open dialog's choices to the list of frame paths that activation makes the sequence.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "sequence/sequence.h"

namespace {

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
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

std::vector<std::string> openedFrameRange(const OpenOptions& options) {
    return steppedFrameRange(scanSequence(options.path), options.inPosition, options.outPosition,
                             options.step);
}

bool openableAsSingleFile(const std::string& path) {
    // Only a regular file (links followed) can be a frame, as in the scan: a named pipe, a
    // socket or a device behind an image's name is not opened at all.
    return isSupportedSingleFile(path) && isRegularFile(path);
}

std::vector<std::string> reloadFrameRange(const std::vector<std::string>& scanned,
                                          const std::string& firstPath, int step) {
    auto first = std::find(scanned.begin(), scanned.end(), firstPath);
    size_t firstIndex = static_cast<size_t>(first - scanned.begin());
    if (first == scanned.end()) {
        // Gone: where it would stand among the files now, ordered as the scan orders them.
        std::vector<std::string> withFirst = scanned;
        withFirst.push_back(firstPath);
        sortIntoFrameOrder(withFirst);
        firstIndex = static_cast<size_t>(
            std::find(withFirst.begin(), withFirst.end(), firstPath) - withFirst.begin());
    }
    const size_t stride = static_cast<size_t>(std::max(step, 1));
    std::vector<std::string> range;
    for (size_t i = firstIndex; i < scanned.size(); i += stride) range.push_back(scanned[i]);
    return range;
}

std::vector<std::string> rescanForReload(const OpenOptions& openedWith,
                                         const std::string& firstPath) {
    if (openedWith.path.empty()) return {};
    if (!openedWith.sequence)
        return isRegularFile(openedWith.path) ? std::vector<std::string>{openedWith.path}
                                              : std::vector<std::string>{};
    return reloadFrameRange(scanSequence(openedWith.path), firstPath, openedWith.step);
}
