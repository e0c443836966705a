#pragma once
// Runs of printable ASCII (0x20 to 0x7E), which most text is, measured a block at a time: one
// file per family of processors, printable_ascii_x86.cpp (SSE2, 16 bytes a block) and
// printable_ascii_scalar.cpp (any other: eight-byte words).

#include <cstddef>

namespace Orx {

/// How many of the size bytes at bytes, from the first on, are printable ASCII.
std::size_t PrintableAsciiLength(const char* bytes, std::size_t size);

/// How many of the size bytes at bytes, back from the last, are printable ASCII.
std::size_t PrintableAsciiTail(const char* bytes, std::size_t size);

inline bool IsPrintableAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f;
}

} // namespace Orx
