#pragma once
// Image decoding: one file becomes one RGBA8 frame. The only place pixels are produced.
// Everything here runs on the calling thread and keeps no state between calls.
// Failures are values: an unreadable, unknown or corrupt file gives an invalid frame.
// Only allocation failures leave as exceptions (the frame cache catches them).

#include <cstdint>
#include <string>
#include <vector>

// One decoded frame. Rows top to bottom, packed, bytes R, G, B, A.
// valid == true: width, height >= 1 and pixels holds width * height * 4 bytes.
// valid == false: width == height == 0 (so its memory cost is 0); pixels means nothing.
// Moved, never copied: a move hands the pixel buffer over.
struct FrameImage {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool valid = false;

    FrameImage() = default;
    FrameImage(FrameImage&&) noexcept = default;
    FrameImage& operator=(FrameImage&&) noexcept = default;
    FrameImage(const FrameImage&) = delete;
    FrameImage& operator=(const FrameImage&) = delete;
};

// The whole file named by a UTF-8 path; empty when it cannot be opened, is empty,
// or is 2^31 bytes or longer.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Decodes the file at `path` (format told by its first bytes, never by its name) and
// reduces it by `sizeFactor` when that is 2 or more. Invalid frame on any failure.
FrameImage decodeFrame(const std::string& path, int32_t sizeFactor);

// Box-filter reduction by an integer factor; does nothing for factor <= 1 or an invalid frame.
void downscaleFrame(FrameImage& frame, int32_t factor);

// OpenEXR bytes (starting with the magic 76 2F 31 01) to a full-size frame. Never throws.
FrameImage decodeExr(const std::vector<uint8_t>& bytes);

// Width and height of the image at `path` without decoding its pixels. Sets both to 0 first;
// true when both came out above 0. Never throws.
bool probeImageSize(const std::string& path, int32_t& probeWidth, int32_t& probeHeight);
