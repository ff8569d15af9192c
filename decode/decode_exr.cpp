#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// Extent of an inclusive range of data-window coordinates; 0 when it is empty or does not fit
// a frame's 32-bit side.
int32_t windowExtent(int minimum, int maximum) {
    int64_t extent = static_cast<int64_t>(maximum) - minimum + 1;
    return extent > 0 && extent <= INT32_MAX ? static_cast<int32_t>(extent) : 0;
}

void convertRgbaRow(const Imf::Rgba* source, size_t count, uint8_t* out) {
    const uint8_t* colour = exrColourTable();
    const uint8_t* alpha = exrAlphaTable();
    for (size_t i = 0; i < count; ++i, out += 4) {
        out[0] = colour[source[i].r.bits()];
        out[1] = colour[source[i].g.bits()];
        out[2] = colour[source[i].b.bits()];
        out[3] = alpha[source[i].a.bits()];
    }
}

// Rows read per call: a band of halves small enough to stay in the processor's cache between
// the library writing it and the curve reading it, and a multiple of the 16 and 32 scanlines
// the compressors work in, so no compressed block is decoded twice.
constexpr int64_t kBandRows = 32;

}  // namespace

FrameImage decodeExrBytes(const uint8_t* bytes, size_t length) {
    FrameImage frame;
    try {
        MemIStream stream(bytes, length);
        Imf::RgbaInputFile file(stream, Imf::globalThreadCount());
        const Imath::Box2i& window = file.dataWindow();
        const int32_t width = windowExtent(window.min.x, window.max.x);
        const int32_t height = windowExtent(window.min.y, window.max.y);
        if (width <= 0 || height <= 0) return frame;

        ByteBuffer pixels = ByteBuffer::allocate(frameByteCount(width, height));
        const int64_t bandRows = std::min<int64_t>(kBandRows, height);
        std::unique_ptr<Imf::Rgba[]> band(
            new Imf::Rgba[static_cast<size_t>(bandRows) * static_cast<size_t>(width)]);
        for (int64_t top = window.min.y; top <= window.max.y; top += bandRows) {
            const int64_t bottom = std::min<int64_t>(top + bandRows - 1, window.max.y);
            // The library addresses data-window pixel (x, y) as base + y * width + x; the base
            // lies before the band, so it is computed on addresses, not as a C++ pointer.
            const int64_t offset = top * width + window.min.x;
            auto base =
                reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(band.get()) -
                                             static_cast<uintptr_t>(offset) * sizeof(Imf::Rgba));
            file.setFrameBuffer(base, 1, static_cast<size_t>(width));
            file.readPixels(static_cast<int>(top), static_cast<int>(bottom));
            const size_t rowsRead = static_cast<size_t>(bottom - top + 1);
            const size_t firstRow = static_cast<size_t>(top - window.min.y);
            convertRgbaRow(band.get(), rowsRead * static_cast<size_t>(width),
                           pixels.data() + firstRow * static_cast<size_t>(width) * 4);
        }
        frame.pixels = std::move(pixels);
        frame.width = width;
        frame.height = height;
        frame.valid = true;
    } catch (...) {
        return FrameImage{};
    }
    return frame;
}

FrameImage decodeExr(const std::vector<uint8_t>& bytes) {
    return decodeExrBytes(bytes.data(), bytes.size());
}
