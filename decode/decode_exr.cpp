#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "decode/decoders.h"
#include "decode/mem_istream.h"
#include "decode/tone_curves.h"

MemIStream::MemIStream(const uint8_t* data, uint64_t length)
    : Imf::IStream("mem"), bytes(data), size(length) {}

MemIStream::~MemIStream() = default;

bool MemIStream::read(char c[], int n) {
    // Compared without adding to the position: a hostile seek or count must not wrap around.
    if (n < 0 || position > size || static_cast<uint64_t>(n) > size - position)
        throw std::runtime_error("EXR: eof");
    if (n > 0) std::memcpy(c, bytes + position, static_cast<size_t>(n));
    position += static_cast<uint64_t>(n);
    return position < size;
}

uint64_t MemIStream::tellg() { return position; }

void MemIStream::seekg(uint64_t pos) { position = pos; }

namespace {

// Reads a NUL-terminated name of at most `longest` characters at `at`; false when the bytes
// do not hold one.
bool skipName(const uint8_t* bytes, size_t length, size_t& at, size_t longest) {
    for (size_t i = 0; i <= longest && at + i < length; ++i)
        if (bytes[at + i] == 0) {
            at += i + 1;
            return true;
        }
    return false;
}

}  // namespace

// The library sizes a header attribute's storage from the size field alone, before it reads
// the value: a string attribute of a 600-byte file claiming 2 GB made it fill 2 GB of memory
// and spend ten seconds before the read hit the end of the file (found by fuzzing). A value
// cannot be longer than the rest of the file, so such a file is refused here. The walk follows
// the size fields, as the format lays a header out; anything it does not understand, and a
// header whose values disagree with their own sizes, is left for the library to judge.
bool exrAttributesFitFile(const uint8_t* bytes, size_t length) {
    if (length < 8) return true;
    const uint32_t versionField = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 |
                                  uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    const size_t longestName = (versionField & 0x400) ? 255 : 31;  // the long-names flag
    const bool multiPart = (versionField & 0x1000) != 0;
    size_t at = 8;
    for (;;) {  // headers
        size_t attributes = 0;
        for (;;) {  // attributes, up to an empty name
            if (at >= length) return true;
            if (bytes[at] == 0) {
                ++at;
                break;
            }
            if (!skipName(bytes, length, at, longestName)) return true;  // name
            if (!skipName(bytes, length, at, longestName)) return true;  // type
            if (length - at < 4) return true;
            const int32_t size =
                static_cast<int32_t>(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                     uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
            at += 4;
            if (size < 0) return true;
            if (static_cast<size_t>(size) > length - at) return false;
            at += static_cast<size_t>(size);
            ++attributes;
        }
        // A multi-part file lists its headers up to an empty one; others have one header.
        if (!multiPart || attributes == 0) return true;
    }
}

namespace {

// Extent of an inclusive range of data-window coordinates; 0 when it is empty or does not fit
// a frame's 32-bit side.
int32_t windowExtent(int minimum, int maximum) {
    int64_t extent = static_cast<int64_t>(maximum) - minimum + 1;
    return extent > 0 && extent <= INT32_MAX ? static_cast<int32_t>(extent) : 0;
}

void convertRgbaRow(const Imf::Rgba* source, size_t count, uint8_t* out) {
    const uint8_t* colour = exrColourTable();
    const uint8_t* alpha = exrAlphaTable();
    for (size_t i = 0; i < count; ++i, out += 4)
        storeRgba(out, colour[source[i].r.bits()], colour[source[i].g.bits()],
                  colour[source[i].b.bits()], alpha[source[i].a.bits()]);
}

// The library's pixel is four halves, R, G, B, A: an RgbaHalf pixel as it lies in a frame.
static_assert(sizeof(Imf::Rgba) == 8 && sizeof(half) == 2,
              "an Rgba pixel must be an RgbaHalf pixel, to be read straight into a frame");

// The library addresses data-window pixel (x, y) as base + y * width + x, for a buffer that
// holds the rows from `top` on; the base lies before the buffer, so it is computed on
// addresses, not as a C++ pointer.
Imf::Rgba* frameBufferBase(uint8_t* rows, int64_t top, int64_t left, int64_t width) {
    const int64_t offset = top * width + left;
    return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(rows) -
                                        static_cast<uintptr_t>(offset) * sizeof(Imf::Rgba));
}

// Rows read per call: a band of halves small enough to stay in the processor's cache between
// the library writing it and the curve reading it, and a multiple of the 16 and 32 scanlines
// the compressors work in, so no compressed block is decoded twice.
constexpr int64_t kBandRows = 32;

// The halves through the tone curve, a band at a time, into `pixels` (Rgba8).
void readToneMapped(Imf::RgbaInputFile& file, const Imath::Box2i& window, int32_t width,
                    ByteBuffer& pixels) {
    const int64_t height = static_cast<int64_t>(window.max.y) - window.min.y + 1;
    const int64_t bandRows = std::min<int64_t>(kBandRows, height);
    std::unique_ptr<Imf::Rgba[]> band(
        new Imf::Rgba[static_cast<size_t>(bandRows) * static_cast<size_t>(width)]);
    for (int64_t top = window.min.y; top <= window.max.y; top += bandRows) {
        const int64_t bottom = std::min<int64_t>(top + bandRows - 1, window.max.y);
        file.setFrameBuffer(
            frameBufferBase(reinterpret_cast<uint8_t*>(band.get()), top, window.min.x, width), 1,
            static_cast<size_t>(width));
        file.readPixels(static_cast<int>(top), static_cast<int>(bottom));
        const size_t rowsRead = static_cast<size_t>(bottom - top + 1);
        const size_t firstRow = static_cast<size_t>(top - window.min.y);
        convertRgbaRow(band.get(), rowsRead * static_cast<size_t>(width),
                       pixels.data() + firstRow * static_cast<size_t>(width) * 4);
    }
}

// The halves as they are, straight into `pixels` (RgbaHalf): nothing to convert, so no band.
void readHalves(Imf::RgbaInputFile& file, const Imath::Box2i& window, int32_t width,
                ByteBuffer& pixels) {
    file.setFrameBuffer(frameBufferBase(pixels.data(), window.min.y, window.min.x, width), 1,
                        static_cast<size_t>(width));
    file.readPixels(window.min.y, window.max.y);
}

}  // namespace

FrameImage decodeExrBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes,
                          bool keepFloat) {
    FrameImage frame;
    if (!exrAttributesFitFile(bytes, length))
        return failedFrame("a header attribute is longer than the file");
    try {
        MemIStream stream(bytes, length);
        Imf::RgbaInputFile file(stream, Imf::globalThreadCount());
        const Imath::Box2i& window = file.dataWindow();
        const int32_t width = windowExtent(window.min.x, window.max.x);
        const int32_t height = windowExtent(window.min.y, window.max.y);
        if (width <= 0 || height <= 0) return failedFrame("the data window is empty or too large");
        // The halves as they are, or through the tone curve to 8 bits a channel.
        const PixelFormat format = keepFloat ? PixelFormat::RgbaHalf : PixelFormat::Rgba8;
        if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format,
                              maxFrameBytes))
            return failedFrame(kFrameOverLimit);

        ByteBuffer pixels = ByteBuffer::allocate(
            frameByteCount(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format));
        if (keepFloat)
            readHalves(file, window, width, pixels);
        else
            readToneMapped(file, window, width, pixels);
        frame.pixels = std::move(pixels);
        frame.width = width;
        frame.height = height;
        frame.format = format;
        frame.valid = true;
    } catch (const std::bad_alloc&) {
        return failedFrame("out of memory");
    } catch (const std::exception& error) {
        return failedFrame(error.what());
    } catch (...) {
        return failedFrame("the OpenEXR library failed");
    }
    return frame;
}

bool probeExrBytes(const uint8_t* bytes, size_t length, int32_t& width, int32_t& height) {
    if (!exrAttributesFitFile(bytes, length)) return false;
    try {
        MemIStream stream(bytes, length);
        Imf::RgbaInputFile file(stream, Imf::globalThreadCount());
        const Imath::Box2i& window = file.dataWindow();
        int64_t w = static_cast<int64_t>(window.max.x) - window.min.x + 1;
        int64_t h = static_cast<int64_t>(window.max.y) - window.min.y + 1;
        // An extent beyond 32 bits is no size at all; an inverted window is kept as it came.
        if (w > INT32_MAX || h > INT32_MAX || w < INT32_MIN || h < INT32_MIN) return false;
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    } catch (...) {
        width = 0;
        height = 0;
        return false;
    }
    return width > 0 && height > 0;
}
