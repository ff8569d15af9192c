#pragma once
// Image fixtures generated in the tests with the libraries themselves: no binary files are kept.

#include <cstdint>
#include <string>
#include <vector>

// width * height RGBA8 pixels, rows top to bottom.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Every pixel a function of its position, so a misplaced row or channel shows.
TestImage patternImage(int width, int height, uint8_t alpha = 255);
TestImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Writes PNG with `channels` of the RGBA components (1 grey, 3 RGB, 4 RGBA); true on success.
bool writePng(const std::string& path, const TestImage& image, int channels = 4);

// The other formats, written by their own libraries. Each returns true on success.
// BMP and TGA with `channels` of the RGBA components (3 or 4; BMP ignores alpha when reading).
bool writeBmp(const std::string& path, const TestImage& image, int channels = 3);
bool writeTga(const std::string& path, const TestImage& image, int channels = 4);
// Radiance HDR from `rgb`: width * height * 3 linear floats, rows top to bottom.
bool writeHdr(const std::string& path, int width, int height, const std::vector<float>& rgb);
// Baseline JPEG through TurboJPEG, 4:4:4 unless `subsampled` (then 4:2:0).
bool writeJpeg(const std::string& path, const TestImage& image, int quality = 95,
               bool subsampled = false);
// A four-component JPEG of `cmyk` (width * height * 4 bytes, stored as given) through libjpeg,
// with the Adobe segment it writes: transform 0 (CMYK) or, when `ycck`, 2 (YCCK). TurboJPEG
// writes YCCK only. Quality 100, no subsampling.
bool writeCmykJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& cmyk,
                   bool ycck);

struct TiffOptions {
    int bitsPerSample = 8;    // 8 or 16; 16 or 32 for writeFloatTiff
    int samplesPerPixel = 4;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGB + alpha
    bool tiled = false;       // 16 x 16 tiles instead of strips
    bool separatePlanes = false;
    bool samplesPerPixelTag = true;  // false: the tag is left out of the file (libtiff assumes 1)
    int compression = 1;             // libtiff's COMPRESSION_* value; 1 is none
    int rowsPerStrip = 8;
    // libtiff's PHOTOMETRIC_* value; -1: RGB for 3 samples or more, else min-is-black. The
    // samples beyond the interpretation's colour ones are extra samples, the first of kind
    // `alphaKind` (EXTRASAMPLE_*: 1 associated alpha, 2 unassociated), the others unspecified.
    int photometric = -1;
    int alphaKind = 2;
    int sampleFormat = 1;  // SAMPLEFORMAT_*: 1 unsigned, 2 signed (writeTiff's samples as bits)
    int orientation = 0;   // the Orientation tag, 1 to 8; 0 leaves it out
};
// `samples`: width * height * samplesPerPixel values, interleaved, rows top to bottom; 8-bit
// images take the low byte of each.
bool writeTiff(const std::string& path, int width, int height, const std::vector<uint16_t>& samples,
               const TiffOptions& options = {});
// The same with IEEE float samples (SampleFormat 3): halves for 16 bits, floats for 32.
bool writeFloatTiff(const std::string& path, int width, int height,
                    const std::vector<float>& samples, const TiffOptions& options = {});
// An 8-bit RGBA (or `channels`-sample) TIFF of a test image.
bool writeTiff8(const std::string& path, const TestImage& image, int channels = 4);

struct ExrOptions {
    int dataMinX = 0;  // the data window's top-left corner; its size is the image's
    int dataMinY = 0;
    int displayMargin = 0;  // the display window exceeds the data window by this on each side
    bool alpha = true;      // false: R, G and B only
    int compression = 3;    // OpenEXR's Compression value: 0 none, 3 ZIP, 4 PIZ
    bool tiled = false;     // 32 x 32 tiles
    std::string comments;   // when not empty, a "comments" string attribute
};
// Half-float OpenEXR from `rgba`: width * height * 4 floats, rows top to bottom.
bool writeExr(const std::string& path, int width, int height, const std::vector<float>& rgba,
              const ExrOptions& options = {});

// One channel of an OpenEXR file as written: its full name ("ViewLayer.Depth.Z") and a value
// for each pixel of its part's data window, rows top to bottom.
struct ExrChannel {
    std::string name;
    std::vector<float> values;
    bool asFloat = false;  // stored as 32-bit floats, as renderers store depth; else halves
    // Stored at every `sampling`-th pixel across and down (its values one per stored pixel);
    // above 1 only in a part whose data window starts at 0, 0 and whose sides it divides.
    int sampling = 1;
};
// One part: its name (none for a single-part file), channels and windows. A display window of
// width 0 is the data window.
struct ExrPart {
    std::string name;
    std::vector<ExrChannel> channels;
    int dataMinX = 0, dataMinY = 0, dataWidth = 1, dataHeight = 1;
    int displayMinX = 0, displayMinY = 0, displayWidth = 0, displayHeight = 0;
    bool deep = false;  // deep scanlines, one sample a pixel: no picture the viewer reads
};
// A render as Blender writes it, one flat value a channel: ViewLayer.Combined (R 0.5, G 0.25,
// B 0.125, A 1), ViewLayer.Depth.Z 4 and ViewLayer.Normal (1, 2, 8), the Z channels as floats.
ExrPart blenderStyleRender(int width, int height);
// A single-part file when `parts` holds one unnamed part, else a multi-part file.
bool writeExrParts(const std::string& path, const std::vector<ExrPart>& parts, int compression = 3);

// A baseline JPEG (writeJpeg) with an Exif block in an APP1 segment right after its start
// marker, whose first directory holds `orientation` (tag 0x0112) in the given byte order.
bool writeJpegWithOrientation(const std::string& path, const TestImage& image, int orientation,
                              bool bigEndian = false);
// The Exif block of writeJpegWithOrientation, "Exif\0\0" and its TIFF structure, for tests that
// damage it.
std::string exifOrientationBlock(int orientation, bool bigEndian = false);
// `jpeg` (a whole JPEG file) with an APP1 segment holding `payload` after its start marker.
std::string withApp1Segment(const std::string& jpeg, const std::string& payload);

// The whole file as bytes; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
