#pragma once
// The ASCII blocks of the locale-free upper-casing in vectors, one file per family of
// instruction sets: upper_case_x86.cpp (SSE2, AVX2), upper_case_scalar.cpp (any other
// processor: plain words alone). The block loop is written once, here; each set supplies only
// the upper-casing of one block.

#include <cstddef>
#include <cstdint>

#include "support/cpu_features.h"
#include "support/upper_case_characters.h"
#include "support/upper_case_utf8.h"

namespace Orx::Utf8UpperCase {

/// The upper-casing in the vector blocks of set in this build, or nullptr. Whether the
/// processor runs them is a question for ProcessorHas.
TInPlace VectorInPlaceOf(TInstructionSet set);

/// The block loop: upperCaseBlock(block) upper-cases the ASCII of the Width bytes at block and
/// flags those from 0x80 up (bit i for byte i), which the characters they begin then take (the
/// last may end past the blocks). Returns where the whole blocks from bytes on end.
/// Always inlined, so that a block function compiled for its own instruction set is inlined too,
/// into a caller compiled for the same.
template <std::size_t Width, class TBlock>
[[gnu::always_inline]] inline std::size_t UpperCaseBlocks(unsigned char* bytes, std::size_t size,
                                                          const TBlock& upperCaseBlock) {
  static_assert(Width <= 32, "a bit per byte in 32 bits");
  std::size_t at = 0;
  for (; size - at >= Width; at += Width)
    if (const std::uint32_t high = upperCaseBlock(bytes + at); high != 0)
      UpperCaseFlagged(bytes, size, at, high);
  return at;
}

/// The bytes from at on, fewer than a block, one character at a time.
inline void UpperCaseRest(unsigned char* bytes, std::size_t size, std::size_t at) {
  while (at < size)
    at += UpperCaseOne(bytes + at, size - at);
}

} // namespace Orx::Utf8UpperCase
