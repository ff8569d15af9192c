#include "decode/decoders.h"
FrameImage decodeTiffFile(const std::string&) { return {}; }
