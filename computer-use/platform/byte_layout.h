#pragma once
// Fixed-layout byte blocks that private window-server calls take.

#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes begin ..< end of a block.
struct ByteRange {
  size_t begin;
  size_t end;
};

// Writes the low (end - begin) bytes of a value into the range, least significant first.
template <class Bytes>
void writeLittleEndian(Bytes& bytes, ByteRange range, uint64_t value) {
  for (size_t i = range.begin; i < range.end; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value & 0xFF);
}

// The value written that way.
template <class Bytes>
uint64_t readLittleEndian(const Bytes& bytes, ByteRange range) {
  uint64_t value = 0;
  for (size_t i = range.end; i > range.begin; --i) value = value << 8 | bytes[i - 1];
  return value;
}

}  // namespace platform
