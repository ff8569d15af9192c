#pragma once
// Image decoding: one file becomes one frame, whose pixel format says how its bytes are laid
// out. The only place pixels are produced, and the only place that counts a frame's bytes.
// Everything here runs on the calling thread and keeps no state between calls.
// Failures are values: an unreadable, unknown or corrupt file gives an invalid frame, which
// says why in a few words; nothing here writes to the standard error stream.
// Only allocation failures leave as exceptions (the frame cache catches them).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// An owned block of bytes, not zero-filled unless asked. Writing a full frame into fresh memory
// costs about as much as decoding a JPEG of that size, so the decoders write each byte once,
// straight into this block. Blocks of kLargeBlockMinBytes and more are mapped as large blocks,
// whose fresh pages come 2 MiB at a time; smaller ones come from malloc. Moved, never copied: a
// move hands the block over and leaves the source empty.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // A copy of `bytes`, for frames made by hand.
    ByteBuffer(const std::vector<uint8_t>& bytes);
    ~ByteBuffer() { clear(); }
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // `byteCount` bytes of unspecified content, for a frame's pixels; throws std::bad_alloc
    // when they cannot be had.
    static ByteBuffer allocate(size_t byteCount);
    // The same, zero-filled.
    static ByteBuffer allocateZeroed(size_t byteCount);
    // The same from malloc at any size, for a block freed again within the decode: malloc
    // hands a freed block to the next such request with its pages in place.
    static ByteBuffer allocateShortLived(size_t byteCount);
    // Takes over `bytes` (`byteCount` long, not null), which `releaseBytes` frees later.
    static ByteBuffer adopt(uint8_t* bytes, size_t byteCount, void (*releaseBytes)(void*));

    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    size_t size() const { return byteCount; }
    bool empty() const { return byteCount == 0; }
    uint8_t& operator[](size_t i) { return bytes[i]; }
    const uint8_t& operator[](size_t i) const { return bytes[i]; }
    uint8_t* begin() { return bytes; }
    uint8_t* end() { return bytes + byteCount; }
    const uint8_t* begin() const { return bytes; }
    const uint8_t* end() const { return bytes + byteCount; }

    // Frees the block; size 0 afterwards.
    void clear();

private:
    static ByteBuffer fromMalloc(size_t byteCount, bool zeroed);
    static ByteBuffer fromLargeBlock(size_t byteCount, bool zeroed);

    uint8_t* bytes = nullptr;
    size_t byteCount = 0;
    void (*releaseBytes)(void*) = nullptr;  // null for a large block
    bool largeBlock = false;                // from mapLargeBlock: released with its size
};

// How a frame's pixels are stored; every pixel is R, G, B, A in that order.
enum class PixelFormat : uint8_t {
    Rgba8,     // one byte a channel, 0 to 255
    RgbaHalf,  // an IEEE 754 half float a channel (uint16_t bits, native byte order): the
               // file's own values, unbounded; NaN and infinities are kept as they are
};

// Bytes one pixel of `format` takes; 0 for a value that names no format (a programming mistake).
constexpr uint32_t bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgba8:
            return 4;
        case PixelFormat::RgbaHalf:
            return 8;
    }
    return 0;
}

// True for a format that holds the file's own values (unbounded, to be exposed and viewed before
// display), false for one that holds display bytes: what the exposure row, the readout's values
// and the display program's float path ask of a frame.
constexpr bool floatPixelFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgba8:
            return false;
        case PixelFormat::RgbaHalf:
            return true;
    }
    return false;
}

// The least and the greatest of a float frame's values, for a view that maps them onto black
// to white: R, G and B, finite and below 1e9 in magnitude (a renderer's empty background, 1e10
// in a depth layer, is left out; alpha is no value of the picture). Not known for Rgba8 frames
// and for a frame without one such value.
struct ValueRange {
    bool known = false;
    float min = 0, max = 0;
};

// One decoded frame. Rows top to bottom, packed, each pixel as `format` lays it out.
// valid == true: width, height >= 1 and pixels holds frameByteSize(*this) bytes.
// valid == false: width == height == 0 (so its memory cost is 0); pixels means nothing, and
// failure says why: the decoding library's own text where it gave one (a bare token of a
// library, from decodeFrame, after our words for it), else ours.
// Moved, never copied: a move hands the pixel buffer over.
struct FrameImage {
    ByteBuffer pixels;
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormat::Rgba8;  // how `pixels` holds each pixel
    // R, G and B are already multiplied by A: OpenEXR's rule, a TIFF's associated alpha, and
    // what libtiff's RGBA interface makes of a colour TIFF's unassociated alpha. Otherwise alpha
    // is straight (and an opaque frame says straight).
    bool alphaPremultiplied = false;
    // An Rgba8 frame whose colour bytes are the fixed tone curve of the file's linear values
    // (exrColourByte: an OpenEXR file or a TIFF of float samples decoded without keepFloat), so
    // that the linear values can be had back from them; false for every other frame.
    bool toneCurveEncoded = false;
    // Of a float frame (RgbaHalf), found once by decodeFrame on the thread that decodes.
    ValueRange valueRange;
    // R, G and B hold a layer's X, Y and Z (normals, positions, motion), not colour.
    bool vectorLayer = false;
    bool valid = false;
    std::string failure;  // empty when valid: no allocation for a good frame
    // A valid frame that is not quite what the file claims says why here (an OpenEXR display
    // window not believed): told once per file on the "[Decode]" line, as failures are.
    // Empty for almost every frame.
    std::string warning;
    // The file as it was when these pixels were read from it, so that a reload can tell an
    // unchanged file (keep the frame) from a rewritten one; not known for frames made otherwise.
    FileStamp source;

    FrameImage() = default;
    FrameImage(FrameImage&&) noexcept = default;
    FrameImage& operator=(FrameImage&&) noexcept = default;
    FrameImage(const FrameImage&) = delete;
    FrameImage& operator=(const FrameImage&) = delete;
};

// Bytes of a width x height frame in `format`: what the cache counts, what an upload reads.
// Wraps only past 2^64 bytes: never for a frame in memory, nor for sides below 2^31 at 4 bytes
// a pixel.
inline uint64_t frameByteSize(int64_t width, int64_t height, PixelFormat format) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel(format);
}
// The same for `frame` by its own sides and format; 0 for an invalid frame.
inline uint64_t frameByteSize(const FrameImage& frame) {
    return frameByteSize(frame.width, frame.height, frame.format);
}
// A frame that can be shown: valid, with an area, in a known format and holding every byte of it.
inline bool frameDrawable(const FrameImage& frame) {
    return frame.valid && frame.width > 0 && frame.height > 0 && bytesPerPixel(frame.format) != 0 &&
           frame.pixels.size() >= frameByteSize(frame);
}
// Pixel (x, y) of a drawable frame as 8-bit R, G, B, A; x and y must lie within the frame.
// An RgbaHalf pixel gives the bytes of the OpenEXR tone curve (colour; alpha clamped), which are
// what the 8-bit decode of an OpenEXR file gives for the same values; a Radiance frame's bytes
// come from the same curve, not from stb_image's.
void framePixelRgba8(const FrameImage& frame, int32_t x, int32_t y, uint8_t rgba[4]);
// The ValueRange of a drawable frame's pixels, as decodeFrame sets it (not known for Rgba8).
ValueRange frameValueRange(const FrameImage& frame);

// Whether two frames differ by more than rounding: any channel of an 8-bit pixel by more than
// one code, of a float pixel by more than 0.1 % of the larger magnitude (a NaN against a number
// differs; two NaNs do not). Frames of other sizes or formats, or an invalid one, differ.
// Compares equal runs of bytes at once, so a pair that barely differs costs about a read.
bool framesDiffer(const FrameImage& a, const FrameImage& b);
// Pixel (x, y) of a drawable frame as R, G, B, A values: bytes / 255 for Rgba8, the half's own
// value for RgbaHalf (NaN and infinities as they are); x and y must lie within the frame.
void framePixelValues(const FrameImage& frame, int32_t x, int32_t y, float rgba[4]);

// How a file is to be decoded: the reduction, the most its frame may take decoded at full size
// (0: no limit), and whether a high-dynamic-range file (OpenEXR, Radiance HDR, a TIFF of float
// samples) keeps its values as RgbaHalf instead of going through the tone curve to Rgba8. Other
// files ignore keepFloat.
// `layer` names the OpenEXR layer to show (one of ImageLayers::names); empty shows the file's
// first (see probeImageLayers), and a name the file lacks is a failure that names it. Other
// files ignore it.
struct DecodeSettings {
    int32_t sizeFactor = 1;
    uint64_t maxFrameBytes = 0;
    bool keepFloat = false;
    std::string layer;
};

// The layers a file offers, in the order the viewer steps through them: an OpenEXR file's
// parts in file order, each with its default layer (its channels without a layer name: R, G,
// B, A or Z) first and its named layers (ViewLayer.Combined, from ViewLayer.Combined.R) after,
// by name. A layer of a named part is called by the part's name (with its own after a dot when
// the part has several); a layer of an unnamed part by its name, the default one by its
// channels ("RGBA", "Z"). Deep parts are left out: they hold no picture.
struct ImageLayers {
    std::vector<std::string> names;  // unique; none for other files and unreadable ones
    // Index of the layer shown when none is asked for: the default layer holding R, G and B (or
    // Y); else the first named Combined, beauty or rgba (any case; a part's name counts too);
    // else the first holding R, G and B (or Y); else the first layer, its first channel as
    // grey. -1 when there are no names.
    int32_t shownFirst = -1;
};
// The layers of the image at `path`, from its header. Never throws.
ImageLayers probeImageLayers(const std::string& path);

// The whole file named by a UTF-8 path; empty when it cannot be opened, is empty,
// is 2^31 bytes or longer, or ends early or changes while it is read.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Decodes the file at `path` (format told by its first bytes, never by its name) and
// reduces it by `settings.sizeFactor` when that is 2 or more. With `settings.keepFloat`, an
// OpenEXR, Radiance HDR or float TIFF file gives an RgbaHalf frame of its own values; every other
// file, and every file without it, gives Rgba8. Invalid frame with its failure on any failure, also
// when the size the file claims would take more than `settings.maxFrameBytes` decoded at full
// size in the format it decodes to (0: no limit); such a frame is refused before its memory is
// taken.
FrameImage decodeFrame(const std::string& path, const DecodeSettings& settings);


// Failure of a reduction asked of a frame in a format the box filter does not read.
constexpr const char kReductionFormatUnsupported[] =
    "reduction of this pixel format is not supported";

// Box-filter reduction by an integer factor, in the frame's own format; does nothing for
// factor <= 1 or an invalid frame. Each side becomes side / factor (at least 1); each output
// pixel averages a factor x factor block, trailing columns and rows that fill no block are
// ignored, and a side shorter than the factor is averaged whole. Rgba8 channels are summed in
// integers and the mean truncated. RgbaHalf channels are summed in single precision (down the
// block's columns, then across them), divided by the count and rounded to the nearest half:
// a block holding a NaN, or both infinities, gives NaN; one holding one infinity gives it.
// A frame in a format the filter does not read becomes an invalid frame whose failure is
// kReductionFormatUnsupported.
void downscaleFrame(FrameImage& frame, int32_t factor);
// The same reduction into a new frame of the source's format, the source left as it is; an
// invalid frame for factor <= 1 or an invalid source, and one whose failure is
// kReductionFormatUnsupported for a format the filter does not read. May throw std::bad_alloc.
FrameImage downscaledCopy(const FrameImage& frame, int32_t factor);

// Width and height of the image at `path` without decoding its pixels, reading only as much of
// the file as its header takes. Sets both to 0 first; true when both came out above 0.
// Never throws.
bool probeImageSize(const std::string& path, int32_t& probeWidth, int32_t& probeHeight);
// What decoding a file at full size would give, read from its header.
struct ImageProbe {
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormat::Rgba8;  // the format of the frame decodeFrame would give
    // The file holds high-dynamic-range values (OpenEXR, Radiance HDR, or a TIFF of float
    // samples): one that keepFloat decodes to RgbaHalf. Told by the file's first bytes, as
    // decodeFrame tells it (a TIFF's by its directory), so it is set even when the header gives
    // no size.
    bool highDynamicRange = false;
};
// The same probe with the pixel format the file decodes to under `keepFloat` (the setting of
// DecodeSettings): the sides as probeImageSize sets them, the format meaningful when it
// returns true. Never throws.
bool probeImageSize(const std::string& path, ImageProbe& probe, bool keepFloat = false);
