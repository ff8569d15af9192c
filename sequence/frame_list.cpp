// From the Open dialog's choices to the list of frame paths that activation makes the sequence.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "sequence/sequence.h"

namespace {

// The error_code overload reports failure instead of throwing, so a missing path or a failed query
// simply gives false.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace

bool isSupportedSingleFile(const std::string& path) {
    // The table holds lower-case entries only, so "A.PNG" matches through its lowered ".png".
    std::string extension = lowercaseExtension(path);
    return std::any_of(supportedExtensions.begin(), supportedExtensions.end(),
                       [&](const char* supported) { return extension == supported; });
}

std::string supportedExtensionList() {
    std::string list;
    for (const char* extension : supportedExtensions) {
        if (!list.empty()) list += ',';
        list += extension + 1;  // past the dot
    }
    return list;
}

// Works on 0-based indices with both ends inclusive. With ten files, In 2, Out 9 and step 3, first
// is 1 and last is 8, so indices 1, 4 and 7 are kept.
std::vector<std::string> steppedFrameRange(const std::vector<std::string>& scanned, int inPosition,
                                           int outPosition, int step) {
    if (scanned.empty()) return {};
    // Capped so that every index fits the int arithmetic below.
    const int count = static_cast<int>(std::min<size_t>(scanned.size(), INT32_MAX));
    // An Out below 1 or past the end means the last file.
    int last = (outPosition >= 1 && outPosition < count) ? outPosition - 1 : count - 1;
    // An In beyond Out is pulled back to last, which leaves one frame. Keeping first <= last also
    // makes the reserve size and the loop's first access valid.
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

// The positions are applied to a new scan, so they can name other files if the folder has changed
// since they were chosen.
std::vector<std::string> openedFrameRange(const OpenOptions& options) {
    return steppedFrameRange(scanSequence(options.path), options.inPosition, options.outPosition,
                             options.step);
}

bool openableAsSingleFile(const std::string& path) {
    // Only a regular file (links followed) can be a frame, as in the scan: a named pipe, a
    // socket or a device behind an image's name is not opened at all.
    return isSupportedSingleFile(path) && isRegularFile(path);
}

// No Out position is taken: the range runs to the end of the scan. With f_1, f_2, f_4 and f_5
// scanned, f_3 gone and step 2, the index is 2 and only f_4 is kept.
std::vector<std::string> reloadFrameRange(const std::vector<std::string>& scanned,
                                          const std::string& firstPath, int step) {
    auto first = std::find(scanned.begin(), scanned.end(), firstPath);
    size_t firstIndex = static_cast<size_t>(first - scanned.begin());
    if (first == scanned.end()) {
        // Gone: where it would stand among the files now, ordered as the scan orders them.
        std::vector<std::string> withFirst = scanned;
        withFirst.push_back(firstPath);
        sortIntoFrameOrder(withFirst);
        // The index equals the number of scanned files that sort before the lost one, so in
        // `scanned` it lands on its successor. If none follows, it is scanned.size() and the loop
        // adds nothing.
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
    // A single file is never scanned for siblings, and firstPath and step play no part.
    if (!openedWith.sequence)
        return isRegularFile(openedWith.path) ? std::vector<std::string>{openedWith.path}
                                              : std::vector<std::string>{};
    return reloadFrameRange(scanSequence(openedWith.path), firstPath, openedWith.step);
}

std::string firstImageInFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entry(fs::u8path(folder), error);
    if (error) return {};
    std::string first;
    // A failed increment sets `error` and moves the iterator to the end, so the loop stops and the
    // check after it rejects the partial listing. Type queries use their own error code, so one
    // unreadable entry is skipped without ending the search.
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string path = entry->path().u8string();
        std::error_code typeError;
        if (!entry->is_regular_file(typeError) || typeError || !isSupportedSingleFile(path))
            continue;
        // Directory order is unspecified, so the bytewise smallest path is tracked rather than the
        // first one met.
        if (first.empty() || path < first) first = path;
    }
    if (error || first.empty()) return {};
    // The sequence the first name belongs to starts where its numbers do, not where its
    // names do (f_9 before f_10).
    const std::vector<std::string> run = scanSequence(first);
    // The scan lists the folder a second time; if that yields nothing, the name already found
    // still serves.
    return run.empty() ? first : run.front();
}

std::string browseFolderFor(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return {};
    std::error_code error;
    const fs::path chosen = fs::u8path(path);
    if (fs::is_directory(chosen, error)) return chosen.u8string();
    const fs::path folder = chosen.parent_path();
    // A bare file name has an empty parent, so it gives no folder here.
    if (!folder.empty() && fs::is_directory(folder, error)) return folder.u8string();
    return {};
}

const char* pathProblemHeading(PathProblem problem) {
    // With no default case, compilers can warn when an enumerator is added without a heading; the
    // return after the switch covers values outside the enumeration.
    switch (problem) {
        case PathProblem::none:
            return "";
        case PathProblem::notFound:
            return "File not found:";
        case PathProblem::notReadable:
            return "Not a readable file:";
        case PathProblem::folderUnreadable:
            return "Its folder cannot be read:";
        case PathProblem::notAnImageType:
            return "Not an image type Kinetto opens:";
    }
    return "";
}
