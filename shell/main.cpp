// Kinetto: the process entry. --help and --version answer without a display; anything else
// names the image to open (or none).
#include <cstdio>

#include "app/command_line.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

// Output that could not be written (a closed pipe, a full disk) is a failure, not a success.
int exitCodeAfterPrinting(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine command = parseCommandLine(commandLineArguments(argc, argv), pathExists);
    switch (command.action) {
        case CommandLine::Action::help:
            return exitCodeAfterPrinting(usageText());
        case CommandLine::Action::version:
            return exitCodeAfterPrinting(versionText());
        case CommandLine::Action::badCompare:
            std::fputs("kinetto: --compare takes two paths: kinetto --compare A_IMAGE B_IMAGE\n",
                       stderr);
            return 1;
        case CommandLine::Action::open:
            break;
    }
    return runViewer(command.path, command.floatPixels, command.comparePath, command.colourConfig);
}
