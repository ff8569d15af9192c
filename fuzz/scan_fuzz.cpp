// Generated file names through the sequence scan and the frame-list cut: any bytes a name may
// hold, names near and beyond the system's 255-byte limit, digits at either edge, directories,
// pipes and links among the files. The scan's result is checked against a plain restatement of
// the naming rule and the frame order over the names that were made, and the stepped In-Out
// range against the count the Open dialog shows. Built with libFuzzer and the sanitizers
// (-DKINETTO_FUZZ=ON).
//
// Input: four control bytes (In, Out, Step, which name is chosen and how), then entries
// separated by NUL bytes: each entry's first byte is its kind (low 3 bits) and a length to pad
// the name to (high bits), the rest is the name ('/' cannot be in a name and becomes '_').
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "sequence/sequence.h"
#include "ui/open_dialog.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Regular, Directory, Pipe, LinkToRegular, DanglingLink, kindCount };

struct Entry {
    Kind kind;
    std::string name;
};

std::string workDirectory;  // emptied before every input
std::string linkTarget;     // a regular file outside it, for the links

void fail(const char* what) {
    std::fprintf(stderr, "scan_fuzz: %s\n", what);
    std::abort();
}

std::vector<Entry> parseEntries(const uint8_t* data, size_t size) {
    std::vector<Entry> entries;
    size_t at = 0;
    while (at < size && entries.size() < 48) {
        size_t end = at;
        while (end < size && data[end] != 0) ++end;
        if (end > at) {
            const uint8_t control = data[at];
            std::string name(reinterpret_cast<const char*>(data + at + 1), end - at - 1);
            std::replace(name.begin(), name.end(), '/', '_');
            // Long names: pad around the 255-byte limit by repeating the last byte.
            const size_t padTo = (control >> 3) == 0 ? 0 : 232 + 2 * size_t(control >> 3);
            if (!name.empty() && name.size() < padTo) name.append(padTo - name.size(), name.back());
            entries.push_back({static_cast<Kind>((control & 7) % int(Kind::kindCount)), name});
        }
        at = end + 1;
    }
    return entries;
}

// Makes the entry; false when the system refuses the name (too long, "." or "..", taken).
bool makeEntry(const Entry& entry) {
    const std::string path = workDirectory + "/" + entry.name;
    if (entry.name.empty() || entry.name == "." || entry.name == "..") return false;
    switch (entry.kind) {
        case Kind::Regular: {
            std::FILE* file = std::fopen(path.c_str(), "wx");
            return file != nullptr && std::fclose(file) == 0;
        }
        case Kind::Directory:
            return mkdir(path.c_str(), 0700) == 0;
        case Kind::Pipe:
            return mkfifo(path.c_str(), 0600) == 0;
        case Kind::LinkToRegular:
            return symlink(linkTarget.c_str(), path.c_str()) == 0;
        case Kind::DanglingLink:
            return symlink((workDirectory + "/../missing").c_str(), path.c_str()) == 0;
        default:
            return false;
    }
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// Where the number starts in a stem: its trailing digits, and a '-' before them when a '.' or
// '_' stands before that.
size_t numberStart(const std::string& stem) {
    size_t at = stem.size();
    while (at > 0 && digit(stem[at - 1])) --at;
    if (at < stem.size() && at >= 2 && stem[at - 1] == '-' &&
        (stem[at - 2] == '.' || stem[at - 2] == '_'))
        --at;
    return at;
}

// The naming rule, restated: same extension in any ASCII case; then a numbered stem with the
// chosen stem's prefix (what comes before its number), or exactly the chosen stem.
bool belongs(const std::string& chosenName, const std::string& name) {
    const fs::path chosen(chosenName), candidate(name);
    if (lowered(candidate.extension().string()) != lowered(chosen.extension().string()))
        return false;
    const std::string chosenStem = chosen.stem().string(), stem = candidate.stem().string();
    const size_t prefixLength = numberStart(chosenStem);
    if (prefixLength == chosenStem.size()) return stem == chosenStem;
    const size_t at = numberStart(stem);
    return at < stem.size() && stem.substr(0, at) == chosenStem.substr(0, prefixLength);
}

// The order, restated: when every name's number fits 64 bits, by (sign, value), the bytes
// between equal numbers; otherwise by bytes alone.
void sortAsFrames(std::vector<std::string>& paths) {
    using Key = std::pair<int, unsigned long long>;  // negatives first, largest magnitude first
    std::map<std::string, Key> keys;
    for (const std::string& path : paths) {
        const std::string stem = fs::path(path).stem().string();
        std::string number = stem.substr(numberStart(stem));
        const bool negative = !number.empty() && number[0] == '-';
        if (negative) number.erase(0, 1);
        errno = 0;
        const unsigned long long value = std::strtoull(number.c_str(), nullptr, 10);
        if (number.empty() || errno == ERANGE) {
            std::sort(paths.begin(), paths.end());
            return;
        }
        keys[path] = negative && value != 0 ? Key{0, ~value} : Key{1, value};
    }
    std::sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) {
        return std::tie(keys[a], a) < std::tie(keys[b], b);
    });
}

void clearWorkDirectory() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(workDirectory, error))
        fs::remove_all(entry.path(), error);
}

void checkFrameRange(const std::vector<std::string>& scanned, int inPosition, int outPosition,
                     int step) {
    std::vector<std::string> range = steppedFrameRange(scanned, inPosition, outPosition, step);
    if (scanned.empty()) {
        if (!range.empty()) fail("a range from nothing");
        return;
    }
    const int count = static_cast<int>(scanned.size());
    const int last = outPosition >= 1 && outPosition < count ? outPosition - 1 : count - 1;
    const int first = std::min(std::max(inPosition - 1, 0), last);
    const int stride = std::max(step, 1);
    if (range.size() != static_cast<size_t>((last - first) / stride + 1)) fail("range length");
    for (size_t k = 0; k < range.size(); ++k)
        if (range[k] != scanned[static_cast<size_t>(first) + k * static_cast<size_t>(stride)])
            fail("range element");
    // The count the Open dialog shows for In and Out as its clamps leave them.
    const int out = clampOutPosition(outPosition, 1, count);
    const int in = clampInPosition(inPosition, out);
    if (in >= 1 && out <= count &&
        openTotalFrames(in, out, stride) !=
            static_cast<int>(steppedFrameRange(scanned, in, out, stride).size()))
        fail("the dialog's total and the list disagree");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kinetto-scan-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    linkTarget = pattern + "/target";
    workDirectory = pattern + "/work";
    if (std::FILE* file = std::fopen(linkTarget.c_str(), "w")) std::fclose(file);
    if (mkdir(workDirectory.c_str(), 0700) != 0) fail("mkdir");
    static const std::string base = pattern;
    std::atexit([] {
        std::error_code error;
        fs::remove_all(base, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int inPosition = static_cast<int8_t>(data[0]);
    const int outPosition = static_cast<int8_t>(data[1]);
    const int step = data[2] % 5 - 1;  // -1 ... 3: the list building guards against nonsense
    const uint8_t choice = data[3];
    std::vector<Entry> entries = parseEntries(data + 4, size - 4);
    if (entries.empty()) return 0;

    clearWorkDirectory();
    std::map<std::string, Kind> made;  // what the system took, by name
    for (const Entry& entry : entries)
        if (made.count(entry.name) == 0 && makeEntry(entry)) made[entry.name] = entry.kind;

    // The chosen name is one of the entries, made or not (a chosen file need not exist).
    const std::string chosenName = entries[(choice >> 1) % entries.size()].name;
    const bool bare = (choice & 1) != 0;  // given without a folder, from inside the folder
    std::vector<std::string> scanned;
    if (bare) {
        std::string before = fs::current_path().string();
        if (chdir(workDirectory.c_str()) != 0) fail("chdir");
        scanned = scanSequence(chosenName);
        if (chdir(before.c_str()) != 0) fail("chdir back");
    } else {
        scanned = scanSequence(workDirectory + "/" + chosenName);
    }

    std::vector<std::string> expected;
    const std::string folder = bare ? "" : workDirectory + "/";
    if (!chosenName.empty())
        for (const auto& [name, kind] : made)
            if ((kind == Kind::Regular || kind == Kind::LinkToRegular) && belongs(chosenName, name))
                expected.push_back(folder + name);
    sortAsFrames(expected);
    if (scanned != expected) fail("the scan and the naming rule disagree");

    // The number as written: the stem's trailing digits, with a sign only after '.' or '_'.
    const std::string number = frameDigits(chosenName);
    const std::string stem = fs::path(chosenName).stem().string();
    const bool signedNumber = !number.empty() && number[0] == '-';
    const std::string digits = signedNumber ? number.substr(1) : number;
    const size_t digitsAt = stem.size() - std::min(digits.size(), stem.size());
    if (digits.size() > stem.size() || stem.compare(digitsAt, digits.size(), digits) != 0 ||
        !std::all_of(digits.begin(), digits.end(), digit) ||
        (digitsAt > 0 && digit(stem[digitsAt - 1])) ||
        (signedNumber && (digits.empty() || digitsAt < 2 || stem[digitsAt - 1] != '-' ||
                          (stem[digitsAt - 2] != '.' && stem[digitsAt - 2] != '_'))) ||
        (!signedNumber && !digits.empty() && digitsAt >= 2 && stem[digitsAt - 1] == '-' &&
         (stem[digitsAt - 2] == '.' || stem[digitsAt - 2] == '_')))
        fail("frameDigits");

    checkFrameRange(scanned, inPosition, outPosition, step);
    return 0;
}
