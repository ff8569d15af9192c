#include <Imath/half.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "decode/frame_image.h"
#include "decode/half_floats.h"
#include "decode/tone_curves.h"

ImageFamily recogniseImageFamily(const uint8_t* bytes, size_t length) {
    if (length >= 4 && bytes[0] == 0x76 && bytes[1] == 0x2F && bytes[2] == 0x31 && bytes[3] == 0x01)
        return ImageFamily::Exr;
    // Only the byte-order letters: the version number that follows is libtiff's to judge.
    if (length >= 2 &&
        ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return ImageFamily::Tiff;
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFamily::Jpeg;
    return ImageFamily::StbImage;
}

FrameImage failedFrame(const char* reason) noexcept {
    FrameImage frame;
    // Never throws, so that decoders may call it in their exception handlers.
    try {
        frame.failure = reason != nullptr && reason[0] != '\0' ? reason : "cannot be decoded";
    } catch (...) {  // not even room for the words: the frame is invalid all the same
    }
    return frame;
}

// Both test by dividing the limit, so that no product that could wrap 64 bits is ever formed.
// A value that names no format has no size: it is refused as if it were too large.
size_t frameByteCount(uint64_t width, uint64_t height, PixelFormat format) {
    const uint64_t pixelBytes = bytesPerPixel(format);
    if (pixelBytes == 0) throw std::bad_alloc();
    const uint64_t limit = static_cast<uint64_t>(PTRDIFF_MAX) / pixelBytes;
    if (width != 0 && height > limit / width) throw std::bad_alloc();
    return static_cast<size_t>(width * height * pixelBytes);
}

bool frameWithinLimit(uint64_t width, uint64_t height, PixelFormat format, uint64_t maxFrameBytes) {
    const uint64_t pixelBytes = bytesPerPixel(format);
    if (pixelBytes == 0) return false;
    if (maxFrameBytes == 0) return true;
    return width == 0 || height <= maxFrameBytes / pixelBytes / width;
}

namespace {

const uint8_t* framePixelAt(const FrameImage& frame, int32_t x, int32_t y) {
    const size_t index =
        static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x);
    return frame.pixels.data() + index * bytesPerPixel(frame.format);
}

// The four halves of an RgbaHalf pixel, as bits.
void halfPixelBits(const uint8_t* pixel, uint16_t bits[4]) {
    std::memcpy(bits, pixel, 4 * sizeof(uint16_t));
}

}  // namespace

void framePixelRgba8(const FrameImage& frame, int32_t x, int32_t y, uint8_t rgba[4]) {
    const uint8_t* pixel = framePixelAt(frame, x, y);
    switch (frame.format) {
        case PixelFormat::Rgba8:
            for (size_t c = 0; c < 4; ++c) rgba[c] = pixel[c];
            return;
        case PixelFormat::RgbaHalf: {
            uint16_t bits[4];
            halfPixelBits(pixel, bits);
            const uint8_t* colour = exrColourTable();
            for (size_t c = 0; c < 3; ++c) rgba[c] = colour[bits[c]];
            rgba[3] = exrAlphaTable()[bits[3]];
            return;
        }
    }
    for (size_t c = 0; c < 4; ++c) rgba[c] = 0;  // no format, no colour
}

void framePixelValues(const FrameImage& frame, int32_t x, int32_t y, float rgba[4]) {
    const uint8_t* pixel = framePixelAt(frame, x, y);
    switch (frame.format) {
        case PixelFormat::Rgba8:
            for (size_t c = 0; c < 4; ++c) rgba[c] = static_cast<float>(pixel[c]) / 255.0f;
            return;
        case PixelFormat::RgbaHalf: {
            uint16_t bits[4];
            halfPixelBits(pixel, bits);
            halvesToFloats(bits, rgba, 4);
            return;
        }
    }
    for (size_t c = 0; c < 4; ++c) rgba[c] = 0.0f;  // no format, no value
}

FrameImage decodeFrame(const std::string& path, const DecodeSettings& settings) {
    const uint64_t maxFrameBytes = settings.maxFrameBytes;
    ImageFileContents file = readImageFile(path);
    if (!file.readable) return failedFrame(file.failure);
    FrameImage frame;
    switch (file.family) {
        case ImageFamily::Exr:
            frame = decodeExrBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes,
                                   settings.keepFloat, settings.layer);
            // OpenEXR stores colour multiplied by alpha; the checkerboard composites it so.
            frame.alphaPremultiplied = true;
            frame.toneCurveEncoded = frame.valid && !settings.keepFloat;
            break;
        case ImageFamily::Tiff:
            frame = decodeTiffFile(path, maxFrameBytes);
            break;
        case ImageFamily::Jpeg:
            frame = decodeJpegBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            break;
        case ImageFamily::StbImage:
            if (settings.keepFloat && holdsRadianceHdr(file.bytes.data(), file.bytes.size()))
                frame =
                    decodeRadianceHalfBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            else
                frame = decodeStbImageBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            break;
    }
    if (!frame.valid) frame.failure = readableFailure(frame.failure);
    // The file's bytes go before the reduction allocates, to keep the peak lower.
    file.bytes.clear();
    if (frame.valid && settings.sizeFactor > 1) downscaleFrame(frame, settings.sizeFactor);
    // Once here, on the decoding thread, for the Range view: never per draw.
    if (frameDrawable(frame) && floatPixelFormat(frame.format))
        frame.valueRange = frameValueRange(frame);
    // libtiff's decoder stamps the file as it read it itself; the others read our bytes.
    if (frame.valid && !frame.source.known) frame.source = file.stamp;
    return frame;
}
