/*
 * Builds test images in memory and writes them as PNG, BMP, TGA, HDR, JPEG, TIFF and OpenEXR files
 * through the format libraries. The simple writers hand over RGBA bytes, cut down to fewer
 * channels where asked; the TIFF writers encode their samples and meet in writeTiffSamples; the
 * OpenEXR part writer makes all headers first and then a frame buffer for each part. Where a file
 * needs a change after its library has finished, it is read back, edited as bytes and written
 * again, as for a left-out TIFF tag or an Exif segment. No state is kept between calls.
 */
#include "tests/support/fixtures.h"

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputPart.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfTiledRgbaFile.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// After <cstdio>: libjpeg's header uses FILE and size_t without declaring them.
#include <jpeglib.h>

namespace {

// The benchmarks link this file alone, without the temporary-directory helpers.
bool writeBytes(const std::string& path, const std::string& bytes) {
    // Binary mode stops line-end translation from changing image bytes on Windows, and truncation
    // lets a shorter file replace a longer one at the same path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> packChannels(const TestImage& image, int channels) {
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(image.width) * image.height * channels);
    // Takes the leading components of each pixel: one channel keeps red as the grey value, three
    // drop alpha. There is no conversion to luminance.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) packed.push_back(image.rgba[i + c]);
    return packed;
}

// Renames tag `tag` of a little-endian TIFF's first directory to the unassigned number tag - 1,
// so readers see the file without it (libtiff only warns about the unknown tag).
bool removeTiffTag(const std::string& path, uint16_t tag) {
    std::string bytes = readWholeFile(path);
    auto u16 = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    // An unreadable file arrives here as an empty string and fails the length test. Eight bytes
    // are the TIFF header: byte order, magic number and the offset of the first directory.
    if (bytes.size() < 8 || bytes[0] != 'I') return false;
    uint32_t directory = 0;
    // The offset is copied in native order, so this works on a little-endian host, where libtiff's
    // "w" mode also writes the "II" files the check above accepts.
    std::memcpy(&directory, &bytes[4], 4);
    if (directory + 2 > bytes.size()) return false;
    uint16_t entries = u16(directory);
    for (uint16_t i = 0; i < entries; ++i) {
        // A directory is a two-byte entry count followed by 12-byte entries. With the directory at
        // 8, entry 1 starts at 8 + 2 + 12 = 22.
        size_t entry = directory + 2 + i * 12u;
        if (entry + 12 > bytes.size()) return false;
        if (u16(entry) == tag) {
            // Only the two tag bytes change, so the file keeps its size and all its offsets stay
            // valid. Subtracting 1 also keeps the entries in ascending order, as TIFF wants: 277
            // becomes 276, still above 274.
            uint16_t renamed = static_cast<uint16_t>(tag - 1);
            std::memcpy(&bytes[entry], &renamed, 2);
            return writeBytes(path, bytes);
        }
    }
    return false;
}

}  // namespace

TestImage patternImage(int width, int height, uint8_t alpha) {
    TestImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.at(x, y);
            // The casts keep the low byte, so the pattern wraps: x = 40, y = 0 gives 280, stored
            // as 24. Red changes along both axes, green by row alone, and blue mixes the bits of
            // both coordinates.
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(y * 5 + 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 3);
            p[3] = alpha;
        }
    return image;
}

TestImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    TestImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = r;
        image.rgba[i + 1] = g;
        image.rgba[i + 2] = b;
        image.rgba[i + 3] = a;
    }
    return image;
}

bool writePng(const std::string& path, const TestImage& image, int channels) {
    std::vector<uint8_t> packed = packChannels(image, channels);
    // The last argument is the row stride in bytes. Packed rows have no padding, so 10 RGB pixels
    // take 30 bytes.
    return stbi_write_png(path.c_str(), image.width, image.height, channels, packed.data(),
                          image.width * channels) != 0;
}

bool writeBmp(const std::string& path, const TestImage& image, int channels) {
    std::vector<uint8_t> packed = packChannels(image, channels);
    return stbi_write_bmp(path.c_str(), image.width, image.height, channels, packed.data()) != 0;
}

bool writeTga(const std::string& path, const TestImage& image, int channels) {
    std::vector<uint8_t> packed = packChannels(image, channels);
    return stbi_write_tga(path.c_str(), image.width, image.height, channels, packed.data()) != 0;
}

bool writeHdr(const std::string& path, int width, int height, const std::vector<float>& rgb) {
    return stbi_write_hdr(path.c_str(), width, height, 3, rgb.data()) != 0;
}

bool writeJpeg(const std::string& path, const TestImage& image, int quality, bool subsampled) {
    tjhandle handle = tjInitCompress();
    if (handle == nullptr) return false;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // A null buffer with size 0 makes TurboJPEG allocate the output itself, and pitch 0 says the
    // rows are tightly packed. The alpha byte is skipped, as JPEG has no place for it.
    bool ok = tjCompress2(handle, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &jpeg,
                          &jpegSize, subsampled ? TJSAMP_420 : TJSAMP_444, quality, 0) == 0;
    if (ok) ok = writeBytes(path, std::string(reinterpret_cast<char*>(jpeg), jpegSize));
    // Reached on success and failure alike, once the bytes have been copied to the file, so
    // neither the buffer nor the handle leaks when compression fails.
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

bool writeCmykJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& cmyk,
                   bool ycck) {
    // Checked before any libjpeg object exists, so a wrong size needs no cleanup and the row
    // pointers below stay inside the data.
    if (cmyk.size() != static_cast<size_t>(width) * height * 4) return false;
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a libjpeg error, so such an error does not come
    // back as false.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // libjpeg allocates and grows this buffer. The pointer and size are final after
    // jpeg_finish_compress, and the memory belongs to this function, as destroying the compressor
    // does not free it.
    jpeg_mem_dest(&compress, &jpeg, &jpegSize);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 4;
    compress.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // file's colour space, quality and sampling, so the calls that choose those must follow.
    jpeg_set_defaults(&compress);
    // Also sets the Adobe segment's transform: 0 for CMYK, 2 for YCCK.
    jpeg_set_colorspace(&compress, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&compress, 100, TRUE);
    // Choosing YCCK gives the first and fourth components sampling factors of 2, which would halve
    // the other two. Setting all to 1 after that choice stores each component at full size.
    for (int c = 0; c < 4; ++c) compress.comp_info[c].h_samp_factor = 1;
    for (int c = 0; c < 4; ++c) compress.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&compress, TRUE);
    // The library advances next_scanline with each row it takes, so it serves as both the loop
    // counter and the row index.
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &cmyk[static_cast<size_t>(compress.next_scanline) * static_cast<size_t>(width) * 4]);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    bool ok = writeBytes(path, std::string(reinterpret_cast<char*>(jpeg), jpegSize));
    std::free(jpeg);
    return ok;
}

namespace {

// The colour samples of a pixel under a photometric interpretation; the rest are extra samples.
int colourSamples(int photometric) {
    // Used to work out how many samples are extra. An interpretation not named here counts as one
    // colour sample, which suits grey.
    switch (photometric) {
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_YCBCR:
            return 3;
        case PHOTOMETRIC_SEPARATED:
            return 4;
        default:
            return 1;
    }
}

// A TIFF of `encoded`: each sample `sampleBytes` long in native order, interleaved, rows top
// to bottom, laid out in the file as `options` say.
bool writeTiffSamples(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& encoded, size_t sampleBytes,
                      const TiffOptions& options) {
    const int spp = options.samplesPerPixel;
    // Every later offset into `encoded` relies on this exact size, and the check comes before the
    // file is created.
    if (encoded.size() != static_cast<size_t>(width) * height * spp * sampleBytes) return false;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) return false;
    // Zero is a real interpretation, min-is-white, so only negative values ask for the automatic
    // choice.
    const int photometric = options.photometric >= 0
                                ? options.photometric
                                : (spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(options.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spp));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(photometric));
    // Unsigned integers are what TIFF readers assume when this tag is absent, so it is written for
    // the other formats alone.
    if (options.sampleFormat != SAMPLEFORMAT_UINT)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(options.sampleFormat));
    if (photometric == PHOTOMETRIC_YCBCR)  // no subsampling: the samples lie as in RGB
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, uint16_t{1}, uint16_t{1});
    if (options.orientation > 0)
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(options.orientation));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 options.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(options.compression));
    // Four samples as RGB leave 1 extra and two as grey leave 1, while four as separated inks
    // leave none, and then no ExtraSamples tag is written.
    const int extra = spp - colourSamples(photometric);
    if (extra > 0) {
        std::vector<uint16_t> kinds(static_cast<size_t>(extra), EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = static_cast<uint16_t>(options.alphaKind);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra), kinds.data());
    }
    // One plane (or all samples interleaved) of a rectangle.
    auto gather = [&](int x0, int y0, int w, int h, int plane, int stride) {
        // Starts as zeros because tiles at the right and bottom edges reach past the image. For a
        // width of 20, the second tile covers columns 16 to 31: four are copied and twelve stay 0.
        std::vector<uint8_t> out(static_cast<size_t>(stride) * h * sampleBytes * w, 0);
        for (int y = 0; y < h && y0 + y < height; ++y)
            for (int x = 0; x < w && x0 + x < width; ++x)
                for (int s = 0; s < stride; ++s) {
                    // A negative plane means interleaved output, taking all samples of the pixel
                    // in turn; otherwise the stride is 1 and the one chosen sample is taken.
                    int sample = plane < 0 ? s : plane;
                    // The source index uses the image's width and samplesPerPixel, the target
                    // index below the rectangle's width and stride. Both count samples and become
                    // byte offsets in the copy.
                    size_t from = (static_cast<size_t>(y0 + y) * width + x0 + x) * spp + sample;
                    size_t at = (static_cast<size_t>(y) * w + x) * stride + s;
                    std::memcpy(&out[at * sampleBytes], &encoded[from * sampleBytes], sampleBytes);
                }
        return out;
    };
    // Separate planes mean one pass for each sample with single-sample pixels, for example 4
    // planes of stride 1 for RGBA. Interleaved data takes one pass of stride 4.
    const int planes = options.separatePlanes ? spp : 1;
    const int stride = options.separatePlanes ? 1 : spp;
    bool ok = true;
    if (options.tiled) {
        // TIFF requires tile sides to be multiples of 16, so this is the smallest tile there is
        // and small images still span several.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; y += 16)
                for (int x = 0; x < width; x += 16) {
                    auto tile = gather(x, y, 16, 16, options.separatePlanes ? plane : -1, stride);
                    // After a failed write the remaining tiles are skipped, but control still
                    // reaches TIFFClose.
                    ok = ok && TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(x),
                                             static_cast<uint32_t>(y), 0,
                                             static_cast<uint16_t>(plane)) >= 0;
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(options.rowsPerStrip));
        // One plane is finished before the next starts, with rows in ascending order, since
        // libtiff cannot go back within a compressed strip.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; ++y) {
                auto line = gather(0, y, width, 1, options.separatePlanes ? plane : -1, stride);
                ok = ok && TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(y),
                                             static_cast<uint16_t>(plane)) >= 0;
            }
    }
    // Closing writes the directory to disk, so the tag can be renamed only after this. Libtiff
    // itself needs the tag while it lays out the samples.
    TIFFClose(tiff);
    if (ok && !options.samplesPerPixelTag) ok = removeTiffTag(path, TIFFTAG_SAMPLESPERPIXEL);
    return ok;
}

}  // namespace

bool writeTiff(const std::string& path, int width, int height, const std::vector<uint16_t>& samples,
               const TiffOptions& options) {
    // Picks the encoded size writeTiffSamples will check against: two bytes for 16 bits, one
    // otherwise. In the one-byte case a sample of 0x1FF is stored as 0xFF.
    const size_t sampleBytes = options.bitsPerSample == 16 ? 2 : 1;
    std::vector<uint8_t> encoded(samples.size() * sampleBytes);
    for (size_t i = 0; i < samples.size(); ++i)
        if (sampleBytes == 2)
            std::memcpy(&encoded[i * 2], &samples[i], 2);
        else
            encoded[i] = static_cast<uint8_t>(samples[i]);
    return writeTiffSamples(path, width, height, encoded, sampleBytes, options);
}

bool writeFloatTiff(const std::string& path, int width, int height,
                    const std::vector<float>& samples, const TiffOptions& options) {
    // A copy, so the caller's options stay as they were while the sample format is forced to IEEE
    // float whatever it held.
    TiffOptions floats = options;
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    const size_t sampleBytes = options.bitsPerSample == 16 ? 2 : 4;
    std::vector<uint8_t> encoded(samples.size() * sampleBytes);
    for (size_t i = 0; i < samples.size(); ++i)
        if (sampleBytes == 2) {
            // Rounds to the nearest half and stores its bit pattern: 1.0 becomes 0x3C00.
            const uint16_t bits = half(samples[i]).bits();
            std::memcpy(&encoded[i * 2], &bits, 2);
        } else {
            std::memcpy(&encoded[i * 4], &samples[i], 4);
        }
    return writeTiffSamples(path, width, height, encoded, sampleBytes, floats);
}

bool writeTiff8(const std::string& path, const TestImage& image, int channels) {
    std::vector<uint16_t> samples;
    samples.reserve(static_cast<size_t>(image.width) * image.height * channels);
    // Widens the bytes to 16 bits because writeTiff takes such samples; at the default 8 bits it
    // narrows them again without loss.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < channels; ++c) samples.push_back(image.rgba[i + c]);
    TiffOptions options;
    options.samplesPerPixel = channels;
    return writeTiff(path, image.width, image.height, samples, options);
}

bool writeExr(const std::string& path, int width, int height, const std::vector<float>& rgba,
              const ExrOptions& options) {
    if (rgba.size() != static_cast<size_t>(width) * height * 4) return false;
    // OpenEXR windows include both corners, hence the - 1: a width of 4 starting at 10 runs from
    // 10 to 13.
    Imath::Box2i dataWindow(
        Imath::V2i(options.dataMinX, options.dataMinY),
        Imath::V2i(options.dataMinX + width - 1, options.dataMinY + height - 1));
    Imath::Box2i displayWindow = dataWindow;
    // Moving both corners outwards adds twice the margin to each side length: a width of 4 with
    // margin 2 is displayed in 8.
    displayWindow.min -= Imath::V2i(options.displayMargin, options.displayMargin);
    displayWindow.max += Imath::V2i(options.displayMargin, options.displayMargin);
    std::vector<Imf::Rgba> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Imf::Rgba(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]);
    try {
        Imf::Header header(displayWindow, dataWindow);
        header.compression() = static_cast<Imf::Compression>(options.compression);
        if (!options.comments.empty())
            header.insert("comments", Imf::StringAttribute(options.comments));
        Imf::RgbaChannels channels = options.alpha ? Imf::WRITE_RGBA : Imf::WRITE_RGB;
        // OpenEXR finds a pixel at base + y * width + x in data-window coordinates, so the base is
        // moved back by the window's origin. With width 4 and origin (10, 2) that is 2 * 4 + 10 =
        // 18 pixels, and pixel (10, 2) lands on element 0.
        Imf::Rgba* base =
            pixels.data() - (static_cast<ptrdiff_t>(options.dataMinY) * width + options.dataMinX);
        if (options.tiled) {
            Imf::TiledRgbaOutputFile file(path.c_str(), header, channels, 32, 32, Imf::ONE_LEVEL);
            file.setFrameBuffer(base, 1, static_cast<size_t>(width));
            // Tile ranges include their last index: a width of 40 needs two 32-pixel tiles, 0 and
            // 1.
            file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
        } else {
            Imf::RgbaOutputFile file(path.c_str(), header, channels);
            file.setFrameBuffer(base, 1, static_cast<size_t>(width));
            // The argument is a number of rows, counted from the top of the data window, and not a
            // last row coordinate.
            file.writePixels(height);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

namespace {

Imf::Header exrPartHeader(const ExrPart& part, int compression, bool multiPart) {
    const Imath::Box2i data(
        Imath::V2i(part.dataMinX, part.dataMinY),
        Imath::V2i(part.dataMinX + part.dataWidth - 1, part.dataMinY + part.dataHeight - 1));
    Imath::Box2i display = data;
    if (part.displayWidth > 0)
        display = Imath::Box2i(Imath::V2i(part.displayMinX, part.displayMinY),
                               Imath::V2i(part.displayMinX + part.displayWidth - 1,
                                          part.displayMinY + part.displayHeight - 1));
    Imf::Header header(display, data);
    // Deep parts are stored uncompressed whatever the caller asks for, because OpenEXR does not
    // accept ZIP, the default here, for deep data.
    header.compression() = static_cast<Imf::Compression>(part.deep ? 0 : compression);
    // The types must agree with the buffers filled later: writeDeepPart supplies floats for every
    // channel, while exrFrameBuffer follows asFloat.
    for (const ExrChannel& c : part.channels)
        header.channels().insert(
            c.name, Imf::Channel(c.asFloat || part.deep ? Imf::FLOAT : Imf::HALF, c.sampling,
                                 c.sampling));
    // A multi-part file needs a name and a type in each header, and the names must differ between
    // parts.
    if (multiPart) {
        header.setName(part.name);
        header.setType(part.deep ? Imf::DEEPSCANLINE : Imf::SCANLINEIMAGE);
    }
    return header;
}

// The part's values as the file stores them (halves or floats), one buffer per channel.
struct ExrPartPixels {
    // The frame buffer holds bare pointers into these inner vectors, so this object must outlive
    // writePixels. Adding a channel may move the inner vectors, but their heap storage, and so the
    // pointers, stays put.
    std::vector<std::vector<half>> halves;
    std::vector<std::vector<float>> floats;
};

Imf::FrameBuffer exrFrameBuffer(const ExrPart& part, ExrPartPixels& pixels) {
    Imf::FrameBuffer buffer;
    const size_t width = static_cast<size_t>(part.dataWidth);
    // Shifts each base back as writeExr does. The shift ignores sampling, which is why a
    // subsampled channel needs a data window starting at 0, 0, where it is zero.
    const ptrdiff_t origin = static_cast<ptrdiff_t>(part.dataMinY) * part.dataWidth + part.dataMinX;
    for (const ExrChannel& c : part.channels) {
        char* base = nullptr;
        size_t size = 0;
        if (c.asFloat) {
            pixels.floats.push_back(c.values);
            base = reinterpret_cast<char*>(pixels.floats.back().data() - origin);
            size = sizeof(float);
        } else {
            pixels.halves.emplace_back(c.values.begin(), c.values.end());
            base = reinterpret_cast<char*>(pixels.halves.back().data() - origin);
            size = sizeof(half);
        }
        // The row stride counts stored values, not pixels: a width of 8 with sampling 2 has 4
        // values a row. OpenEXR divides the coordinates by the sampling before applying the
        // strides.
        buffer.insert(c.name, Imf::Slice(c.asFloat ? Imf::FLOAT : Imf::HALF, base, size,
                                         size * (width / static_cast<size_t>(c.sampling)),
                                         c.sampling, c.sampling));
    }
    return buffer;
}

// One sample a pixel, each channel's value as a float.
void writeDeepPart(Imf::DeepScanLineOutputPart& out, const ExrPart& part) {
    const size_t count = static_cast<size_t>(part.dataWidth) * part.dataHeight;
    const ptrdiff_t origin = static_cast<ptrdiff_t>(part.dataMinY) * part.dataWidth + part.dataMinX;
    // Deep data needs a sample count for each pixel, and OpenEXR reads these counts to know how
    // many values to take through each pointer.
    std::vector<unsigned int> samples(count, 1);
    std::vector<std::vector<float>> values;
    std::vector<std::vector<float*>> pointers;
    Imf::DeepFrameBuffer buffer;
    buffer.insertSampleCountSlice(
        Imf::Slice(Imf::UINT, reinterpret_cast<char*>(samples.data() - origin),
                   sizeof(unsigned int), sizeof(unsigned int) * part.dataWidth));
    values.reserve(part.channels.size());
    pointers.reserve(part.channels.size());
    for (const ExrChannel& c : part.channels) {
        values.push_back(c.values);
        pointers.emplace_back();
        // A deep slice does not address values directly: it finds a pointer for each pixel, which
        // leads to that pixel's samples. Here each one points at a single float in the copy just
        // made.
        for (float& v : values.back()) pointers.back().push_back(&v);
        buffer.insert(
            c.name,
            Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(pointers.back().data() - origin),
                           sizeof(float*), sizeof(float*) * part.dataWidth, sizeof(float)));
    }
    // The counts, pointers and values are locals that the frame buffer merely refers to, so the
    // writing has to finish before this function returns.
    out.setFrameBuffer(buffer);
    out.writePixels(part.dataHeight);
}

}  // namespace

ExrPart blenderStyleRender(int width, int height) {
    ExrPart part;
    part.dataWidth = width;
    part.dataHeight = height;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // All values are powers of two, which halves hold exactly, so they can be read back unchanged.
    const std::pair<const char*, float> channels[] = {
        {"ViewLayer.Combined.A", 1},  {"ViewLayer.Combined.B", 0.125f},
        {"ViewLayer.Combined.G", 0.25f}, {"ViewLayer.Combined.R", 0.5f},
        {"ViewLayer.Depth.Z", 4},     {"ViewLayer.Normal.X", 1},
        {"ViewLayer.Normal.Y", 2},    {"ViewLayer.Normal.Z", 8}};
    for (const auto& [name, value] : channels) {
        const std::string full = name;
        // The last letter decides the storage: Depth.Z and Normal.Z become floats, the others
        // halves.
        part.channels.push_back({full, std::vector<float>(n, value), full.back() == 'Z'});
    }
    return part;
}

// Checks every channel before creating the file. A subsampled channel needs fewer values: an 8 x 8
// part with sampling 2 needs 4 * 4 = 16. Exceptions thrown by OpenEXR afterwards are turned into
// false.
bool writeExrParts(const std::string& path, const std::vector<ExrPart>& parts, int compression) {
    for (const ExrPart& part : parts)
        for (const ExrChannel& c : part.channels)
            if (c.values.size() != static_cast<size_t>(part.dataWidth / c.sampling) *
                                       static_cast<size_t>(part.dataHeight / c.sampling))
                return false;
    try {
        // A lone part that has a name or is deep takes the multi-part route below, whose headers
        // carry the name and the type.
        if (parts.size() == 1 && parts[0].name.empty() && !parts[0].deep) {
            Imf::OutputFile file(path.c_str(), exrPartHeader(parts[0], compression, false));
            ExrPartPixels pixels;
            file.setFrameBuffer(exrFrameBuffer(parts[0], pixels));
            file.writePixels(parts[0].dataHeight);
            return true;
        }
        std::vector<Imf::Header> headers;
        // The file's constructor takes all headers at once, so they are complete before any part's
        // pixels are written. Part i of the file then matches parts[i].
        for (const ExrPart& part : parts) headers.push_back(exrPartHeader(part, compression, true));
        Imf::MultiPartOutputFile file(path.c_str(), headers.data(),
                                      static_cast<int>(headers.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].deep) {
                Imf::DeepScanLineOutputPart out(file, static_cast<int>(i));
                writeDeepPart(out, parts[i]);
                continue;
            }
            Imf::OutputPart out(file, static_cast<int>(i));
            ExrPartPixels pixels;
            out.setFrameBuffer(exrFrameBuffer(parts[i], pixels));
            out.writePixels(parts[i].dataHeight);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::string exifOrientationBlock(int orientation, bool bigEndian) {
    auto u16 = [&](uint16_t v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 0xFF)}
                         : std::string{char(v & 0xFF), char(v >> 8)};
    };
    // Joins two 16-bit halves in the chosen order: 8 becomes 00 00 00 08 big-endian and 08 00 00
    // 00 little-endian.
    auto u32 = [&](uint32_t v) {
        return bigEndian ? u16(uint16_t(v >> 16)) + u16(uint16_t(v & 0xFFFF))
                         : u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16));
    };
    // The TIFF header, then one directory of two entries: a resolution unit before the
    // orientation, as cameras write more than the one tag.
    std::string tiff = (bigEndian ? std::string("MM") : std::string("II")) + u16(42) + u32(8);
    // The entry count sits at offset 8, right after the 2 + 2 + 4 header bytes, which is where the
    // header's offset points.
    tiff += u16(2);
    // Each entry is tag, type 3 (a 16-bit value), count 1 and a four-byte value field. A short
    // value fills the first two bytes in either byte order, so two zero bytes follow it.
    tiff += u16(0x0128) + u16(3) + u32(1) + u16(2) + u16(0);
    // The number is stored as given, so values outside 1 to 8 can be written as well.
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(static_cast<uint16_t>(orientation)) + u16(0);
    tiff += u32(0);  // no next directory
    // The explicit length keeps the two zero bytes, at which a plain C string would end. The
    // offsets inside the block count from the byte order mark, not from this prefix.
    return std::string("Exif\0\0", 6) + tiff;
}

std::string withApp1Segment(const std::string& jpeg, const std::string& payload) {
    // The length field counts its own two bytes but not the marker. The 44-byte Exif block gives
    // 46, written 00 2E. The field is 16 bits wide, so a payload can have at most 65533 bytes.
    const size_t length = payload.size() + 2;
    const std::string segment = std::string{'\xFF', '\xE1', char(length >> 8), char(length & 0xFF)};
    // The first two bytes are the start-of-image marker, which must stay in front; the rest of the
    // JPEG follows the new segment unchanged.
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

bool writeJpegWithOrientation(const std::string& path, const TestImage& image, int orientation,
                              bool bigEndian) {
    // The plain JPEG goes to the same path first, is read back and then replaced. The pixels are
    // not rotated; the orientation is stated in the Exif block alone.
    if (!writeJpeg(path, image)) return false;
    return writeBytes(
        path, withApp1Segment(readWholeFile(path), exifOrientationBlock(orientation, bigEndian)));
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open gives an iterator already equal to the end one, hence the empty
    // result.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
