// Kinetto: the process entry. The whole argument tail is one image path (or none).
#include "app/shell.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    return runViewer(startupPathFromCommandTail(commandLineTail(argc, argv)));
}
