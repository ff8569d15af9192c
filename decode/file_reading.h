#pragma once
// Reading image files for the decoders: the bytes in one block, without zero-filling them first.

#include <cstdio>
#include <memory>
#include <string>

#include "decode/decoders.h"
#include "platform/platform.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file's length when it is one we read: 1 byte up to 2^31 - 1 (the length is held as a
// 32-bit signed number); 0 otherwise. Leaves the file positioned at its start.
size_t acceptedFileLength(std::FILE* file);

// Why bytes read between the file's stamps `before` and `after` are no picture yet: it grew,
// shrank or was written to meanwhile (a render still writing it). Null when it stayed the
// same, or when either stamp is unknown.
const char* fileChangeWhileRead(const FileStamp& before, const FileStamp& after);

struct ImageFileContents {
    bool readable = false;  // opened, 1 byte up to 2^31 - 1 bytes long
    std::string failure;    // why not, when not readable
    ImageFamily family = ImageFamily::StbImage;
    ByteBuffer bytes;  // the whole file, except for a TIFF (empty: libtiff reads it by path)
    FileStamp stamp;   // the file's, taken as it was opened (and unchanged through the read)
};

// The file at a UTF-8 path as decodeFrame needs it; not readable on the failures readFileBytes
// reports as an empty array, and when the file ends early or changes while it is read. Throws
// std::bad_alloc when the bytes do not fit in memory.
ImageFileContents readImageFile(const std::string& path);
