#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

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

// Extent of an inclusive range of window coordinates; 0 when it is empty or does not fit a
// frame's 32-bit side.
int32_t windowExtent(int minimum, int maximum) {
    int64_t extent = static_cast<int64_t>(maximum) - minimum + 1;
    return extent > 0 && extent <= INT32_MAX ? static_cast<int32_t>(extent) : 0;
}

// ---- Layers ----------------------------------------------------------------------------------

// How a layer's channels become a frame's R, G, B and A.
enum class LayerMapping {
    Colour,     // R, G and B (an absent one 0)
    Luminance,  // Y, with RY and BY when present, as the RGBA interface converts them
    Vector,     // X, Y and Z as R, G and B: normals, positions, motion
    Grey,       // one channel in R, G and B: depth, a mask, anything else
};

// One layer as the viewer offers it: a part's channels that share a name up to their last dot
// (the part's plain channels, R or Z, are its default layer).
struct ExrLayer {
    std::string name;  // unique in the file: what DecodeSettings::layer names
    int part = 0;
    std::string prefix;  // the channels' common start, with its dot; empty: the default layer
    LayerMapping mapping = LayerMapping::Grey;
    // The channels read into R, G, B and A; an empty one is absent (colour 0, alpha 1). Grey
    // reads red alone.
    std::string channels[4];
    bool colour = false;      // R, G and B, or Y: a picture, not data
    bool beautyName = false;  // named Combined, beauty or rgba, as renderers call the picture
};

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The default layer's picture channels, in the order its name lists them.
constexpr const char* kPictureChannels[] = {"r", "g", "b", "a", "y", "ry", "by"};

int pictureChannelRank(const std::string& suffix) {
    const std::string s = lowered(suffix);
    for (size_t i = 0; i < std::size(kPictureChannels); ++i)
        if (s == kPictureChannels[i]) return static_cast<int>(i);
    return -1;
}

// A default layer is named by its channels: "RGBA", "Z", or "u, v" when they are longer.
std::string channelsName(std::vector<std::string> suffixes) {
    std::stable_sort(suffixes.begin(), suffixes.end(),
                     [](const std::string& a, const std::string& b) {
                         const int ra = pictureChannelRank(a), rb = pictureChannelRank(b);
                         return (ra < 0 ? 99 : ra) < (rb < 0 ? 99 : rb);
                     });
    const bool letters = std::all_of(suffixes.begin(), suffixes.end(),
                                     [](const std::string& s) { return s.size() == 1; });
    std::string name;
    for (const std::string& s : suffixes) name += (name.empty() || letters ? "" : ", ") + s;
    return name;
}

bool beautyWord(const std::string& word) {
    const std::string w = lowered(word);
    return w == "combined" || w == "beauty" || w == "rgba";
}

std::string lastComponent(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The layer of `prefix` with these channel suffixes (in the channel list's order).
ExrLayer layerOf(const std::string& prefix, const std::vector<std::string>& suffixes) {
    ExrLayer layer;
    layer.prefix = prefix;
    auto find = [&](const char* wanted) -> std::string {
        for (const std::string& s : suffixes)
            if (lowered(s) == wanted) return prefix + s;
        return {};
    };
    const std::string r = find("r"), g = find("g"), b = find("b"), a = find("a");
    const std::string x = find("x"), y = find("y"), z = find("z");
    layer.channels[3] = a;
    if (!r.empty() || !g.empty() || !b.empty()) {
        layer.mapping = LayerMapping::Colour;
        layer.channels[0] = r, layer.channels[1] = g, layer.channels[2] = b;
        layer.colour = !r.empty() && !g.empty() && !b.empty();
    } else if (!y.empty() && x.empty() && z.empty()) {
        layer.mapping = LayerMapping::Luminance;
        layer.channels[0] = y;
        layer.colour = true;
    } else if (!x.empty() + !y.empty() + !z.empty() >= 2) {
        layer.mapping = LayerMapping::Vector;
        layer.channels[0] = x, layer.channels[1] = y, layer.channels[2] = z;
    } else {
        // The first channel that is not alpha, or alpha itself when it is alone.
        layer.mapping = LayerMapping::Grey;
        layer.channels[0] = prefix + suffixes.front();
        for (const std::string& s : suffixes)
            if (prefix + s != a) {
                layer.channels[0] = prefix + s;
                break;
            }
        if (layer.channels[0] == a) layer.channels[3].clear();
    }
    return layer;
}

// A part's channels grouped into layers: the default layer's picture (R, G, B, A, or Y and its
// chroma) first, each other channel without a layer name alone after it (Z beside RGBA), then
// the named layers by name.
struct ChannelGroup {
    std::string prefix;
    std::vector<std::string> suffixes;
};
std::vector<ChannelGroup> channelGroups(const Imf::ChannelList& channels) {
    std::map<std::string, std::vector<std::string>> byPrefix;  // "" first
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const std::string name = it.name();
        const size_t dot = name.rfind('.');
        const size_t split = dot == std::string::npos ? 0 : dot + 1;
        byPrefix[name.substr(0, split)].push_back(name.substr(split));
    }
    std::vector<ChannelGroup> groups;
    for (const auto& entry : byPrefix) {
        const std::string& prefix = entry.first;
        const std::vector<std::string>& suffixes = entry.second;
        // Y is luminance only without X and Z beside it (then it is a vector's).
        auto has = [&](const char* wanted) {
            return std::any_of(suffixes.begin(), suffixes.end(),
                               [&](const std::string& sfx) { return lowered(sfx) == wanted; });
        };
        const bool picture =
            has("r") || has("g") || has("b") || (has("y") && !has("x") && !has("z"));
        if (!prefix.empty() || !picture) {
            groups.push_back({prefix, suffixes});
            continue;
        }
        ChannelGroup colour{prefix, {}};
        std::vector<ChannelGroup> alone;
        for (const std::string& s : suffixes)
            if (pictureChannelRank(s) >= 0)
                colour.suffixes.push_back(s);
            else
                alone.push_back({prefix, {s}});
        groups.push_back(std::move(colour));
        groups.insert(groups.end(), alone.begin(), alone.end());
    }
    return groups;
}

void addPartLayers(const Imf::Header& header, int part, bool multiPart,
                   std::vector<ExrLayer>& layers) {
    const std::vector<ChannelGroup> groups = channelGroups(header.channels());
    const std::string partName = multiPart && header.hasName() ? header.name() : "";
    for (size_t g = 0; g < groups.size(); ++g) {
        const ChannelGroup& group = groups[g];
        ExrLayer layer = layerOf(group.prefix, group.suffixes);
        layer.part = part;
        const std::string layerName = group.prefix.empty()
                                          ? channelsName(group.suffixes)
                                          : group.prefix.substr(0, group.prefix.size() - 1);
        // The part's first layer is called by the part's name alone.
        if (!partName.empty())
            layer.name = groups.size() == 1 || g == 0 ? partName : partName + "." + layerName;
        else
            layer.name = layerName;
        layer.beautyName = (!group.prefix.empty() && beautyWord(lastComponent(layerName))) ||
                           (!partName.empty() && g == 0 && beautyWord(partName));
        layers.push_back(std::move(layer));
    }
}

// Every layer that can be shown, parts in file order; deep parts hold no picture to show.
std::vector<ExrLayer> listLayers(Imf::MultiPartInputFile& file) {
    std::vector<ExrLayer> layers;
    const bool multiPart = file.parts() > 1;
    for (int part = 0; part < file.parts(); ++part) {
        const Imf::Header& header = file.header(part);
        if (header.hasType() && Imf::isDeepData(header.type())) continue;
        addPartLayers(header, part, multiPart, layers);
    }
    // Two unnamed parts may both hold an RGBA layer: each name must pick one.
    for (size_t i = 0; i < layers.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (layers[j].name == layers[i].name) {
                layers[i].name += " (" + std::to_string(i + 1) + ")";
                break;
            }
    return layers;
}

// The layer shown when none is asked for: the default layer that is a picture, else one named
// as renderers name the picture, else any picture, else the first layer's first channel as grey.
int32_t layerShownFirst(const std::vector<ExrLayer>& layers) {
    const std::function<bool(const ExrLayer&)> rules[] = {
        [](const ExrLayer& l) { return l.prefix.empty() && l.colour; },
        [](const ExrLayer& l) { return l.beautyName; },
        [](const ExrLayer& l) { return l.colour; },
    };
    for (const auto& rule : rules)
        for (size_t i = 0; i < layers.size(); ++i)
            if (rule(layers[i])) return static_cast<int32_t>(i);
    return layers.empty() ? -1 : 0;
}

// The layer named `asked`, or the one shown first when it is empty or not in the file.
std::optional<ExrLayer> chosenLayer(const std::vector<ExrLayer>& layers, const std::string& asked) {
    for (const ExrLayer& layer : layers)
        if (!asked.empty() && layer.name == asked) return layer;
    const int32_t first = layerShownFirst(layers);
    if (first < 0) return std::nullopt;
    ExrLayer layer = layers[static_cast<size_t>(first)];
    if (!layer.colour && !layer.beautyName) {
        // No picture in the file: its first channel alone.
        layer.mapping = LayerMapping::Grey;
        for (size_t c = 1; c < 3 && layer.channels[0].empty(); ++c)
            layer.channels[0] = layer.channels[c];
    }
    return layer;
}

// Why a file shows nothing, naming every channel it has: "no channel that can be shown; the
// file's channels: A, Z (deep data, which the viewer does not read)".
std::string nothingToShow(Imf::MultiPartInputFile& file) {
    std::string names;
    bool deep = false;
    for (int part = 0; part < file.parts(); ++part) {
        const Imf::Header& header = file.header(part);
        deep = deep || (header.hasType() && Imf::isDeepData(header.type()));
        for (auto it = header.channels().begin(); it != header.channels().end(); ++it)
            names += (names.empty() ? "" : ", ") + std::string(it.name());
    }
    if (names.empty()) return "no channel that can be shown; the file has no channels";
    return "no channel that can be shown; the file's channels: " + names +
           (deep ? " (deep data, which the viewer does not read)" : "");
}

// ---- Placing the data window in the display window ------------------------------------------

// The frame is the display window; the data window's pixels land at their place in it, and
// what lies outside the display window (overscan) is cut.
struct Placement {
    Imath::Box2i display;  // the frame
    Imath::Box2i data;
    Imath::Box2i inside;  // the data window within the display window; empty: nothing to read
    int32_t width = 0, height = 0;  // the frame's
    int32_t dataWidth = 0;          // the data window's, a row of the library's
    bool empty() const { return inside.isEmpty(); }
    int64_t insideWidth() const { return int64_t(inside.max.x) - inside.min.x + 1; }
};

// False when the data window is empty or too large. A display window that names no area
// (written wrong) gives way to the data window, which was the whole frame before windows
// were placed.
bool placementOf(const Imf::Header& header, Placement& p) {
    p.data = header.dataWindow();
    p.dataWidth = windowExtent(p.data.min.x, p.data.max.x);
    if (p.dataWidth <= 0 || windowExtent(p.data.min.y, p.data.max.y) <= 0) return false;
    p.display = header.displayWindow();
    p.width = windowExtent(p.display.min.x, p.display.max.x);
    p.height = windowExtent(p.display.min.y, p.display.max.y);
    if (p.width <= 0 || p.height <= 0) {
        p.display = p.data;
        p.width = p.dataWidth;
        p.height = windowExtent(p.data.min.y, p.data.max.y);
    }
    p.inside.min.x = std::max(p.data.min.x, p.display.min.x);
    p.inside.min.y = std::max(p.data.min.y, p.display.min.y);
    p.inside.max.x = std::min(p.data.max.x, p.display.max.x);
    p.inside.max.y = std::min(p.data.max.y, p.display.max.y);
    return true;
}

// Byte offset of display-window pixel (x, y) in the frame.
size_t frameOffset(const Placement& p, int64_t x, int64_t y, size_t pixelBytes) {
    return (static_cast<size_t>(y - p.display.min.y) * static_cast<size_t>(p.width) +
            static_cast<size_t>(x - p.display.min.x)) *
           pixelBytes;
}

// Clears what the data window does not cover (black, alpha 0); the rest is written by the read.
void clearOutsideData(const Placement& p, size_t pixelBytes, uint8_t* pixels) {
    const size_t rowBytes = static_cast<size_t>(p.width) * pixelBytes;
    if (p.empty()) {
        std::memset(pixels, 0, rowBytes * static_cast<size_t>(p.height));
        return;
    }
    const size_t above = static_cast<size_t>(p.inside.min.y - p.display.min.y);
    const size_t below = static_cast<size_t>(p.display.max.y - p.inside.max.y);
    std::memset(pixels, 0, above * rowBytes);
    std::memset(pixels + rowBytes * (static_cast<size_t>(p.height) - below), 0, below * rowBytes);
    const size_t left = static_cast<size_t>(p.inside.min.x - p.display.min.x) * pixelBytes;
    const size_t right = static_cast<size_t>(p.display.max.x - p.inside.max.x) * pixelBytes;
    if (left == 0 && right == 0) return;
    for (int64_t y = p.inside.min.y; y <= p.inside.max.y; ++y) {
        uint8_t* row = pixels + frameOffset(p, p.display.min.x, y, pixelBytes);
        std::memset(row, 0, left);
        std::memset(row + rowBytes - right, 0, right);
    }
}

// ---- Reading -----------------------------------------------------------------------------------

// The library's pixel is four halves, R, G, B, A: an RgbaHalf pixel as it lies in a frame.
static_assert(sizeof(Imf::Rgba) == 8 && sizeof(half) == 2,
              "an Rgba pixel must be an RgbaHalf pixel, to be read straight into a frame");

// The library addresses data-window pixel (x, y) as base + y * rowPixels + x, for a buffer
// that holds the rows from `top` and the columns from `left` on; the base lies before the
// buffer, so it is computed on addresses, not as a C++ pointer.
Imf::Rgba* frameBufferBase(uint8_t* rows, int64_t top, int64_t left, int64_t rowPixels) {
    const int64_t offset = top * rowPixels + left;
    return reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(rows) -
                                        static_cast<uintptr_t>(offset) * sizeof(Imf::Rgba));
}

// Reads rows top to bottom of the chosen layer as Rgba pixels addressed from `base` (see
// frameBufferBase) with `rowPixels` pixels a row.
using RowReader = std::function<void(Imf::Rgba* base, size_t rowPixels, int top, int bottom)>;

// The names that stand for an absent channel: the library fills their slices.
const char* const kAbsentChannels[4] = {" absent R", " absent G", " absent B", " absent A"};

Imf::FrameBuffer layerFrameBuffer(const ExrLayer& layer, Imf::Rgba* base, size_t rowPixels) {
    Imf::FrameBuffer buffer;
    const size_t xStride = sizeof(Imf::Rgba), yStride = xStride * rowPixels;
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    // Grey fills R alone: G and B are copied from it once the rows are read.
    const size_t slots = layer.mapping == LayerMapping::Grey ? 1 : 3;
    for (size_t c = 0; c < 4; ++c) {
        if (c >= slots && c < 3) continue;
        const std::string& channel = layer.channels[c];
        buffer.insert(channel.empty() ? std::string(kAbsentChannels[c]) : channel,
                      Imf::Slice(Imf::HALF, reinterpret_cast<char*>(at + c * sizeof(half)), xStride,
                                 yStride, 1, 1, c == 3 ? 1.0 : 0.0));
    }
    return buffer;
}

// Rows of halves through the tone curve; grey takes its one channel for all three.
void convertRgbaRow(const Imf::Rgba* source, size_t count, bool grey, uint8_t* out) {
    const uint8_t* colour = exrColourTable();
    const uint8_t* alpha = exrAlphaTable();
    if (grey) {
        for (size_t i = 0; i < count; ++i, out += 4) {
            const uint8_t value = colour[source[i].r.bits()];
            storeRgba(out, value, value, value, alpha[source[i].a.bits()]);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i, out += 4)
        storeRgba(out, colour[source[i].r.bits()], colour[source[i].g.bits()],
                  colour[source[i].b.bits()], alpha[source[i].a.bits()]);
}

// Rows read per call: a band of halves small enough to stay in the processor's cache between
// the library writing it and the copy or curve reading it, and a multiple of the 16 and 32
// scanlines the compressors work in, so no compressed block is decoded twice.
constexpr int64_t kBandRows = 32;

// The data window's rows within the display window, a band at a time, each band's columns
// within it handed to `take` with their display-window row.
void readInBands(const RowReader& read, const Placement& p,
                 const std::function<void(const Imf::Rgba* row, int64_t y)>& take) {
    const int64_t height = int64_t(p.inside.max.y) - p.inside.min.y + 1;
    const int64_t bandRows = std::min<int64_t>(kBandRows, height);
    const size_t rowPixels = static_cast<size_t>(p.dataWidth);
    std::unique_ptr<Imf::Rgba[]> band(new Imf::Rgba[static_cast<size_t>(bandRows) * rowPixels]);
    const size_t firstColumn = static_cast<size_t>(p.inside.min.x - p.data.min.x);
    for (int64_t top = p.inside.min.y; top <= p.inside.max.y; top += bandRows) {
        const int64_t bottom = std::min<int64_t>(top + bandRows - 1, p.inside.max.y);
        read(
            frameBufferBase(reinterpret_cast<uint8_t*>(band.get()), top, p.data.min.x, p.dataWidth),
            rowPixels, static_cast<int>(top), static_cast<int>(bottom));
        for (int64_t y = top; y <= bottom; ++y)
            take(band.get() + static_cast<size_t>(y - top) * rowPixels + firstColumn, y);
    }
}

// The halves through the tone curve into `pixels` (Rgba8).
void readToneMapped(const RowReader& read, const Placement& p, bool grey, ByteBuffer& pixels) {
    const size_t count = static_cast<size_t>(p.insideWidth());
    readInBands(read, p, [&](const Imf::Rgba* row, int64_t y) {
        convertRgbaRow(row, count, grey, pixels.data() + frameOffset(p, p.inside.min.x, y, 4));
    });
}

// The halves as they are into `pixels` (RgbaHalf): straight into the frame when every column
// of the data window is in it, else a band at a time with the overscan left out.
void readHalves(const RowReader& read, const Placement& p, bool grey, ByteBuffer& pixels) {
    const bool columnsInside = p.data.min.x >= p.display.min.x && p.data.max.x <= p.display.max.x;
    if (columnsInside) {
        read(frameBufferBase(pixels.data(), p.display.min.y, p.display.min.x, p.width),
             static_cast<size_t>(p.width), p.inside.min.y, p.inside.max.y);
    } else {
        const size_t rowBytes = static_cast<size_t>(p.insideWidth()) * sizeof(Imf::Rgba);
        readInBands(read, p, [&](const Imf::Rgba* row, int64_t y) {
            std::memcpy(pixels.data() + frameOffset(p, p.inside.min.x, y, sizeof(Imf::Rgba)), row,
                        rowBytes);
        });
    }
    if (!grey) return;
    for (int64_t y = p.inside.min.y; y <= p.inside.max.y; ++y) {
        auto* pixel = reinterpret_cast<Imf::Rgba*>(
            pixels.data() + frameOffset(p, p.inside.min.x, y, sizeof(Imf::Rgba)));
        for (int64_t x = 0; x < p.insideWidth(); ++x) pixel[x].g = pixel[x].b = pixel[x].r;
    }
}

// The chosen layer of an open file into a frame of its display window.
FrameImage readLayer(const RowReader& read, const Imf::Header& header, bool grey,
                     uint64_t maxFrameBytes, bool keepFloat) {
    Placement p;
    if (!placementOf(header, p)) return failedFrame("the data window is empty or too large");
    // The halves as they are, or through the tone curve to 8 bits a channel.
    const PixelFormat format = keepFloat ? PixelFormat::RgbaHalf : PixelFormat::Rgba8;
    const uint64_t width = static_cast<uint64_t>(p.width), height = static_cast<uint64_t>(p.height);
    if (!frameWithinLimit(width, height, format, maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    ByteBuffer pixels = ByteBuffer::allocate(frameByteCount(width, height, format));
    clearOutsideData(p, bytesPerPixel(format), pixels.data());
    if (!p.empty()) {
        if (keepFloat)
            readHalves(read, p, grey, pixels);
        else
            readToneMapped(read, p, grey, pixels);
    }
    FrameImage frame;
    frame.pixels = std::move(pixels);
    frame.width = p.width;
    frame.height = p.height;
    frame.format = format;
    frame.valid = true;
    return frame;
}

FrameImage decodeLayer(const uint8_t* bytes, size_t length, const std::string& askedLayer,
                       uint64_t maxFrameBytes, bool keepFloat) {
    MemIStream stream(bytes, length);
    Imf::MultiPartInputFile file(stream, Imf::globalThreadCount());
    const std::optional<ExrLayer> layer = chosenLayer(listLayers(file), askedLayer);
    if (!layer) return failedFrame(nothingToShow(file));
    const bool grey = layer->mapping == LayerMapping::Grey;
    // Luminance and chroma take the RGBA interface's conversion, which reads one part only.
    if (layer->mapping == LayerMapping::Luminance && file.parts() == 1) {
        MemIStream rgbaStream(bytes, length);
        const std::string layerName =
            layer->prefix.empty() ? "" : layer->prefix.substr(0, layer->prefix.size() - 1);
        Imf::RgbaInputFile rgba(rgbaStream, layerName, Imf::globalThreadCount());
        const RowReader read = [&](Imf::Rgba* base, size_t rowPixels, int top, int bottom) {
            rgba.setFrameBuffer(base, 1, rowPixels);
            rgba.readPixels(top, bottom);
        };
        return readLayer(read, rgba.header(), false, maxFrameBytes, keepFloat);
    }
    Imf::InputPart part(file, layer->part);
    const RowReader read = [&](Imf::Rgba* base, size_t rowPixels, int top, int bottom) {
        part.setFrameBuffer(layerFrameBuffer(*layer, base, rowPixels));
        part.readPixels(top, bottom);
    };
    FrameImage frame = readLayer(read, part.header(),
                                 grey || layer->mapping == LayerMapping::Luminance, maxFrameBytes,
                                 keepFloat);
    frame.vectorLayer = frame.valid && layer->mapping == LayerMapping::Vector;
    return frame;
}

}  // namespace

FrameImage decodeExrBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes,
                          bool keepFloat, const std::string& layer) {
    if (!exrAttributesFitFile(bytes, length))
        return failedFrame("a header attribute is longer than the file");
    try {
        return decodeLayer(bytes, length, layer, maxFrameBytes, keepFloat);
    } catch (const std::bad_alloc&) {
        return failedFrame("out of memory");
    } catch (const std::exception& error) {
        return failedFrame(error.what());
    } catch (...) {
        return failedFrame("the OpenEXR library failed");
    }
}

bool probeExrBytes(const uint8_t* bytes, size_t length, int32_t& width, int32_t& height) {
    if (!exrAttributesFitFile(bytes, length)) return false;
    try {
        MemIStream stream(bytes, length);
        Imf::MultiPartInputFile file(stream, Imf::globalThreadCount());
        // The size of the part shown first: the frame is its display window.
        const std::optional<ExrLayer> layer = chosenLayer(listLayers(file), "");
        const Imf::Header& header = file.header(layer ? layer->part : 0);
        Placement p;
        if (placementOf(header, p)) {
            width = p.width;
            height = p.height;
            return true;
        }
        // An inverted data window is kept as it came; an extent beyond 32 bits is no size.
        const Imath::Box2i& window = header.dataWindow();
        int64_t w = static_cast<int64_t>(window.max.x) - window.min.x + 1;
        int64_t h = static_cast<int64_t>(window.max.y) - window.min.y + 1;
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

ImageLayers exrLayersOfBytes(const uint8_t* bytes, size_t length) {
    ImageLayers result;
    if (!exrAttributesFitFile(bytes, length)) return result;
    try {
        MemIStream stream(bytes, length);
        Imf::MultiPartInputFile file(stream, Imf::globalThreadCount());
        const std::vector<ExrLayer> layers = listLayers(file);
        for (const ExrLayer& layer : layers) result.names.push_back(layer.name);
        result.shownFirst = layerShownFirst(layers);
    } catch (...) {
        return ImageLayers{};
    }
    return result;
}
