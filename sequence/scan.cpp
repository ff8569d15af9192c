// The numbered-file rule: which files of a directory form one sequence, and in what order.
#include <algorithm>
#include <filesystem>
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

std::string frameDigits(const std::string& path) {
    std::string stem = fs::u8path(path).stem().u8string();
    return stem.substr(stem.size() - trailingDigitCount(stem));
}

std::string lowercaseExtension(const std::string& path) {
    return lowerAscii(fs::u8path(path).extension().u8string());
}
