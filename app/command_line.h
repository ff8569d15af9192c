#pragma once
// The command line: the two options that answer without a window, and the rule that turns the
// arguments into the one image path the viewer opens. Plain code; the caller passes the
// file-system question in, so the rule runs in tests without files or a display.

#include <functional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { open, help, version, badCompare };
    Action action = Action::open;
    std::string path;          // for open: the image path (UTF-8); empty asks with the file dialog
    bool floatPixels = false;  // --float: the Open dialog's Pixels choice starts at Float
    // --compare A B: B's path, opened beside A (`path`) to compare them; empty otherwise.
    std::string comparePath;
    std::string colourConfig;  // --ocio CONFIG: the colour configuration, over $OCIO
};

// `arguments`: those after the program name. `exists`: whether anything is at a path.
// Only a first argument of exactly "-h", "--help" or "--version" is an option; leading "--float"
// and "--ocio CONFIG" (the word after it the configuration's path) are options too and are
// dropped, and so is a first "--" after them; everything else is the path. "--compare" after
// them takes exactly the two words after it as A's and B's paths, without joining or guessing
// (badCompare for any other count). The arguments joined by single spaces are one path (a name
// with single spaces needs no quoting); when that names nothing but the first argument does,
// the shell expanded a list (`kinetto shot_*.exr`) and the first is opened.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<bool(const std::string&)>& exists);

// One path from the command-line text: trailing spaces and NULs removed, then one pair of
// surrounding double quotes.
std::string startupPathFromCommandTail(std::string tail);

// What --help prints: usage, keys and mouse, the environment, the exit codes. Ends in a newline.
std::string usageText();
// What --version prints: "kinetto " and the version, then a newline.
std::string versionText();
