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

// libtiff reads the file again by its path. Grey (min-is-black or min-is-white) and RGB samples
// of 16 bits are rounded to 8, and 16- or 32-bit float samples become an RgbaHalf frame under
// `keepFloat`, else go through the OpenEXR tone curve; either with the first extra sample as
// alpha. The rest goes through libtiff's RGBA interface. Signed and complex samples, and float
// samples in any other layout, give a failure that says so. Turned upright by the file's
// orientation.
FrameImage decodeTiffFile(const std::string& path, uint64_t maxFrameBytes = 0,
                          bool keepFloat = false);
// Whether an open TIFF holds float samples that decodeTiffFile reads (those that keepFloat
// keeps).
bool tiffHoldsFloatSamples(tiff* file);
// An open TIFF's Orientation tag (1 to 8 as the file says; 1 without the tag).
int tiffOrientation(tiff* file);
// Turned upright by the file's EXIF orientation, as the camera meant it.
FrameImage decodeJpegBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0);
// The EXIF orientation (1 to 8) of JPEG bytes: the Exif block of an APP1 segment before the
// first scan, its first directory's tag 0x0112. 1 when there is none, it is out of range, or
// the block is malformed in any way. Never reads outside the bytes.
int jpegExifOrientation(const uint8_t* bytes, size_t length);
// Whether an orientation turns the picture a quarter (5 to 8): its sides change places.
constexpr bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}
// A frame as stored turned upright for an EXIF or TIFF orientation: 2 mirrored, 3 turned half
// round, 4 flipped, 5 transposed, 6 turned a quarter clockwise, 7 transposed across the other
// diagonal, 8 a quarter anticlockwise; 1 and any other value leave it. May throw
// std::bad_alloc.
void orientFrame(FrameImage& frame, int orientation);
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
// Never throws. The frame is the display window of the part that holds `layer` (a name of
// exrLayersOfBytes; empty, or a name the file lacks: the layer shown first), with the data
// window's pixels at their place in it, black with alpha 0 where the data window does not
// reach, and the data outside it cut; a display window without area gives way to the data
// window. A layer's R, G, B (absent ones 0) or X, Y, Z become R, G, B; Y, with its chroma, as
// the RGBA interface converts it; any other layer's one channel is grey. Absent alpha is 1.
// With keepFloat the frame is RgbaHalf, the file's values bit for bit; without it, Rgba8
// through the tone curve. A file with no layer that can be shown (deep data only, no
// channels) gives a failure that names its channels; one that lacks the layer asked for, a
// failure that names the layer; a layer with subsampled channels, a failure that says so.
// A display window over 65 536 pixels on a side is not believed: the frame is then the data
// window, and its warning says so. The library's messages name the stream `fileName`.
FrameImage decodeExrBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes = 0,
                          bool keepFloat = false, const std::string& layer = "",
                          const std::string& fileName = "image");
// The size of the frame decodeExrBytes gives for the layer shown first (its part's display
// window, or its data window when the display window is not believed) into width and height; true
// when both are above 0. A data window without area keeps its extents even when they are not
// positive; on other failures both are 0. Never throws.
bool probeExrBytes(const uint8_t* bytes, size_t length, int32_t& width, int32_t& height);
// The layers of the OpenEXR bytes and the one shown first; none when they cannot be read.
// Never throws.
ImageLayers exrLayersOfBytes(const uint8_t* bytes, size_t length);
// False for an OpenEXR file that names a header attribute longer than the rest of the file.
bool exrAttributesFitFile(const uint8_t* bytes, size_t length);
