/*
 * Turns the program's arguments into one CommandLine value and builds the texts for help and
 * version. parseCommandLine strips the leading options from a copy of the words, then either takes
 * two separate paths for --compare or joins what is left into one path. Each path goes through
 * startupPathFromCommandTail, which trims and unquotes it. The file system is reached only through
 * the `exists` callback, and nothing is printed here.
 */
#include "app/command_line.h"

#include <cstdio>

#include "app/key_bindings.h"

#ifndef KINETTO_VERSION
#error "KINETTO_VERSION is given by the build: the project's version"
#endif

namespace {

std::string joinedBySpaces(const std::vector<std::string>& words) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += words[i];
    }
    return joined;
}

// An action that opens nothing.
CommandLine answering(CommandLine::Action action) {
    CommandLine command;
    command.action = action;
    return command;
}

}  // namespace

// Trimming comes first, so that a closing quote followed by spaces is still the last character:
// `"a b.png"  ` gives `a b.png`. The size test keeps a lone quote mark from counting as both ends
// of a pair.
std::string startupPathFromCommandTail(std::string tail) {
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\0')) tail.pop_back();
    if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"')
        tail = tail.substr(1, tail.size() - 2);
    return tail;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists) {
    // Options only in first place: any other word may be part of a file name with spaces.
    std::vector<std::string> words = arguments;
    CommandLine command;
    if (!words.empty()) {
        // Tested before --float and --ocio are stripped, so `--float -h` does not ask for help:
        // there -h is left as the path.
        if (words.front() == "-h" || words.front() == "--help")
            return answering(CommandLine::Action::help);
        if (words.front() == "--version") return answering(CommandLine::Action::version);
        // Each option once, in either order: a second one is the path's.
        bool floatSeen = false, colourSeen = false;
        // Each pass takes one option off the front and the loop ends at the first pass that takes
        // none. For `--ocio c.ocio --float shot.exr` two passes leave only `shot.exr`; a second
        // --float would stay and become part of the path.
        for (bool option = true; option && !words.empty();) {
            option = false;
            if (!floatSeen && words.front() == "--float") {
                command.floatPixels = floatSeen = option = true;
                words.erase(words.begin());
            } else if (!colourSeen && words.front() == "--ocio" && words.size() >= 2) {
                // The size test above guarantees this word. An --ocio that ends the line has no
                // value and stays in the words as the path.
                command.colourConfig = words[1];
                colourSeen = option = true;
                words.erase(words.begin(), words.begin() + 2);
            }
        }
        // The count of three includes --compare itself. A wrong count answers with a fresh
        // CommandLine, so the options read so far are not in it.
        if (!words.empty() && words.front() == "--compare") {
            // Two paths: joining words with spaces would make one path of them.
            if (words.size() != 3) return answering(CommandLine::Action::badCompare);
            command.path = startupPathFromCommandTail(words[1]);
            command.comparePath = startupPathFromCommandTail(words[2]);
            return command;
        }
        // Comes after all option tests, so the word behind `--` is never read as an option: `--
        // --compare` opens a file named --compare.
        if (!words.empty() && words.front() == "--") words.erase(words.begin());
    }
    // With no words left this is the empty path, which asks for the file dialog.
    command.path = startupPathFromCommandTail(joinedBySpaces(words));
    // The joined path wins whenever something is there, so an unquoted name with spaces keeps
    // opening; only when it names nothing is the line taken for a list the shell expanded.
    if (words.size() > 1 && !exists(command.path)) {
        // For `shot_1.exr shot_2.exr` the joined name is not found and shot_1.exr is opened. If
        // the first word is not found either, the joined path stays, for the caller to deal with.
        std::string first = startupPathFromCommandTail(words.front());
        if (!first.empty() && exists(first)) command.path = first;
    }
    return command;
}

// The key list is printed from the keyBindings table, so a binding added there shows up in the
// help without a change here. The options and the environment are plain text and have to be kept
// in step with the code by hand.
std::string usageText() {
    std::string text = R"(Usage: kinetto [--float] [--ocio CONFIG] [IMAGE]
       kinetto [--float] [--ocio CONFIG] --compare A_IMAGE B_IMAGE
       kinetto -h | --help | --version

Plays a numbered sequence of images as a flipbook. IMAGE is one file of it (PNG, JPEG,
BMP, TGA, Radiance HDR, OpenEXR or TIFF): the files of its folder named like it up to a
run of digits form the sequence, and a small Open dialog chooses the range, the load size
and the step. IMAGE may be a folder: its first sequence by name opens, or the file dialog
there when it holds no image. Without IMAGE a file dialog asks for one.

The words of the command line are joined with one space each into one path, so a name
with single spaces needs no quotes. When that path names nothing but the first word does,
the first word is opened: kinetto shot_*.exr opens the sequence of the first match.
Only the first word can be an option, and a first -- is dropped: kinetto -- -h opens
a file named -h.

Options (only as the first word):
  -h, --help    print this help and exit
  --version     print the version and exit
  --float       keep OpenEXR, Radiance HDR and float TIFF frames as half floats (the Open
                dialog's Pixels choice "Float"): exposure (E, EXPO) and the view (V) then
                act on the file's own values, at twice the memory of 8-bit frames
  --ocio CONFIG use the OpenColorIO configuration CONFIG for this run, over $OCIO: its
                displays, views and looks (V steps through the views)
  --compare A_IMAGE B_IMAGE
                open two versions to compare: the Open dialog shows A's sequence and
                names B's under Accept, which loads both with the same size and step
                (quote a path with spaces: the two words are the two paths)

Keys and mouse:
)";
    for (const KeyBinding& binding : keyBindings) {
        // snprintf cuts a longer row to fit the 160 bytes, and the newline at its end is then
        // lost. Keys are padded to 26 columns so that the actions line up.
        char line[160];
        std::snprintf(line, sizeof line, "  %-26s %s\n", binding.keys, binding.action);
        text += line;
    }
    // The raw string starts with a line break, which makes the blank line after the last key.
    return text + R"(
Environment:
  KINETTO_DECODE_THREADS     number of decode workers, 1 to 16 (by default one per
                             processor thread)
  KINETTO_CACHE_MB           the most memory decoded frames may take, in megabytes (by
                             default, and at most, 80 % of the machine's memory); a larger
                             sequence is decoded as it plays
  OCIO                       an OpenColorIO configuration: pictures are shown through its
                             displays, views and looks, each file from its colour space

Exit status: 0 after a normal run or a cancelled file dialog; 1 when the window cannot
be opened (a line on standard error says why).
)";
}

std::string versionText() { return std::string("kinetto ") + KINETTO_VERSION + "\n"; }
