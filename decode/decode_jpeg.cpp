#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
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

// Big- or little-endian reads inside [bytes, bytes + length); false when they would leave it.
struct ExifReader {
    const uint8_t* bytes;
    size_t length;
    bool bigEndian;
    bool read16(size_t at, uint16_t& value) const {
        if (at > length || length - at < 2) return false;
        value = bigEndian ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                          : uint16_t(bytes[at + 1] << 8 | bytes[at]);
        return true;
    }
    bool read32(size_t at, uint32_t& value) const {
        uint16_t first = 0, second = 0;
        if (!read16(at, first) || !read16(at + 2, second)) return false;
        value = bigEndian ? uint32_t(first) << 16 | second : uint32_t(second) << 16 | first;
        return true;
    }
};

// The orientation tag of the TIFF structure inside an Exif block; 1 when it is not there whole.
int orientationInExif(const uint8_t* tiff, size_t length) {
    if (length < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!little && !big) return 1;
    const ExifReader exif{tiff, length, big};
    uint16_t magic = 0, entries = 0;
    uint32_t directory = 0;
    if (!exif.read16(2, magic) || magic != 42 || !exif.read32(4, directory) ||
        !exif.read16(directory, entries))
        return 1;
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = size_t(directory) + 2 + i * 12;
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        if (!exif.read16(entry, tag) || !exif.read16(entry + 2, type) ||
            !exif.read32(entry + 4, count) || !exif.read16(entry + 8, value))
            return 1;
        if (tag != 0x0112) continue;
        const bool oneShort = type == 3 && count == 1;
        return oneShort && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Output pixel (x, y) of an oriented frame of `width` x `height` (the stored sides, swapped for
// 5 to 8) reads this stored pixel.
struct StoredPixel {
    size_t x, y;
};
inline StoredPixel storedPixelFor(int orientation, size_t x, size_t y, size_t storedWidth,
                                  size_t storedHeight) {
    switch (orientation) {
        case 2:
            return {storedWidth - 1 - x, y};
        case 3:
            return {storedWidth - 1 - x, storedHeight - 1 - y};
        case 4:
            return {x, storedHeight - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, storedHeight - 1 - x};
        case 7:
            return {storedWidth - 1 - y, storedHeight - 1 - x};
        case 8:
            return {storedWidth - 1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

int jpegExifOrientation(const uint8_t* bytes, size_t length) {
    static const uint8_t exifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Segments from after the start marker up to the first scan; anything unexpected ends it.
    size_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF) return 1;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // the scan, or the end: no Exif before
        const size_t segment = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (segment < 2 || segment > length - at - 2) return 1;
        const uint8_t* data = bytes + at + 4;
        const size_t dataLength = segment - 2;
        if (marker == 0xE1 && dataLength >= sizeof exifName &&
            std::memcmp(data, exifName, sizeof exifName) == 0)
            return orientationInExif(data + sizeof exifName, dataLength - sizeof exifName);
        at += 2 + segment;
    }
    return 1;
}

namespace {

// The turn for pixels of one word each (Rgba8: 32 bits, RgbaHalf: 64).
template <typename Pixel>
void orientPixels(const uint8_t* stored, uint8_t* turned, int orientation, size_t storedWidth,
                  size_t storedHeight) {
    const bool swap = orientationSwapsSides(orientation);
    const size_t width = swap ? storedHeight : storedWidth;
    const size_t height = swap ? storedWidth : storedHeight;
    const auto* source = reinterpret_cast<const Pixel*>(stored);
    auto* out = reinterpret_cast<Pixel*>(turned);
    // In square blocks: a quarter turn reads the stored frame down its columns, and a block
    // keeps those reads within the processor's cache.
    constexpr size_t block = 64;
    for (size_t by = 0; by < height; by += block)
        for (size_t bx = 0; bx < width; bx += block)
            for (size_t y = by; y < std::min(by + block, height); ++y)
                for (size_t x = bx; x < std::min(bx + block, width); ++x) {
                    const StoredPixel s =
                        storedPixelFor(orientation, x, y, storedWidth, storedHeight);
                    out[y * width + x] = source[s.y * storedWidth + s.x];
                }
}

}  // namespace

void orientFrame(FrameImage& frame, int orientation) {
    if (orientation < 2 || orientation > 8 || !frame.valid) return;
    const size_t storedWidth = static_cast<size_t>(frame.width);
    const size_t storedHeight = static_cast<size_t>(frame.height);
    const bool swap = orientationSwapsSides(orientation);
    const size_t width = swap ? storedHeight : storedWidth;
    const size_t height = swap ? storedWidth : storedHeight;
    ByteBuffer turned = ByteBuffer::allocate(frameByteCount(width, height, frame.format));
    // Both blocks come from malloc or a mapping: aligned for any pixel word.
    switch (frame.format) {
        case PixelFormat::Rgba8:
            orientPixels<uint32_t>(frame.pixels.data(), turned.data(), orientation, storedWidth,
                                   storedHeight);
            break;
        case PixelFormat::RgbaHalf:
            orientPixels<uint64_t>(frame.pixels.data(), turned.data(), orientation, storedWidth,
                                   storedHeight);
            break;
    }
    frame.pixels = std::move(turned);
    frame.width = static_cast<int32_t>(width);
    frame.height = static_cast<int32_t>(height);
}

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
    orientFrame(frame, jpegExifOrientation(bytes, length));
    return frame;
}
