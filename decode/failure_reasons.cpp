// Why a frame failed, in words a user can act on. stb_image reports a failure as a short token
// of its own ("outofdata", "bad IHDR len"), which told a user nothing on the "[Decode]" line;
// the token is kept after the words, for a report to the developers. libtiff, TurboJPEG and
// OpenEXR write sentences already and pass unchanged.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "decode/decoders.h"

namespace {

// Shared by the tokens for input that ran out, such as "outofdata", "read past buffer" and "EXR:
// eof". The example in decoders.h quotes this text, so change both together.
constexpr const char kCutShort[] = "the file ends before its image data does";
// For tokens about the compressed stream itself: Huffman codes, zlib blocks, scanline filters.
constexpr const char kDamagedData[] = "the image data is damaged";
// For tokens about headers, segments and chunks, where the layout around the pixels is wrong
// rather than the pixels.
constexpr const char kDamagedStructure[] = "the file's structure is damaged";
// For failed signature tests ("bad png sig", "not BMP") and for bytes that match no known type.
constexpr const char kNotAnImage[] = "not an image of a type the viewer reads";
// Says nothing about damage: the file may be intact but use a variant that is not decoded, such as
// "BMP RLE".
constexpr const char kUnsupportedKind[] = "a kind of image the viewer cannot read";

// Both members point at string literals, so the table is a compile-time constant, owns nothing and
// its pointers stay valid for the whole run.
struct LibraryWords {
    // The library's whole message, matched exactly and with case. Order is by byte value: digits
    // come before capitals and capitals before small letters, so "bad ZZ" would belong before "bad
    // bpp".
    std::string_view token;
    const char* reason;
};

// Every token stb_image gives for the formats it decodes here (PNG, BMP, TGA, Radiance, and
// the rarer ones it recognises by their bytes), and the end-of-data token of our OpenEXR
// stream, sorted by token for the search.
constexpr LibraryWords kLibraryWords[] = {
    {"0 width", kDamagedStructure},
    {"0-pixel image", kDamagedStructure},
    {"1/2/4/8/16-bit only", kUnsupportedKind},
    {"BMP JPEG/PNG", kUnsupportedKind},
    {"BMP RLE", kUnsupportedKind},
    {"EXR: eof", kCutShort},
    {"bad AC huff", kDamagedData},
    {"bad APP len", kDamagedStructure},
    {"bad BMP", kDamagedStructure},
    {"bad COM len", kDamagedStructure},
    {"bad DC huff", kDamagedData},
    {"bad DHT header", kDamagedStructure},
    {"bad DNL height", kDamagedStructure},
    {"bad DNL len", kDamagedStructure},
    {"bad DQT table", kDamagedStructure},
    {"bad DQT type", kDamagedStructure},
    {"bad DRI len", kDamagedStructure},
    {"bad H", kDamagedStructure},
    {"bad IHDR len", kDamagedStructure},
    {"bad Image Descriptor", kDamagedStructure},
    {"bad SOF len", kDamagedStructure},
    {"bad SOS", kDamagedStructure},
    {"bad SOS component count", kDamagedStructure},
    {"bad SOS len", kDamagedStructure},
    {"bad TQ", kDamagedStructure},
    {"bad V", kDamagedStructure},
    {"bad bits_per_channel", kUnsupportedKind},
    {"bad bpp", kUnsupportedKind},
    {"bad code lengths", kDamagedData},
    {"bad codelengths", kDamagedData},
    {"bad comp method", kDamagedStructure},
    {"bad component count", kDamagedStructure},
    {"bad compression", kDamagedData},
    {"bad ctype", kDamagedStructure},
    {"bad dist", kDamagedData},
    {"bad file", kDamagedStructure},
    {"bad filter method", kDamagedStructure},
    {"bad format", kUnsupportedKind},
    {"bad huffman code", kDamagedData},
    {"bad interlace method", kDamagedStructure},
    {"bad masks", kUnsupportedKind},
    {"bad offset", kDamagedStructure},
    {"bad palette", kDamagedStructure},
    {"bad png sig", kNotAnImage},
    {"bad sizes", kDamagedData},
    {"bad tRNS len", kDamagedStructure},
    {"bad zlib header", kDamagedData},
    {"can't merge dc and ac", kDamagedData},
    {"corrupt", kDamagedData},
    {"expected marker", kDamagedStructure},
    {"first not IHDR", kDamagedStructure},
    {"illegal code in raster", kDamagedData},
    {"invalid", kDamagedStructure},
    {"invalid PLTE", kDamagedStructure},
    {"invalid decoded scanline length", kDamagedData},
    {"invalid filter", kDamagedData},
    {"invalid width", kDamagedStructure},
    {"max value > 65535", kUnsupportedKind},
    {"missing color table", kDamagedStructure},
    {"multiple IHDR", kDamagedStructure},
    {"no IDAT", kDamagedStructure},
    {"no PLTE", kDamagedStructure},
    {"no SOF", kDamagedStructure},
    {"no SOI", kDamagedStructure},
    {"no clear code", kDamagedData},
    {"no header height", kUnsupportedKind},
    {"no preset dict", kUnsupportedKind},
    {"not BMP", kNotAnImage},
    {"not GIF", kNotAnImage},
    {"not HDR", kNotAnImage},
    {"not PSD", kNotAnImage},
    {"not enough pixels", kCutShort},
    {"only 8-bit", kUnsupportedKind},
    {"outofdata", kCutShort},
    {"outofmem", "out of memory"},
    {"output buffer limit", kDamagedData},
    {"read past buffer", kCutShort},
    {"tRNS after IDAT", kDamagedStructure},
    {"tRNS before PLTE", kDamagedStructure},
    {"tRNS with alpha", kDamagedStructure},
    {"too large", "the image is too large to decode"},
    {"too many codes", kDamagedData},
    {"unknown BMP", kUnsupportedKind},
    {"unknown code", kDamagedData},
    {"unknown image type", kNotAnImage},
    {"unknown marker", kDamagedStructure},
    {"unsupported", kUnsupportedKind},
    {"unsupported bit depth", kUnsupportedKind},
    {"unsupported data layout", kUnsupportedKind},
    {"unsupported format", kUnsupportedKind},
    {"wrong channel count", kUnsupportedKind},
    {"wrong color format", kUnsupportedKind},
    {"wrong version", kUnsupportedKind},
    {"zlib corrupt", kDamagedData},
};

// Comparing neighbours is enough, since the order carries along the table. The strict comparison
// also rejects a token listed twice.
constexpr bool sortedByToken() {
    for (size_t i = 1; i < std::size(kLibraryWords); ++i)
        if (!(kLibraryWords[i - 1].token < kLibraryWords[i].token)) return false;
    return true;
}
// A misplaced new entry stops the build here; otherwise the binary search could silently miss
// tokens that are in the table.
static_assert(sortedByToken(), "the search needs the tokens in order, each once");

}  // namespace

// Only a complete token is translated. A text that has already been translated matches no token,
// so passing it through again does not add a second reason.
std::string readableFailure(const std::string& libraryWords) {
    const std::string_view words = libraryWords;
    // Finds the first entry whose token does not sort before the words. That is a match or merely
    // the place where one would stand, so the result still has to be compared.
    const auto found = std::lower_bound(
        std::begin(kLibraryWords), std::end(kLibraryWords), words,
        [](const LibraryWords& entry, std::string_view token) { return entry.token < token; });
    // The end test must come first, as words sorting after "zlib corrupt" leave no entry to read.
    // "bad BMP header" lands on "bad COM len", differs from it and is returned unchanged.
    if (found == std::end(kLibraryWords) || found->token != words) return libraryWords;
    // The reason is made a std::string first because two character pointers cannot be joined with
    // +.
    return std::string(found->reason) + ": " + libraryWords;
}
