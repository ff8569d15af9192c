#include "decode/decoders.h"
FrameImage decodeExrBytes(const uint8_t*, size_t) { return {}; }
FrameImage decodeExr(const std::vector<uint8_t>& bytes) {
    return decodeExrBytes(bytes.data(), bytes.size());
}
