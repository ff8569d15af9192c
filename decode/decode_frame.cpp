#include "decode/frame_image.h"

std::vector<uint8_t> readFileBytes(const std::string&) { return {}; }
FrameImage decodeFrame(const std::string&, int32_t) { return {}; }
void downscaleFrame(FrameImage&, int32_t) {}
FrameImage decodeExr(const std::vector<uint8_t>&) { return {}; }
bool probeImageSize(const std::string&, int32_t& w, int32_t& h) { w = h = 0; return false; }
