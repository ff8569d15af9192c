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

// What a directory entry has to look like to belong with the chosen file.
struct SequenceName {
    std::string wantedExtension;  // lowered
    std::string stem;             // the chosen stem, for a file without frame digits
    std::string prefix;           // the stem before its frame number
    bool numbered = false;
};

SequenceName sequenceNameOf(const fs::path& chosen) {
    SequenceName name;
    name.wantedExtension = lowerAscii(chosen.extension().u8string());
    name.stem = chosen.stem().u8string();
    name.prefix = name.stem.substr(0, frameNumberStart(name.stem));
    name.numbered = name.prefix.size() < name.stem.size();
    return name;
}

// A numbered name belongs when it is numbered too and its prefix is the chosen one: so s.-0005
// (prefix "s.") joins s.0005, and a render's pre-roll plays in the same run.
bool nameBelongs(const SequenceName& name, const fs::path& fileName) {
    if (lowerAscii(fileName.extension().u8string()) != name.wantedExtension) return false;
    const std::string stem = fileName.stem().u8string();
    if (!name.numbered) return stem == name.stem;
    const size_t numberAt = frameNumberStart(stem);
    return numberAt < stem.size() && stem.compare(0, numberAt, name.prefix) == 0;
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
    sortIntoFrameOrder(found);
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

// The frame number as the name writes it, its sign included.
std::string_view numberTextOf(std::string_view path) {
    const std::string_view stem = stemOf(path);
    return stem.substr(frameNumberStart(stem));
}

}  // namespace

size_t frameNumberStart(std::string_view stem) {
    size_t start = stem.size();
    while (start > 0 && isAsciiDigit(stem[start - 1])) --start;
    if (start == stem.size()) return start;
    // Only after a separator: "take-2" is take two of the run "take-", not frame -2.
    if (start >= 2 && stem[start - 1] == '-' && (stem[start - 2] == '.' || stem[start - 2] == '_'))
        --start;
    return start;
}

std::string frameDigits(const std::string& path) { return std::string(numberTextOf(path)); }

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

// A frame number with the count of its digits (the sign not counted), for zero-padding.
struct WrittenNumber {
    FrameNumber value;
    size_t digitCount = 0;
};

std::optional<WrittenNumber> writtenNumberOf(std::string_view path) {
    std::string_view text = numberTextOf(path);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::optional<uint64_t> magnitude = digitsValue(text);
    if (!magnitude) return std::nullopt;
    return WrittenNumber{{negative && *magnitude != 0, *magnitude}, text.size()};
}

// How many numbers lie strictly between `a` and `b` (a < b), held at UINT64_MAX where more do
// (-UINT64_MAX to UINT64_MAX).
uint64_t numbersBetween(const FrameNumber& a, const FrameNumber& b) {
    if (a.negative == b.negative)
        return (a.negative ? a.magnitude - b.magnitude : b.magnitude - a.magnitude) - 1;
    // -m+1 ... -1 below zero, then 0 ... b - 1.
    const uint64_t belowZero = a.magnitude - 1;
    return belowZero > UINT64_MAX - b.magnitude ? UINT64_MAX : belowZero + b.magnitude;
}

// `n` + 1 and `n` - 1, for numbers that have a neighbour there (inside a gap).
FrameNumber nextNumber(const FrameNumber& n) {
    if (!n.negative) return {false, n.magnitude + 1};
    return {n.magnitude > 1, n.magnitude - 1};
}
FrameNumber previousNumber(const FrameNumber& n) {
    if (n.negative || n.magnitude == 0) return {true, n.magnitude + 1};
    return {false, n.magnitude - 1};
}

}  // namespace

bool operator<(const FrameNumber& a, const FrameNumber& b) {
    if (a.negative != b.negative) return a.negative;
    return a.negative ? a.magnitude > b.magnitude : a.magnitude < b.magnitude;
}

std::optional<FrameNumber> signedFrameNumber(const std::string& path) {
    const std::optional<WrittenNumber> written = writtenNumberOf(path);
    if (!written) return std::nullopt;
    return written->value;
}

std::optional<uint64_t> frameNumber(const std::string& path) {
    const std::optional<FrameNumber> number = signedFrameNumber(path);
    if (!number) return std::nullopt;
    return number->magnitude;
}

void sortIntoFrameOrder(std::vector<std::string>& paths) {
    // Each number read once: ten thousand names sort in a few milliseconds this way.
    std::vector<FrameNumber> numbers;
    numbers.reserve(paths.size());
    for (const std::string& path : paths) {
        const std::optional<FrameNumber> number = signedFrameNumber(path);
        if (!number) {
            std::sort(paths.begin(), paths.end());
            return;
        }
        numbers.push_back(*number);
    }
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (numbers[a] < numbers[b]) return true;
        if (numbers[b] < numbers[a]) return false;
        return paths[a] < paths[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(paths.size());
    for (size_t i : order) sorted.push_back(std::move(paths[i]));
    paths = std::move(sorted);
}

MissingNumbers findMissingNumbers(const std::vector<std::string>& paths, int inPosition,
                                  int outPosition) {
    MissingNumbers missing;
    const size_t count = paths.size();
    if (count == 0) return missing;
    const size_t first = static_cast<size_t>(std::clamp<int64_t>(inPosition, 1, count)) - 1;
    const size_t last = static_cast<size_t>(std::clamp<int64_t>(outPosition, 1, count)) - 1;
    if (last <= first) return missing;
    std::optional<WrittenNumber> previous = writtenNumberOf(paths[first]);
    if (!previous) return missing;
    for (size_t i = first + 1; i <= last; ++i) {
        const std::optional<WrittenNumber> number = writtenNumberOf(paths[i]);
        if (!number || !(previous->value < number->value)) return {};
        const uint64_t absent = numbersBetween(previous->value, number->value);
        if (absent > 0) {
            missing.count += std::min(absent, UINT64_MAX - missing.count);
            if (missing.ranges.size() < missingRangesKept)
                missing.ranges.push_back({nextNumber(previous->value),
                                          previousNumber(number->value), previous->digitCount});
            ++missing.rangeCount;
        }
        previous = number;
    }
    return missing;
}

namespace {

std::string zeroPadded(const FrameNumber& number, size_t width) {
    std::string text = std::to_string(number.magnitude);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return number.negative ? "-" + text : text;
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
        if (!(range.last == range.first)) text += "\u2013" + zeroPadded(range.last, range.width);
    }
    if (shown < missing.rangeCount) text += shown == 0 ? " \u2026" : ", \u2026";
    return text;
}

std::vector<int32_t> frameGapsAfter(const std::vector<std::string>& framePaths, int32_t step) {
    std::vector<int32_t> gaps;
    const uint64_t stride = static_cast<uint64_t>(std::max(step, 1));
    std::optional<FrameNumber> previous;
    for (size_t i = 0; i < framePaths.size() && i <= INT32_MAX; ++i) {
        const std::optional<FrameNumber> number = signedFrameNumber(framePaths[i]);
        if (!number || (previous && !(*previous < *number))) return {};
        if (previous && numbersBetween(*previous, *number) >= stride)
            gaps.push_back(static_cast<int32_t>(i - 1));
        previous = number;
    }
    return gaps;
}
