#pragma once
// The decoder families behind decodeFrame, shared by the dispatch, the size probe and the tests.
// Same rules as frame_image.h: failures give an invalid frame, only allocation failures throw.

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/frame_image.h"

enum class ImageFamily { Exr, Tiff, Jpeg, StbImage };

// An invalid frame saying why; an empty or null reason becomes a general one. Never throws.
FrameImage failedFrame(const char* reason) noexcept;
inline FrameImage failedFrame(const std::string& reason) noexcept {
    return failedFrame(reason.c_str());
}
// A failure in a user's words: a library's bare token ("outofdata") becomes why, with the token
// kept after a colon ("the file ends before its image data does: outofdata"); other words are
// returned as they are.
std::string readableFailure(const std::string& libraryWords);
// Each decoder's words when frameWithinLimit refuses a frame.
constexpr const char kFrameOverLimit[] = "frame larger than the memory budget";

// The family named by a file's leading bytes; `length` is the whole file's length and `bytes`
// holds at least min(length, 4) of its first bytes.
ImageFamily recogniseImageFamily(const uint8_t* bytes, size_t length);

// The bytes of a width x height frame in `format`, for allocating it. Throws std::bad_alloc when
// it cannot be allocated at all (it would overflow the address range), as a container would.
size_t frameByteCount(uint64_t width, uint64_t height, PixelFormat format);

// True when a frame of width x height pixels in `format` takes at most `maxFrameBytes` decoded;
// 0 means no limit; a value that names no format is never within. Each decoder asks before it
// allocates the frame: a size beyond the limit gives an invalid frame.
bool frameWithinLimit(uint64_t width, uint64_t height, PixelFormat format, uint64_t maxFrameBytes);

struct tiff;  // libtiff's TIFF
// What libtiff says about one open file, kept here instead of written to the standard error
// stream. Each handle has its own record, so decodes on several threads stay apart.
struct TiffComplaints {
    std::string fileName;    // as libtiff names the file; left out of the messages
    std::string firstError;  // "module: message"; empty while libtiff has not complained
};
// libtiff on the regular file at `path`, read-only; null when it is no regular file or libtiff
// refuses it. Its errors go to `complaints`, which must outlive the handle; its warnings are
// dropped (an unknown tag does not stop a decode). Close with TIFFClose.
tiff* openTiffFile(const std::string& path, TiffComplaints& complaints);

// libtiff reads the file again by its path.
FrameImage decodeTiffFile(const std::string& path, uint64_t maxFrameBytes = 0);
FrameImage decodeJpegBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0);
// CMYK pixels as JPEG files store them, each byte inverted (255: no ink; the way print and photo
// programs write them, marked by an Adobe segment), to opaque RGBA in place:
// R = C * K / 255 rounded to nearest, and likewise G from M and B from Y.
void invertedCmykToRgba(uint8_t* pixels, size_t pixelCount);
FrameImage decodeStbImageBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0);
// True when stb_image takes the bytes for Radiance HDR (its own test of the first line): the
// files that keepFloat decodes through decodeRadianceHalfBytes.
bool holdsRadianceHdr(const uint8_t* bytes, size_t length);
// Radiance HDR through stb_image's float loader, each value rounded to the nearest half (alpha
// 1): an RgbaHalf frame. The library's float result (16 bytes a pixel) and the frame exist
// together for a moment.
FrameImage decodeRadianceHalfBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0);
// Never throws. With keepFloat the frame is RgbaHalf: the RGBA interface's halves read straight
// into it, the file's values bit for bit (absent channels as the interface fills them: R, G, B
// 0 and A 1); without it, Rgba8 through the tone curve.
FrameImage decodeExrBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0,
                          bool keepFloat = false);
// The data window's extents into width and height (kept even when not positive); true when
// both are above 0. On failure both are 0, except as noted. Never throws.
bool probeExrBytes(const uint8_t* bytes, size_t length, int32_t& width, int32_t& height);
// False for an OpenEXR file that names a header attribute longer than the rest of the file.
bool exrAttributesFitFile(const uint8_t* bytes, size_t length);
