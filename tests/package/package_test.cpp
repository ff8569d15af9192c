// The viewer installed as a Linux desktop program: what `cmake --install` puts into a prefix,
// the Debian package `cpack -G DEB` builds from the same files with the dependencies of the
// libraries the viewer links, and the packaged viewer itself opening a sequence. Nothing is
// installed into the system: the prefixes are scratch folders, the package is only unpacked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace fs = std::filesystem;

namespace {

const std::string buildDir = KINETTO_BUILD_DIR;
const int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const char* const mimeTypes[] = {"image/png",  "image/jpeg",         "image/bmp",  "image/x-tga",
                                 "image/tiff", "image/vnd.radiance", "image/x-exr"};

std::string shellWord(const std::string& text) { return "'" + text + "'"; }

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) result.push_back(line);
    return result;
}

// The package names in a Depends field ("a (>= 1), b | c" gives a, b and c).
std::set<std::string> packageNames(const std::string& depends) {
    std::vector<std::string> names =
        firstGroupOfEachMatch(depends, R"((?:^|[,|]\s*)([a-z0-9][a-z0-9+.\-]+))");
    return {names.begin(), names.end()};
}

// The package is built once for all tests of the suite.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        output = std::make_unique<TempDir>();
        built = runCommand(shellWord(KINETTO_CPACK) + " -G DEB -B " + shellWord(output->path) +
                           " --config " + shellWord(buildDir + "/CPackConfig.cmake"));
        for (const auto& entry : fs::directory_iterator(output->path))
            if (entry.path().extension() == ".deb") debPath = entry.path().string();
    }
    static void TearDownTestSuite() { output.reset(); }
    void SetUp() override {
        ASSERT_EQ(built.exitCode, 0) << built.output;
        ASSERT_FALSE(debPath.empty()) << built.output;
    }

    static std::unique_ptr<TempDir> output;
    static CommandResult built;
    static std::string debPath;
};
std::unique_ptr<TempDir> Package::output;
CommandResult Package::built;
std::string Package::debPath;

}  // namespace

TEST(Install, PutsTheViewerItsDesktopEntryIconsAndManualIntoThePrefix) {
    TempDir prefix;
    CommandResult install = runCommand(shellWord(KINETTO_CMAKE) + " --install " +
                                       shellWord(buildDir) + " --prefix " + shellWord(prefix.path));
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const fs::path viewer = prefix.file("bin/kinetto");
    ASSERT_TRUE(fs::is_regular_file(viewer));
    EXPECT_NE(fs::status(viewer).permissions() & fs::perms::owner_exec, fs::perms::none);

    const std::string entry = prefix.file("share/applications/kinetto.desktop");
    CommandResult validation = runCommand("desktop-file-validate " + shellWord(entry));
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "") << "no warnings either";
    std::string text = readWholeFile(entry);
    EXPECT_NE(text.find("\nExec=kinetto %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=kinetto\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStartupWMClass=Kinetto\n"), std::string::npos) << text;
    for (const char* type : mimeTypes)
        EXPECT_TRUE(containsMatch(text, std::string("\nMimeType=(.*;)?") + type + ";")) << type;

    // The icon at each size: square, opaque in the middle, clear in the corners.
    for (int size : iconSizes) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        FrameImage icon = decodeFrame(
            prefix.file("share/icons/hicolor/" + name + "/apps/kinetto.png"), DecodeSettings{});
        ASSERT_TRUE(icon.valid) << name;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
        EXPECT_EQ(icon.pixels[3], 0) << name << ": top-left corner";
        size_t middle = (static_cast<size_t>(size / 2) * size + size / 2) * 4;
        EXPECT_EQ(icon.pixels[middle + 3], 255) << name << ": middle";
    }

    // The manual page reads without a warning.
    const std::string manual = prefix.file("share/man/man1/kinetto.1.gz");
    CommandResult page = runCommand("zcat " + shellWord(manual) + " | groff -man -Tutf8 -ww -z");
    EXPECT_EQ(page.exitCode, 0) << page.output;
    EXPECT_EQ(page.output, "") << page.output;
    EXPECT_NE(runCommand("zcat " + shellWord(manual)).output.find(".SH NAME\nkinetto \\-"),
              std::string::npos);
}

TEST_F(Package, HoldsTheInstalledFilesUnderUsr) {
    std::string contents = runCommand("dpkg-deb -c " + shellWord(debPath)).output;
    std::vector<std::string> wanted = {"./usr/bin/kinetto",
                                       "./usr/share/applications/kinetto.desktop",
                                       "./usr/share/man/man1/kinetto.1.gz"};
    for (int size : iconSizes) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        wanted.push_back("./usr/share/icons/hicolor/" + name + "/apps/kinetto.png");
    }
    for (const std::string& file : wanted)
        EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << file << "\n" << contents;
    EXPECT_EQ(runCommand("dpkg-deb -f " + shellWord(debPath) + " Package").output, "kinetto\n");
    EXPECT_EQ(runCommand("dpkg-deb -f " + shellWord(debPath) + " Section").output, "graphics\n");
}

// `apt install ./kinetto_*.deb` on a fresh machine must bring every library the viewer links:
// each one the binary names is found in a package the Depends field lists.
TEST_F(Package, DependsOnThePackageOfEveryLibraryTheViewerLinks) {
    std::string depends = runCommand("dpkg-deb -f " + shellWord(debPath) + " Depends").output;
    std::set<std::string> dependedOn = packageNames(depends);

    TempDir root;
    ASSERT_EQ(runCommand("dpkg -x " + shellWord(debPath) + " " + shellWord(root.path)).exitCode, 0);
    std::vector<std::string> needed =
        lines(runCommand("objdump -p " + shellWord(root.file("usr/bin/kinetto")) +
                         " | awk '/NEEDED/ {print $2}'")
                  .output);
    ASSERT_GE(needed.size(), 8u) << "the viewer links GLFW, epoxy, GTK and the image libraries";
    // The file the loader takes for each library here, and the package that ships that file;
    // Debian 12 lists some under /lib, some under /usr/lib, so both are asked for at once.
    const std::string resolved =
        runCommand("ldd " + shellWord(root.file("usr/bin/kinetto"))).output;
    std::vector<std::string> paths;
    std::string query = "dpkg -S";
    for (const std::string& library : needed) {
        std::vector<std::string> found =
            firstMatch(resolved, regexQuote(library) + R"( => (/\S+))");
        ASSERT_FALSE(found.empty()) << library << "\n" << resolved;
        std::string path = found[1];
        std::string other = path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path;
        paths.push_back(path);
        query += " " + shellWord(path) + " " + shellWord(other);
    }
    std::map<std::string, std::string> ownerOf;  // path, either spelling, to package
    for (const std::string& line : lines(runCommand(query).output)) {
        std::vector<std::string> m = wholeMatch(line, R"(([^:,]+)(:[^:]+)?: (/.*))");
        if (m.empty()) continue;
        std::string path = m[3];
        ownerOf[path] = m[1];
        ownerOf[path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path] = m[1];
    }
    for (size_t i = 0; i < needed.size(); ++i) {
        auto owner = ownerOf.find(paths[i]);
        ASSERT_NE(owner, ownerOf.end()) << needed[i] << " at " << paths[i];
        EXPECT_EQ(dependedOn.count(owner->second), 1u)
            << needed[i] << " comes with " << owner->second << ", which is not in: " << depends;
    }
}

// The play symbols of the control panel are drawn in DejaVu Sans, read at start-up rather than
// linked, so the library scan cannot know it: without the font a fresh machine shows "|>".
TEST_F(Package, DependsOnTheFontThePlaySymbolsAreDrawnIn) {
    std::string depends = runCommand("dpkg-deb -f " + shellWord(debPath) + " Depends").output;
    EXPECT_EQ(packageNames(depends).count("fonts-dejavu-core"), 1u) << depends;
    // Its libraries are still listed after it.
    EXPECT_NE(depends.find("libglfw3"), std::string::npos) << depends;
    CommandResult owner = runCommand("dpkg -S /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(owner.output.rfind("fonts-dejavu-core: ", 0), 0u) << owner.output;
}

TEST_F(Package, TheUnpackedViewerOpensAndPlaysASequence) {
    REQUIRE_DISPLAY();
    TempDir root, pictures;
    ASSERT_EQ(runCommand("dpkg -x " + shellWord(debPath) + " " + shellWord(root.path)).exitCode, 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writePng(pictures.file("shot_000" + std::to_string(i) + ".png"),
                             solidImage(640, 360, 30, 160, 90), 3));

    const std::string dash = "\xE2\x80\x94";
    Process viewer = startProgram(root.file("usr/bin/kinetto"), {pictures.file("shot_0001.png")});
    auto window = waitForWindow(viewer, "^Open " + dash + " shot_0001\\.png$");
    ASSERT_TRUE(window) << describe(viewer);
    waitForSize(*window, 320, 322);

    // The desktop ties the window to its launcher by the class the entry names, and shows the
    // window's own icon in the task bar.
    const std::string id = std::to_string(*window);
    const std::string entry = readWholeFile(root.file("usr/share/applications/kinetto.desktop"));
    std::vector<std::string> entryClass = firstMatch(entry, "\nStartupWMClass=(.*)\n");
    ASSERT_FALSE(entryClass.empty());
    EXPECT_EQ(runCommand("xprop -id " + id + " WM_CLASS").output,
              "WM_CLASS(STRING) = \"kinetto\", \"" + entryClass[1] + "\"\n");
    const std::string icons = runCommand("xprop -id " + id + " _NET_WM_ICON").output;
    for (const char* size : {"16 x 16", "32 x 32", "48 x 48", "64 x 64"})
        EXPECT_NE(icons.find(std::string("Icon (") + size + ")"), std::string::npos) << size;
    pressKeys(*window, "Return");
    std::string playing = "^Kinetto " + dash + " shot_####\\.png / 3f$";
    EXPECT_TRUE(matchesWhole(waitForTitle(*window, playing), playing)) << windowTitle(*window);
    EXPECT_EQ(waitForSize(*window, 640, 472).height, 472);
    requestClose(*window);
    EXPECT_EQ(waitForExit(viewer), 0) << describe(viewer);
}
