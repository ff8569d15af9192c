// Only regular files are opened or read. A named pipe called pipe.png, opened as Single, held
// the viewer in open() for ever (a reader waits there for a writer), deaf to the close box.
// Every place that opens a path is tried on a pipe, a socket and devices; none may wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>

#include "app/activation.h"
#include "app/viewer_state.h"
#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "platform/platform.h"
#include "sequence/sequence.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// A directory holding a real frame beside a named pipe, a socket and a link to a device, all
// named like frames of one sequence.
struct SpecialFiles {
    TempDir dir;
    std::string regular = dir.file("f_0001.png");
    std::string pipe = dir.file("f_0002.png");
    std::string socket = dir.file("f_0003.png");
    std::string device = dir.file("f_0004.png");  // a link to /dev/zero
    int socketFd = -1;

    SpecialFiles() {
        writePng(regular, patternImage(4, 3));
        if (mkfifo(pipe.c_str(), 0600) != 0) std::perror("mkfifo");
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::perror("bind");
        if (symlink("/dev/zero", device.c_str()) != 0) std::perror("symlink");
    }
    ~SpecialFiles() { close(socketFd); }
    std::vector<std::string> specials() const { return {pipe, socket, device, "/dev/null"}; }

    // Runs `work` and tells whether it came back within a generous bound. If it is stuck on
    // the pipe, a writer is opened for a moment so that it comes back and the test can end.
    bool returnsPromptly(const std::function<void()>& work) const {
        auto running = std::async(std::launch::async, work);
        if (running.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
        int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        running.wait();
        if (writer >= 0) close(writer);
        return false;
    }
};

}  // namespace

TEST(SpecialFiles, TheScanSkipsEverythingButRegularFiles) {
    SpecialFiles files;
    std::vector<std::string> found;
    ASSERT_TRUE(files.returnsPromptly([&] { found = scanSequence(files.pipe); }));
    EXPECT_EQ(found, std::vector<std::string>{files.regular});
}

TEST(SpecialFiles, ReadingDecodingAndProbingRefuseThemWithoutWaiting) {
    SpecialFiles files;
    for (const std::string& path : files.specials()) {
        bool refused = false;
        ASSERT_TRUE(files.returnsPromptly([&] {
            int32_t width = -1, height = -1;
            std::FILE* opened = openFileForReading(path);
            TiffComplaints complaints;
            refused = opened == nullptr && openRegularFileDescriptor(path) < 0 &&
                      readFileBytes(path).empty() &&
                      decodeFrame(path, DecodeSettings{}).failure == "not a regular file" &&
                      !probeImageSize(path, width, height) && width == 0 && height == 0 &&
                      decodeTiffFile(path).failure == "not a regular file" &&
                      openTiffFile(path, complaints) == nullptr;
            if (opened) std::fclose(opened);
        })) << path;
        EXPECT_TRUE(refused) << path;
    }
    // The regular file beside them is read as before.
    EXPECT_TRUE(decodeFrame(files.regular, DecodeSettings{}).valid);
}

TEST(SpecialFiles, SingleDoesNotOpenThemAndTheOpenSequenceStays) {
    gViewer = ViewerState{};
    SpecialFiles files;
    openSingle({false, 1, 1, 1, 1, files.regular});
    ASSERT_EQ(shownClip().framePaths, std::vector<std::string>{files.regular});
    for (const std::string& path : {files.pipe, files.socket, files.device}) {
        ASSERT_TRUE(files.returnsPromptly([&] { openSingle({false, 2, 1, 1, 1, path}); })) << path;
        EXPECT_EQ(shownClip().framePaths, std::vector<std::string>{files.regular}) << path;
        EXPECT_EQ(shownClip().sizeFactor, 1) << path;
    }
    gViewer = ViewerState{};
}
