#pragma once
// Runs of printable ASCII (0x20 to 0x7E), which most text is, measured a block at a time: one
// file per family of processors, printable_ascii_x86.cpp (SSE2, 16 bytes a block) and
// printable_ascii_scalar.cpp (any other: eight-byte words).

#include <cstddef>
#include <cstdint>

namespace Orx {

/// How many of the size bytes at bytes, from the first on, are printable ASCII.
std::size_t PrintableAsciiLength(const char* bytes, std::size_t size);

/// How many of the size bytes at bytes, back from the last, are printable ASCII.
std::size_t PrintableAsciiTail(const char* bytes, std::size_t size);

inline bool IsPrintableAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f;
}

/// A high bit in each byte of word (of 4 or 8 bytes) that is not printable ASCII: the test of
/// plain words, where no vectors serve.
template <typename TWord>
constexpr TWord UnprintableBytes(TWord word) {
  constexpr TWord Ones = static_cast<TWord>(0x0101010101010101u);
  const TWord below = (word - Ones * 0x20) & ~word; // a high bit where a byte is below 0x20
  const TWord above = (word + Ones) | word;         // a high bit where a byte is 0x7F or more
  return (below | above) & (Ones * 0x80);
}

} // namespace Orx
