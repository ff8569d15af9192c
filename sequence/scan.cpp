// The numbered-file rule: which files of a directory form one sequence, and in what order.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

size_t trailingDigitCount(const std::string& stem) {
    size_t n = 0;
    while (n < stem.size() && isAsciiDigit(stem[stem.size() - 1 - n])) ++n;
    return n;
}

// What a directory entry has to look like to belong with the chosen file.
struct SequenceName {
    std::string wantedExtension;  // lowered
    std::string stem;             // the chosen stem, for a file without frame digits
    std::string prefix;           // the stem without its frame digits
    bool numbered = false;
};

SequenceName sequenceNameOf(const fs::path& chosen) {
    SequenceName name;
    name.wantedExtension = lowerAscii(chosen.extension().u8string());
    name.stem = chosen.stem().u8string();
    name.prefix = name.stem.substr(0, name.stem.size() - trailingDigitCount(name.stem));
    name.numbered = name.prefix.size() < name.stem.size();
    return name;
}

bool nameBelongs(const SequenceName& name, const fs::path& fileName) {
    if (lowerAscii(fileName.extension().u8string()) != name.wantedExtension) return false;
    std::string stem = fileName.stem().u8string();
    if (!name.numbered) return stem == name.stem;
    if (stem.size() <= name.prefix.size()) return false;
    if (stem.compare(0, name.prefix.size(), name.prefix) != 0) return false;
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(name.prefix.size()), stem.end(),
                       isAsciiDigit);
}

}  // namespace

std::vector<std::string> scanSequence(const std::string& path) {
    const fs::path chosen = fs::u8path(path);
    const SequenceName name = sequenceNameOf(chosen);
    std::vector<std::string> found;

    // A path without a folder part names a file of the current folder, as it does for every
    // other program started there (`kinetto f_0001.png`). Its siblings come back as bare names
    // too, each the folder part (none) joined with the name.
    const fs::path directory = chosen.parent_path();
    const bool currentFolder = directory.empty() && !chosen.empty();
    std::error_code error;
    fs::directory_iterator entry(currentFolder ? fs::path(".") : directory, error);
    if (error) return found;  // missing, not a directory, access denied, no path at all
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        // The type comes with the listing; only links cost a query. A link to nothing, or one
        // whose target cannot be examined, is not a frame.
        std::error_code typeError;
        if (!entry->is_regular_file(typeError) || typeError) continue;
        if (!nameBelongs(name, entry->path().filename())) continue;
        found.push_back((directory / entry->path().filename()).u8string());
    }
    // A listing that broke off part-way (the iterator is then at its end) would leave holes
    // anywhere in the sorted order, and a sequence with frames silently missing is worse than
    // none: the caller gets nothing, as for a directory that cannot be listed.
    if (error) return {};
    std::sort(found.begin(), found.end());  // byte-wise: digits are never read as numbers
    return found;
}

bool fileNameBelongsToRun(const std::string& chosenPath, const std::string& fileName) {
    return nameBelongs(sequenceNameOf(fs::u8path(chosenPath)), fs::u8path(fileName));
}

namespace {

// The stem as std::filesystem splits a POSIX path (the name after the last '/', without its
// last extension; "." , ".." and ".name" are stems whole), read in place: the missing numbers
// of ten thousand names are found beside each scan, and building a path for each would cost
// a large share of the scan itself.
std::string_view stemOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return name;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string_view digitRunOf(std::string_view path) {
    const std::string_view stem = stemOf(path);
    size_t n = 0;
    while (n < stem.size() && isAsciiDigit(stem[stem.size() - 1 - n])) ++n;
    return stem.substr(stem.size() - n);
}

}  // namespace

std::string frameDigits(const std::string& path) { return std::string(digitRunOf(path)); }

std::string lowercaseExtension(const std::string& path) {
    return lowerAscii(fs::u8path(path).extension().u8string());
}

namespace {

std::optional<uint64_t> digitsValue(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<uint64_t> frameNumber(const std::string& path) {
    return digitsValue(digitRunOf(path));
}

MissingNumbers findMissingNumbers(const std::vector<std::string>& paths, int inPosition,
                                  int outPosition) {
    MissingNumbers missing;
    const size_t count = paths.size();
    if (count == 0) return missing;
    const size_t first = static_cast<size_t>(std::clamp<int64_t>(inPosition, 1, count)) - 1;
    const size_t last = static_cast<size_t>(std::clamp<int64_t>(outPosition, 1, count)) - 1;
    if (last <= first) return missing;
    std::string_view digits = digitRunOf(paths[first]);
    std::optional<uint64_t> previous = digitsValue(digits);
    if (!previous) return missing;
    size_t previousWidth = digits.size();
    for (size_t i = first + 1; i <= last; ++i) {
        digits = digitRunOf(paths[i]);
        const std::optional<uint64_t> number = digitsValue(digits);
        if (!number || *number <= *previous) return {};
        if (*number - *previous > 1) {
            missing.count += *number - *previous - 1;
            if (missing.ranges.size() < missingRangesKept)
                missing.ranges.push_back({*previous + 1, *number - 1, previousWidth});
            ++missing.rangeCount;
        }
        previous = number;
        previousWidth = digits.size();
    }
    return missing;
}

namespace {

std::string zeroPadded(uint64_t value, size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace

std::string missingNumbersText(const MissingNumbers& missing, size_t rangesShown) {
    if (missing.count == 0) return {};
    std::string text = "Missing " + std::to_string(missing.count) + ":";
    const size_t shown = std::min(rangesShown, missing.ranges.size());
    for (size_t i = 0; i < shown; ++i) {
        const MissingRange& range = missing.ranges[i];
        text += i == 0 ? " " : ", ";
        text += zeroPadded(range.first, range.width);
        if (range.last != range.first) text += "\u2013" + zeroPadded(range.last, range.width);
    }
    if (shown < missing.rangeCount) text += shown == 0 ? " \u2026" : ", \u2026";
    return text;
}

std::vector<int32_t> frameGapsAfter(const std::vector<std::string>& framePaths, int32_t step) {
    std::vector<int32_t> gaps;
    const uint64_t stride = static_cast<uint64_t>(std::max(step, 1));
    std::optional<uint64_t> previous;
    for (size_t i = 0; i < framePaths.size() && i <= INT32_MAX; ++i) {
        const std::optional<uint64_t> number = frameNumber(framePaths[i]);
        if (!number || (previous && *number <= *previous)) return {};
        if (previous && *number - *previous > stride) gaps.push_back(static_cast<int32_t>(i - 1));
        previous = number;
    }
    return gaps;
}
