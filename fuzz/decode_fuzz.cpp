// Arbitrary bytes as an image file: decodeFrame and probeImageSize must end every input as an
// invalid frame or a consistent valid one, without a crash, a leak or undefined behaviour,
// with floats kept or not.
// Built with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (-DKINETTO_FUZZ=ON).
#include <OpenEXR/ImfHeader.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "decode/frame_image.h"

// A hostile header can ask for gigabytes. The viewer meets a refused allocation as an
// exception (std::bad_alloc from `new`, or our decoders' own after malloc returns null), which
// the frame cache turns into an invalid frame. Here every allocation above kMaxAllocation is
// refused that way, quickly, instead of being made or ending the run: OpenEXR, for one, sizes
// attribute storage from the header's size field before it reads the value, up to 2 GB.
// Frames are decoded under a limit of kMaxFrameBytes, as the cache decodes under its budget:
// each decoder must refuse a larger claimed size before it allocates. The limit is small so
// that every run stays quick: a 37-byte run-length TGA may claim (and stb_image fills) 2054 x
// 5832 pixels, a second's work under the sanitizers at 48 MB.
constexpr size_t kMaxAllocation = size_t(512) << 20;

extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=512:alloc_dealloc_mismatch=0";
}

void* operator new(size_t size) {
    void* block = size <= kMaxAllocation ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

constexpr uint64_t kMaxFrameBytes = uint64_t(16) << 20;

std::string inputPath;

void removeInputFile() { std::remove(inputPath.c_str()); }

bool writeInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

void checkFrame(const FrameImage& frame) {
    if (!frame.valid) {
        if (frame.width != 0 || frame.height != 0) std::abort();
        return;
    }
    if (frame.width < 1 || frame.height < 1) std::abort();
    // A range only of a float frame's values, and one that is a range.
    const ValueRange& range = frame.valueRange;
    if (range.known && (frame.format != PixelFormat::RgbaHalf || !(range.min <= range.max)))
        std::abort();
    if (frame.pixels.size() != frameByteSize(frame)) std::abort();
    // Touch the buffer across its whole length, so a short one shows up under ASan.
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 61) sink = sink ^ frame.pixels[i];
    sink = sink ^ frame.pixels[frame.pixels.size() - 1];
    // The readout of the last pixel, in the frame's own format.
    uint8_t bytes[4];
    float values[4];
    framePixelRgba8(frame, frame.width - 1, frame.height - 1, bytes);
    framePixelValues(frame, frame.width - 1, frame.height - 1, values);
    sink = sink ^ bytes[0] ^ static_cast<uint8_t>(values[0] == values[0]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("TMPDIR");
    inputPath = std::string(dir != nullptr ? dir : "/tmp") + "/kinetto-fuzz-" +
                std::to_string(getpid()) + ".img";
    std::atexit(removeInputFile);
    // libtiff reports every complaint on stderr; the fuzzer's own output is what matters.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // OpenEXR's own guard against absurd windows and tiles, so its buffers stay in bounds of
    // the allocation cap above (its `new` would end the run instead of failing).
    Imf::Header::setMaxImageSize(8192, 8192);
    Imf::Header::setMaxTileSize(8192, 8192);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeInput(data, size)) return 0;
    // The top bit of the last byte keeps floats, so OpenEXR and Radiance files take both ways
    // (the two low bits choose the reduction's factor below).
    const bool keepFloat = size > 0 && (data[size - 1] & 0x80) != 0;
    ImageProbe probe;
    bool sized = probeImageSize(inputPath, probe, keepFloat);
    if (sized && (probe.width <= 0 || probe.height <= 0)) std::abort();
    // An OpenEXR file's layers; the one decoded is taken from the input's first byte.
    const ImageLayers layers = probeImageLayers(inputPath);
    if (layers.names.empty() != (layers.shownFirst < 0) ||
        layers.shownFirst >= static_cast<int32_t>(layers.names.size()))
        std::abort();
    DecodeSettings settings{1, kMaxFrameBytes, keepFloat};
    if (!layers.names.empty() && size > 0) settings.layer = layers.names[data[0] % layers.names.size()];
    try {
        FrameImage frame = decodeFrame(inputPath, settings);
        checkFrame(frame);
        if (frame.valid && frameByteSize(frame) > kMaxFrameBytes) std::abort();
        // The Open dialog estimates from the probe's format: it must be the one decoded.
        if (frame.valid && sized && frame.format != probe.format) std::abort();
        // The reduction on whatever shape came out, with a factor taken from the input.
        int32_t factor = size > 0 ? 2 + data[size - 1] % 4 : 2;
        downscaleFrame(frame, factor);
        checkFrame(frame);
    } catch (const std::bad_alloc&) {
        // An allocation the cap refused: the frame cache stores this as an invalid frame.
    } catch (const std::length_error&) {
        // A container asked for more than it can ever hold: the same.
    }
    return 0;
}
