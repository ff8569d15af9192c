#include <turbojpeg.h>

#include <memory>

#include "decode/decoders.h"

namespace {

struct TurboJpegDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

FrameImage decodeJpegBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes) {
    FrameImage frame;
    std::unique_ptr<void, TurboJpegDestroyer> handle(tjInitDecompress());
    if (!handle) return frame;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    unsigned long jpegLength = static_cast<unsigned long>(length);
    if (tjDecompressHeader3(handle.get(), bytes, jpegLength, &width, &height, &subsampling,
                            &colourSpace) < 0)
        return frame;
    if (width <= 0 || height <= 0) return frame;
    if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                          maxFrameBytes))
        return frame;
    ByteBuffer pixels = ByteBuffer::allocate(
        frameByteCount(static_cast<uint64_t>(width), static_cast<uint64_t>(height)));
    // The fast inverse DCT: a little less exact, markedly quicker, and playback is about speed.
    // Stop at the first warning: the call fails on any warning anyway, but without the flag it
    // first decodes the rest, and a 4 KB file cut short under a header that claims 32000 x 32000
    // then writes all 4 GB of the frame before failing.
    if (tjDecompress2(handle.get(), bytes, jpegLength, pixels.data(), width, 0, height, TJPF_RGBA,
                      TJFLAG_FASTDCT | TJFLAG_STOPONWARNING) < 0)
        return frame;
    frame.pixels = std::move(pixels);
    frame.width = width;
    frame.height = height;
    frame.valid = true;
    return frame;
}
