#pragma once
// Reading image files for the decoders: the bytes in one block, without zero-filling them first.

#include <cstdio>
#include <memory>
#include <string>

#include "decode/decoders.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file's length when it is one we read: 1 byte up to 2^31 - 1 (the length is held as a
// 32-bit signed number); 0 otherwise. Leaves the file positioned at its start.
size_t acceptedFileLength(std::FILE* file);

struct ImageFileContents {
    bool readable = false;  // opened, 1 byte up to 2^31 - 1 bytes long
    std::string failure;    // why not, when not readable
    ImageFamily family = ImageFamily::StbImage;
    ByteBuffer bytes;  // the whole file, except for a TIFF (empty: libtiff reads it by path)
};

// The file at a UTF-8 path as decodeFrame needs it; not readable on the failures readFileBytes
// reports as an empty array. Throws std::bad_alloc when the bytes do not fit in memory.
ImageFileContents readImageFile(const std::string& path);
