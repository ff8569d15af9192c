/*
 * Owns a block of bytes together with the way to give it back: a release function for heap or
 * adopted memory, or a flag for a large mapped block. The factories set one or the other by size
 * and use, moves carry it along with the pointer, and clear() reads it to release the block.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "decode/frame_image.h"

ByteBuffer::ByteBuffer(const std::vector<uint8_t>& source) {
    ByteBuffer copy = allocate(source.size());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!source.empty()) std::memcpy(copy.bytes, source.data(), source.size());
    *this = std::move(copy);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes(other.bytes),
      byteCount(other.byteCount),
      releaseBytes(other.releaseBytes),
      largeBlock(other.largeBlock) {
    // Emptied so that clearing the source later cannot release the block a second time.
    other.bytes = nullptr;
    other.byteCount = 0;
    other.releaseBytes = nullptr;
    other.largeBlock = false;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    // Moving onto itself would otherwise release the block and lose its contents.
    if (this != &other) {
        clear();
        bytes = other.bytes;
        byteCount = other.byteCount;
        releaseBytes = other.releaseBytes;
        largeBlock = other.largeBlock;
        other.bytes = nullptr;
        other.byteCount = 0;
        other.releaseBytes = nullptr;
        other.largeBlock = false;
    }
    return *this;
}

ByteBuffer ByteBuffer::fromMalloc(size_t count, bool zeroed) {
    ByteBuffer buffer;
    // malloc(0) may return null, which would be mistaken for running out of memory.
    if (count == 0) return buffer;
    void* block = zeroed ? std::calloc(count, 1) : std::malloc(count);
    if (block == nullptr) throw std::bad_alloc();
    buffer.bytes = static_cast<uint8_t*>(block);
    buffer.byteCount = count;
    buffer.releaseBytes = std::free;
    return buffer;
}

ByteBuffer ByteBuffer::fromLargeBlock(size_t count, bool zeroed) {
    ByteBuffer buffer;
    void* block = mapLargeBlock(count);
    // The system may refuse a mapping where malloc still has room (a process may hold only so
    // many mappings, and a long sequence of large frames is one or two each).
    if (block == nullptr) return fromMalloc(count, zeroed);
    buffer.bytes = static_cast<uint8_t*>(block);
    buffer.byteCount = count;
    // clear() tests this flag first, so releaseBytes can stay unset.
    buffer.largeBlock = true;
    return buffer;
}

ByteBuffer ByteBuffer::allocate(size_t count) {
    return count >= kLargeBlockMinBytes ? fromLargeBlock(count, false) : fromMalloc(count, false);
}

// A large block's pages come from the system zero-filled.
ByteBuffer ByteBuffer::allocateZeroed(size_t count) {
    return count >= kLargeBlockMinBytes ? fromLargeBlock(count, true) : fromMalloc(count, true);
}

// Stays on the heap whatever the size; the bytes are uninitialised.
ByteBuffer ByteBuffer::allocateShortLived(size_t count) { return fromMalloc(count, false); }

// Takes over `block`; with a null `release`, clear() only forgets it and never frees it.
ByteBuffer ByteBuffer::adopt(uint8_t* block, size_t count, void (*release)(void*)) {
    ByteBuffer buffer;
    buffer.bytes = block;
    buffer.byteCount = count;
    buffer.releaseBytes = release;
    return buffer;
}

void ByteBuffer::clear() {
    if (largeBlock)
        releaseLargeBlock(bytes, byteCount);
    else if (bytes != nullptr && releaseBytes != nullptr)
        releaseBytes(bytes);
    // Reset after the release, which needs the size; a second clear() then does nothing.
    bytes = nullptr;
    byteCount = 0;
    releaseBytes = nullptr;
    largeBlock = false;
}
