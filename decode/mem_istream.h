#pragma once
// An OpenEXR input stream over bytes already in memory: the whole file is read first, so the
// library's reads are plain copies and never touch the disk.

#include <OpenEXR/ImfIO.h>

#include <cstdint>

class MemIStream : public Imf::IStream {
public:
    // `bytes` (`size` long) belong to the caller and must outlive the stream. The library names
    // the stream by `name` in its messages: the file's, for the failure a user reads.
    MemIStream(const uint8_t* bytes, uint64_t size, const char* name = "image");
    ~MemIStream() override;

    // Copies n bytes and advances; true while bytes remain after them, false at the exact end.
    // Throws std::runtime_error "EXR: eof", changing nothing, when fewer than n bytes remain.
    bool read(char c[], int n) override;
    uint64_t tellg() override;
    // Any position is accepted; a read from beyond the end throws.
    void seekg(uint64_t pos) override;

private:
    const uint8_t* bytes;
    uint64_t size;
    uint64_t position = 0;
};
