// The command line: which arguments are options, which path is opened, and the built viewer
// answering --help and --version without a display.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "tests/support/colour_config.h"
#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"

TEST(StartupPath, TrimsTrailingSpaceAndOnePairOfQuotes) {
    struct Case {
        std::string tail, expected;
    };
    const Case cases[] = {
        {"", ""},
        {" ", ""},
        {"/a/shot_0001.exr", "/a/shot_0001.exr"},
        {"/a/shot_0001.exr   ", "/a/shot_0001.exr"},
        {std::string("/a/b.png \0\0 ", 12), "/a/b.png"},
        {"\"/my shots/a b.png\"  ", "/my shots/a b.png"},
        {"  /lead.png", "  /lead.png"},                          // leading spaces stay
        {"/a/b.png\t", "/a/b.png\t"},                            // other trailing whitespace stays
        {"\"/x/a.png\" \"/y/b.png\"", "/x/a.png\" \"/y/b.png"},  // two paths are one name
        {"\"", "\""},                                            // a lone quote is not a pair
        {"\"\"", ""},
        {"\"/a.png", "\"/a.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(startupPathFromCommandTail(c.tail), c.expected) << c.tail;
}

TEST(CommandLine, OptionsOnlyFirstAndThePathThatExistsWins) {
    // What the file system holds in these cases.
    const std::set<std::string> present = {
        "/s/shot_0001.exr", "/s/shot_0002.exr",
        "/s/shot_0003.exr", "/my",
        "/my shots/a.png",  "x.png",
        "-x.png",           "/x/a.png",
    };
    auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    using Action = CommandLine::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string path;
    } cases[] = {
        {{}, Action::open, ""},  // the file dialog asks
        {{"--help"}, Action::help, ""},
        {{"-h"}, Action::help, ""},
        {{"--version"}, Action::version, ""},
        {{"--help", "x.png"}, Action::help, ""},
        {{"x.png", "--help"}, Action::open, "x.png"},  // not first: a word of the path
        {{"--"}, Action::open, ""},
        {{"--", "-x.png"}, Action::open, "-x.png"},
        {{"--", "--help"}, Action::open, "--help"},
        {{"-x.png"}, Action::open, "-x.png"},  // an unknown option is a file name
        {{"-q"}, Action::open, "-q"},          // the Open dialog then says it is not there
        // A list the shell expanded: the joined words name nothing, the first word a file.
        {{"/s/shot_0001.exr", "/s/shot_0002.exr", "/s/shot_0003.exr"},
         Action::open,
         "/s/shot_0001.exr"},
        {{"--", "/s/shot_0001.exr", "/s/shot_0002.exr"}, Action::open, "/s/shot_0001.exr"},
        // A name with a space given unquoted: the joined path exists and wins over "/my".
        {{"/my", "shots/a.png"}, Action::open, "/my shots/a.png"},
        // Neither exists: the joined path, for the Open dialog to name.
        {{"/no", "such.png"}, Action::open, "/no such.png"},
        // The quote and trailing-space rules apply to the joined path and to the first word.
        {{"\"/my shots/a.png\"  "}, Action::open, "/my shots/a.png"},
        {{"\"/x/a.png\"", "\"/y/b.png\""}, Action::open, "/x/a.png"},
        {{"\"/q/a.png\"", "\"/y/b.png\""}, Action::open, "/q/a.png\" \"/y/b.png"},
        {{"x.png", ""}, Action::open, "x.png"},
        {{""}, Action::open, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        CommandLine command = parseCommandLine(c.arguments, exists);
        EXPECT_EQ(command.action, c.action) << shown;
        EXPECT_EQ(command.path, c.path) << shown;
        EXPECT_FALSE(command.floatPixels) << shown;
    }
}

// --float presets the Open dialog's Pixels choice; like the other options, only as the first
// word, and a "--" after it still lets a file named like an option through.
// --ocio takes the next word as the configuration, whatever it looks like, beside --float.
TEST(CommandLine, OcioNamesTheConfigurationForTheRun) {
    auto exists = [](const std::string& path) { return path == "x.png"; };
    const struct {
        std::vector<std::string> arguments;
        std::string config, path;
        bool floatPixels;
    } cases[] = {
        {{"--ocio", "/c/config.ocio", "x.png"}, "/c/config.ocio", "x.png", false},
        {{"--ocio", "a b.ocio"}, "a b.ocio", "", false},
        {{"--float", "--ocio", "c.ocio", "x.png"}, "c.ocio", "x.png", true},
        {{"--ocio", "c.ocio", "--float", "x.png"}, "c.ocio", "x.png", true},
        {{"--ocio"}, "", "--ocio", false},  // no configuration named: a file named --ocio
        {{"x.png", "--ocio", "c.ocio"}, "", "x.png", false},  // not first: words of the path
        {{"--ocio", "c.ocio", "--ocio", "d.ocio"}, "c.ocio", "--ocio d.ocio", false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        CommandLine command = parseCommandLine(c.arguments, exists);
        EXPECT_EQ(command.colourConfig, c.config) << shown;
        EXPECT_EQ(command.path, c.path) << shown;
        EXPECT_EQ(command.floatPixels, c.floatPixels) << shown;
    }
    // The command line's configuration wins over $OCIO.
    EXPECT_EQ(colourConfigPath("a.ocio", "b.ocio"), "a.ocio");
    EXPECT_EQ(colourConfigPath("", "b.ocio"), "b.ocio");
    EXPECT_EQ(colourConfigPath("", nullptr), "");
}

TEST(CommandLine, FloatOnlyFirstThenThePathAsUsual) {
    const std::set<std::string> present = {"x.png", "-x.png", "/s/a_1.exr", "/s/a_2.exr"};
    auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    const struct {
        std::vector<std::string> arguments;
        bool floatPixels;
        std::string path;
    } cases[] = {
        {{"--float", "x.png"}, true, "x.png"},
        {{"--float"}, true, ""},  // the file dialog asks, and the choice waits for its file
        {{"--float", "--", "-x.png"}, true, "-x.png"},
        {{"--float", "/s/a_1.exr", "/s/a_2.exr"}, true, "/s/a_1.exr"},
        {{"x.png", "--float"}, false, "x.png"},     // not first: a word of the path
        {{"--", "--float"}, false, "--float"},      // a file named --float
        {{"--float", "--float"}, true, "--float"},  // once only
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        CommandLine command = parseCommandLine(c.arguments, exists);
        EXPECT_EQ(command.action, CommandLine::Action::open) << shown;
        EXPECT_EQ(command.floatPixels, c.floatPixels) << shown;
        EXPECT_EQ(command.path, c.path) << shown;
    }
}

namespace {

struct ViewerRun {
    int exitCode = -1;
    std::string output, errors;
};

// Runs the built viewer with `arguments` (shell words) and no display at all, standard output
// into `outputTarget`, with env's words `environment` for the variables besides.
ViewerRun runWithoutDisplay(const std::string& arguments, const std::string& outputTarget = "",
                            const std::string& environment = "") {
    TempDir dir;
    const std::string output = outputTarget.empty() ? dir.file("out") : outputTarget;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment +
                                " timeout 60 '" + std::string(KINETTO_BINARY) + "' " + arguments +
                                " >'" + output + "' 2>'" + dir.file("err") + "'";
    ViewerRun run;
    int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outputTarget.empty()) run.output = readWholeFile(output);
    run.errors = readWholeFile(dir.file("err"));
    return run;
}

}  // namespace

TEST(CommandLineOfTheBuiltViewer, HelpAndVersionAnswerWithoutADisplay) {
    for (const char* option : {"--help", "-h"}) {
        ViewerRun help = runWithoutDisplay(option);
        EXPECT_EQ(help.exitCode, 0) << option << "\n" << help.errors;
        EXPECT_EQ(help.errors, "") << option;
        EXPECT_EQ(help.output, usageText()) << option;
    }
    // The help names what a first-time user looks for.
    const std::string usage = usageText();
    for (const char* part : {"Usage: kinetto [--float] [--ocio CONFIG] [IMAGE]",
                             "--version",
                             "--float",
                             "OCIO",
                             "exposure",
                             " V ",
                             "Space",
                             "Shift",
                             "Home",
                             "End",
                             "Ctrl+Q",
                             "Super+Q",
                             "wheel",
                             "middle button",
                             "double-click",
                             "KINETTO_DECODE_THREADS",
                             "1 to 16",
                             "KINETTO_CACHE_MB",
                             "Exit status: 0",
                             "; 1 when",
                             "--"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;

    ViewerRun version = runWithoutDisplay("--version");
    EXPECT_EQ(version.exitCode, 0) << version.errors;
    EXPECT_EQ(version.errors, "");
    EXPECT_EQ(version.output, versionText());
    EXPECT_TRUE(matchesWhole(version.output, "kinetto [0-9]+\\.[0-9]+\\.[0-9]+\n"))
        << version.output;
}

// The configuration is read before the window is made: one that cannot be read is one [Colour]
// line, even without a display; --ocio wins over $OCIO, and neither changes nothing.
TEST(CommandLineOfTheBuiltViewer, OcioOverTheVariableAndAnUnreadableOneSaidOnce) {
    TempDir dir;
    const std::string good = writeColourConfig(dir.path);
    const std::string bad = dir.file("missing.ocio");
    const struct {
        std::string environment, arguments;
        bool said;
    } cases[] = {
        {"", "", false},
        {"OCIO='" + good + "'", "", false},
        {"OCIO='" + bad + "'", "", true},
        {"OCIO='" + bad + "'", "--ocio '" + good + "'", false},
        {"OCIO='" + good + "'", "--ocio '" + bad + "'", true},
    };
    for (const auto& c : cases) {
        const ViewerRun run = runWithoutDisplay(c.arguments + " x.png", "",
                                                c.environment.empty() ? "-u OCIO" : c.environment);
        const std::string shown = c.environment + " " + c.arguments;
        EXPECT_EQ(run.exitCode, 1) << shown << run.errors;  // no display
        const size_t colour = run.errors.find("[Colour] ");
        EXPECT_EQ(colour != std::string::npos, c.said) << shown << "\n" << run.errors;
        if (colour == std::string::npos) continue;
        EXPECT_EQ(run.errors.find("[Colour] ", colour + 1), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("[Colour] " + bad + ": "), std::string::npos) << run.errors;
    }
}

// Text that did not reach its reader is not a success.
TEST(CommandLineOfTheBuiltViewer, OutputThatCannotBeWrittenEndsWithOne) {
    EXPECT_EQ(runWithoutDisplay("--version", "/dev/full").exitCode, 1);
    EXPECT_EQ(runWithoutDisplay("--help", "/dev/full").exitCode, 1);
}

// --compare takes the next two words as A's and B's paths, as they are (a name with spaces is
// quoted by the shell); any other count is refused rather than guessed.
TEST(CommandLine, CompareTakesExactlyTwoPaths) {
    auto exists = [](const std::string&) { return true; };
    using Action = CommandLine::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string path, comparePath;
        bool floatPixels;
    } cases[] = {
        {{"--compare", "/a/v01.0001.exr", "/b/v02.0001.exr"},
         Action::open,
         "/a/v01.0001.exr",
         "/b/v02.0001.exr",
         false},
        {{"--float", "--compare", "a b.exr", "c.exr"}, Action::open, "a b.exr", "c.exr", true},
        {{"--compare", "\"a.exr\"", "b.exr"}, Action::open, "a.exr", "b.exr", false},
        {{"--compare", "a.exr"}, Action::badCompare, "", "", false},
        {{"--compare"}, Action::badCompare, "", "", false},
        {{"--compare", "a.exr", "b.exr", "c.exr"}, Action::badCompare, "", "", false},
        {{"a.exr", "--compare", "b.exr"}, Action::open, "a.exr --compare b.exr", "", false},
        {{"--", "--compare", "b.exr"}, Action::open, "--compare b.exr", "", false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        const CommandLine command = parseCommandLine(c.arguments, exists);
        EXPECT_EQ(command.action, c.action) << shown;
        EXPECT_EQ(command.path, c.path) << shown;
        EXPECT_EQ(command.comparePath, c.comparePath) << shown;
        if (c.action == Action::open) EXPECT_EQ(command.floatPixels, c.floatPixels) << shown;
    }
}
