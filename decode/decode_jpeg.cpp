#include <turbojpeg.h>

#include <memory>

#include "decode/decoders.h"
#include "decode/tone_curves.h"

namespace {

struct TurboJpegDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// An ink byte as stored (255: none) scaled by the black byte, rounded to nearest: 255 is odd,
// so c * k / 255 is never halfway between two integers.
inline uint8_t scaledByBlack(unsigned ink, unsigned black) {
    return static_cast<uint8_t>((ink * black + 127) / 255);
}

}  // namespace

void invertedCmykToRgba(uint8_t* pixels, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; ++i, pixels += 4) {
        const unsigned black = pixels[3];
        storeRgba(pixels, scaledByBlack(pixels[0], black), scaledByBlack(pixels[1], black),
                  scaledByBlack(pixels[2], black), 255);
    }
}

FrameImage decodeJpegBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes) {
    FrameImage frame;
    std::unique_ptr<void, TurboJpegDestroyer> handle(tjInitDecompress());
    if (!handle) return failedFrame(tjGetErrorStr2(nullptr));
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    unsigned long jpegLength = static_cast<unsigned long>(length);
    if (tjDecompressHeader3(handle.get(), bytes, jpegLength, &width, &height, &subsampling,
                            &colourSpace) < 0)
        return failedFrame(tjGetErrorStr2(handle.get()));
    if (width <= 0 || height <= 0) return failedFrame("the header gives no size");
    // TJPF_RGBA, or CMYK converted to it in place below.
    constexpr PixelFormat format = PixelFormat::Rgba8;
    if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format,
                          maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    ByteBuffer pixels = ByteBuffer::allocate(
        frameByteCount(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format));
    // Four-component files hold inks, which the library will not turn into RGB. They are decoded
    // as CMYK (the library undoes a YCCK transform itself) into the frame's own buffer, the same
    // 4 bytes a pixel, and converted in place: no second full-frame buffer.
    const bool inks = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    // The fast inverse DCT: a little less exact, markedly quicker, and playback is about speed.
    // Stop at the first warning: the call fails on any warning anyway, but without the flag it
    // first decodes the rest, and a 4 KB file cut short under a header that claims 32000 x 32000
    // then writes all 4 GB of the frame before failing.
    if (tjDecompress2(handle.get(), bytes, jpegLength, pixels.data(), width, 0, height,
                      inks ? TJPF_CMYK : TJPF_RGBA, TJFLAG_FASTDCT | TJFLAG_STOPONWARNING) < 0)
        return failedFrame(tjGetErrorStr2(handle.get()));
    if (inks)
        invertedCmykToRgba(pixels.data(), static_cast<size_t>(width) * static_cast<size_t>(height));
    frame.pixels = std::move(pixels);
    frame.width = width;
    frame.height = height;
    frame.format = format;
    frame.valid = true;
    return frame;
}
