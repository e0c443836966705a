// The copy on x86-64: 16 bytes at a time with SSE2, part of every x86-64 processor; 64 with
// AVX2 (two vectors, then one for what is left), compiled for it alone (the target attribute)
// and chosen at run time where the processor has it. A block is stored whole, and where it holds an LF, the line end is written over it
// from there and the next block begins after the LF.

#include "support/cpu_features.h"
#include "support/line_feeds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace Orx {
namespace {

/// The line end in a word of its own, stored whole where an LF was: its bytes past the line
/// end's size are written over next.
struct TLineEnd {
  char Bytes[MaxLineEndSize] = {};
  std::size_t Size = 0;
};

/// The blocks: copyBlock(in, out) stores the Width bytes (up to 64) at in at out and flags the
/// LFs among them (bit i for byte i). Goes on while a whole block is left before inEnd; the bytes
/// from the returned place on are left. Always inlined, so that a block function compiled for its
/// own instruction set is inlined too, into a caller compiled for the same.
template <std::size_t Width, class TBlock>
[[gnu::always_inline]] inline const char* CopyBlocks(const char* in, const char* inEnd, char*& out,
                                                     const TLineEnd& lineEnd,
                                                     const TBlock& copyBlock) {
  while (static_cast<std::size_t>(inEnd - in) >= Width) {
    const std::uint64_t found = copyBlock(in, out);
    if (found == 0) {
      in += Width;
      out += Width;
      continue;
    }
    const auto before = static_cast<std::size_t>(__builtin_ctzll(found));
    std::memcpy(out + before, lineEnd.Bytes, MaxLineEndSize);
    in += before + 1;
    out += before + lineEnd.Size;
  }
  return in;
}

std::uint64_t CopyBlock16(const char* in, char* out) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
}

__attribute__((target("avx2"))) inline std::uint32_t LineFeedsIn32(__m256i block) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))));
}

__attribute__((target("avx2"))) inline std::uint64_t CopyBlock32(const char* in, char* out) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), block);
  return LineFeedsIn32(block);
}

// Two vectors a block: a line of a log holds a few blocks, and each costs the loop's own steps.
__attribute__((target("avx2"))) inline std::uint64_t CopyBlock64(const char* in, char* out) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), second);
  return LineFeedsIn32(first) | std::uint64_t{LineFeedsIn32(second)} << 32;
}

const char* CopySse2(const char* in, const char* inEnd, char*& out, const TLineEnd& lineEnd) {
  return CopyBlocks<16>(in, inEnd, out, lineEnd, CopyBlock16);
}

__attribute__((target("avx2"))) const char* CopyAvx2(const char* in, const char* inEnd, char*& out,
                                                     const TLineEnd& lineEnd) {
  in = CopyBlocks<64>(in, inEnd, out, lineEnd, CopyBlock64);
  return CopyBlocks<32>(in, inEnd, out, lineEnd, CopyBlock32);
}

using TCopy = const char* (*)(const char*, const char*, char*&, const TLineEnd&);

TCopy CopyIn(TInstructionSet set) {
  return set == TInstructionSet::Avx2 && ProcessorHas(set) ? CopyAvx2 : CopySse2;
}

std::size_t CopyWith(TCopy copy, std::string_view& bytes, char* out, std::size_t room,
                     std::string_view lineEnd) {
  constexpr std::size_t Block = 64;
  if (room < LineFeedsRoomNeeded)
    return 0;
  TLineEnd packed;
  packed.Size = lineEnd.copy(packed.Bytes, MaxLineEndSize);
  // Every byte read writes at most the line end's size, and the last block and line end stored
  // reach up to a block and a line end past what they keep: so many bytes fit whatever they hold.
  const std::size_t fits = (room - Block - MaxLineEndSize) / std::max<std::size_t>(packed.Size, 1);
  const char* const begin = bytes.data();
  const char* const inEnd = begin + std::min(bytes.size(), fits);
  char* const start = out;
  const char* in = copy(begin, inEnd, out, packed);
  if (inEnd == begin + bytes.size() || in == begin) {
    // The last bytes, fewer than a block, one at a time; elsewhere they wait for the next call.
    for (; in < inEnd; ++in) {
      if (*in == '\n') {
        std::memcpy(out, packed.Bytes, packed.Size);
        out += packed.Size;
      } else {
        *out++ = *in;
      }
    }
  }
  bytes.remove_prefix(static_cast<std::size_t>(in - begin));
  return static_cast<std::size_t>(out - start);
}

} // namespace

std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd) {
  static const TCopy widest = CopyIn(TInstructionSet::Avx2);
  return CopyWith(widest, bytes, out, room, lineEnd);
}

std::size_t CopyLineFeedsAs(std::string_view& bytes, char* out, std::size_t room,
                            std::string_view lineEnd, TInstructionSet set) {
  return CopyWith(CopyIn(set), bytes, out, room, lineEnd);
}

} // namespace Orx
