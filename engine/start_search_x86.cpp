// The start search's vector test on x86-64: one lookup of the nibble tables per half byte and
// byte of a position with pshufb, 16 positions at a time with SSSE3, 32 with AVX2; for a few
// texts, compares of each position's first three bytes with theirs, with SSE2 or AVX2. The
// program is built for the baseline x86-64 (SSE2), so the others are compiled for their own
// instruction set (the target attribute) and chosen at run time, once per process, only where
// the processor has it.

#include <immintrin.h>

#include <cstring>

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {
namespace {

// Three loads, each one byte further on, test a block, so a block of width positions reads width +
// 2 bytes. That is where the callers' bound of end + Offsets - 1 comes from.
constexpr std::size_t Offsets = TNibbleTables::Offsets;

// --- SSSE3: 16 positions a block.

struct TTables128 {
  // One register per byte of a position, so the table rows are loaded once per search and not once
  // per block.
  __m128i Low[Offsets];
  __m128i High[Offsets];
};

__attribute__((target("ssse3"))) TTables128 Load128(const TNibbleTables& tables) {
  TTables128 loaded;
  for (std::size_t k = 0; k < Offsets; ++k) {
    // The aligned load faults on an address that is not a multiple of 16. The rows meet this
    // because the arrays are alignas(16) and each row is 16 bytes long.
    loaded.Low[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.Low[k]));
    loaded.High[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.High[k]));
  }
  return loaded;
}

/// A bit per position of the 16 at at whose bytes the tables let a text begin with.
__attribute__((target("ssse3"))) inline unsigned Candidates128(const TTables128& tables,
                                                               const unsigned char* at) {
  // pshufb gives 0 for an index byte whose top bit is set, so the upper half must be cleared
  // first: 0xC3 looks up entry 3, while unmasked it would find no bucket.
  const __m128i halfMask = _mm_set1_epi8(0x0F);
  __m128i buckets = _mm_set1_epi8(-1);
  for (std::size_t k = 0; k < Offsets; ++k) {
    // Loading at an offset of k puts byte k of position i into lane i, so the lanes of all three
    // rounds speak of the same position.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
    const __m128i low = _mm_shuffle_epi8(tables.Low[k], _mm_and_si128(bytes, halfMask));
    // There is no shift of single bytes, so 16-bit lanes are shifted and the bits that come in
    // from the neighbour masked off. The bytes 41 5A (hex) form 0x5A41, shifted 0x05A4, masked 4
    // and 5.
    const __m128i high =
        _mm_shuffle_epi8(tables.High[k], _mm_and_si128(_mm_srli_epi16(bytes, 4), halfMask));
    // A bucket survives only if all six lookups have its bit. Texts that share a bucket can still
    // pass a mixture of their bytes, which is why a hit is only a candidate.
    buckets = _mm_and_si128(buckets, _mm_and_si128(low, high));
  }
  // The compare marks the lanes with no bucket left, so the mask has to be inverted. Only the low
  // 16 bits may be flipped: a plain complement would set the upper 16 and make every block look
  // like a hit.
  const auto none = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128())));
  return none ^ 0xFFFFu;
}

// Needs from <= end, since end - at is unsigned. With from 0 and end 40 it tests blocks at 0 and
// 16, then the 8 positions from 32 through a copy.
__attribute__((target("ssse3"))) std::size_t NextSsse3(const TNibbleTables& nibbleTables,
                                                       const unsigned char* bytes,
                                                       std::size_t from, std::size_t end) {
  constexpr std::size_t width = 16;
  const TTables128 tables = Load128(nibbleTables);
  std::size_t at = from;
  for (; end - at >= width; at += width)
    if (const unsigned found = Candidates128(tables, bytes + at); found != 0)
      return at + static_cast<std::size_t>(__builtin_ctz(found));
  if (at == end)
    return end;
  // The last positions, fewer than a block: their bytes copied into one.
  unsigned char last[width + Offsets - 1] = {};
  // Copying keeps the 16-byte loads from reading past end + Offsets - 1. With 5 positions left, 7
  // bytes are copied, as the last position needs the two after it.
  std::memcpy(last, bytes + at, end - at + Offsets - 1);
  // The lanes past the remaining positions hold padding and may pass by chance, so they are masked
  // off: 5 positions left give the mask 0b11111.
  const unsigned found = Candidates128(tables, last) & ((1u << (end - at)) - 1);
  // The lowest set bit is the earliest position. The count of trailing zeros is undefined for 0,
  // hence the test first.
  return found != 0 ? at + static_cast<std::size_t>(__builtin_ctz(found)) : end;
}

// --- AVX2: 32 positions a block, the tables in both halves of a register.

struct TTables256 {
  __m256i Low[Offsets];
  __m256i High[Offsets];
};

__attribute__((target("avx2"))) TTables256 Load256(const TNibbleTables& tables) {
  TTables256 loaded;
  for (std::size_t k = 0; k < Offsets; ++k) {
    // The 256-bit shuffle looks up each 128-bit half in its own half of the table register, so
    // both halves need the same 16 entries.
    loaded.Low[k] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.Low[k])));
    loaded.High[k] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(tables.High[k])));
  }
  return loaded;
}

__attribute__((target("avx2"))) inline std::uint32_t Candidates256(const TTables256& tables,
                                                                   const unsigned char* at) {
  const __m256i halfMask = _mm256_set1_epi8(0x0F);
  __m256i buckets = _mm256_set1_epi8(-1);
  for (std::size_t k = 0; k < Offsets; ++k) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
    const __m256i low = _mm256_shuffle_epi8(tables.Low[k], _mm256_and_si256(bytes, halfMask));
    const __m256i high = _mm256_shuffle_epi8(
        tables.High[k], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halfMask));
    buckets = _mm256_and_si256(buckets, _mm256_and_si256(low, high));
  }
  const auto none = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, _mm256_setzero_si256())));
  // Here 32 positions fill the whole mask, so the plain complement is right.
  return ~none;
}

__attribute__((target("avx2"))) std::size_t NextAvx2(const TNibbleTables& nibbleTables,
                                                     const unsigned char* bytes,
                                                     std::size_t from, std::size_t end) {
  constexpr std::size_t width = 32;
  const TTables256 tables = Load256(nibbleTables);
  std::size_t at = from;
  for (; end - at >= width; at += width)
    if (const std::uint32_t found = Candidates256(tables, bytes + at); found != 0)
      return at + static_cast<std::size_t>(__builtin_ctz(found));
  if (at == end)
    return end;
  unsigned char last[width + Offsets - 1] = {};
  std::memcpy(last, bytes + at, end - at + Offsets - 1);
  // At most 31 positions are left here, so the shift stays below the width of the 32-bit value.
  const std::uint32_t found = Candidates256(tables, last) & ((std::uint32_t{1} << (end - at)) - 1);
  return found != 0 ? at + static_cast<std::size_t>(__builtin_ctz(found)) : end;
}

// --- Compares: a bit per position whose first bytes, the case bit set where either case does,
// equal those of one start.

std::size_t NextSse2Compare(const TComparedStarts& starts, const unsigned char* bytes,
                            std::size_t from, std::size_t end) {
  constexpr std::size_t width = 16, offsets = TComparedStarts::Offsets;
  // Only the first Count columns are filled and the rest stay uninitialised, so each loop over
  // starts must stop at Count, which may not exceed Most.
  __m128i want[offsets][TComparedStarts::Most], anyCase[offsets][TComparedStarts::Most];
  for (std::size_t k = 0; k < offsets; ++k)
    for (std::size_t i = 0; i < starts.Count; ++i) {
      want[k][i] = _mm_set1_epi8(static_cast<char>(starts.Byte[k][i]));
      anyCase[k][i] = _mm_set1_epi8(static_cast<char>(starts.AnyCase[k][i]));
    }
  const auto candidates = [&](const unsigned char* at) {
    __m128i loaded[offsets];
    for (std::size_t k = 0; k < offsets; ++k)
      loaded[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
    __m128i passing = _mm_setzero_si128();
    for (std::size_t i = 0; i < starts.Count; ++i) {
      // For a letter in either case, Byte is 0x6B and AnyCase 0x20: both 0x4B and 0x6B become 0x6B
      // and pass. An AnyCase of 0xFF turns every byte into 0xFF, so a Byte of 0xFF there accepts
      // anything.
      __m128i all = _mm_set1_epi8(-1);
      for (std::size_t k = 0; k < offsets; ++k)
        all = _mm_and_si128(all, _mm_cmpeq_epi8(_mm_or_si128(loaded[k], anyCase[k][i]), want[k][i]));
      // One start that passes in full is enough. Bytes of different starts never combine, unlike
      // in a shared bucket of the nibble tables.
      passing = _mm_or_si128(passing, all);
    }
    // A passing lane is all ones, so its bit is set directly and nothing is inverted as in
    // Candidates128.
    return static_cast<unsigned>(_mm_movemask_epi8(passing));
  };
  std::size_t at = from;
  for (; end - at >= width; at += width)
    if (const unsigned found = candidates(bytes + at); found != 0)
      return at + static_cast<std::size_t>(__builtin_ctz(found));
  if (at == end)
    return end;
  unsigned char last[width + offsets - 1] = {};
  // The same tail as in NextSsse3: the copy bounds the reads, and the mask below drops the lanes
  // that hold padding.
  std::memcpy(last, bytes + at, end - at + offsets - 1);
  const unsigned found = candidates(last) & ((1u << (end - at)) - 1);
  return found != 0 ? at + static_cast<std::size_t>(__builtin_ctz(found)) : end;
}

__attribute__((target("avx2"))) std::size_t NextAvx2Compare(const TComparedStarts& starts,
                                                            const unsigned char* bytes,
                                                            std::size_t from, std::size_t end) {
  constexpr std::size_t width = 32, offsets = TComparedStarts::Offsets;
  __m256i want[offsets][TComparedStarts::Most], anyCase[offsets][TComparedStarts::Most];
  for (std::size_t k = 0; k < offsets; ++k)
    for (std::size_t i = 0; i < starts.Count; ++i) {
      want[k][i] = _mm256_set1_epi8(static_cast<char>(starts.Byte[k][i]));
      anyCase[k][i] = _mm256_set1_epi8(static_cast<char>(starts.AnyCase[k][i]));
    }
  // The lambda's body is a function of its own, so it names the instruction set itself; the AVX2
  // intrinsics can be inlined only where that is enabled.
  const auto candidates = [&](const unsigned char* at) __attribute__((target("avx2"))) {
    __m256i loaded[offsets];
    for (std::size_t k = 0; k < offsets; ++k)
      loaded[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
    __m256i passing = _mm256_setzero_si256();
    for (std::size_t i = 0; i < starts.Count; ++i) {
      __m256i all = _mm256_set1_epi8(-1);
      for (std::size_t k = 0; k < offsets; ++k)
        all = _mm256_and_si256(
            all, _mm256_cmpeq_epi8(_mm256_or_si256(loaded[k], anyCase[k][i]), want[k][i]));
      passing = _mm256_or_si256(passing, all);
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(passing));
  };
  std::size_t at = from;
  for (; end - at >= width; at += width)
    if (const std::uint32_t found = candidates(bytes + at); found != 0)
      return at + static_cast<std::size_t>(__builtin_ctz(found));
  if (at == end)
    return end;
  unsigned char last[width + offsets - 1] = {};
  std::memcpy(last, bytes + at, end - at + offsets - 1);
  const std::uint32_t found = candidates(last) & ((std::uint32_t{1} << (end - at)) - 1);
  return found != 0 ? at + static_cast<std::size_t>(__builtin_ctz(found)) : end;
}

bool Has(TStartSearchKind kind) {
  // Fills in the processor data that the checks below read; it must come first when this runs
  // before the program's constructors have.
  __builtin_cpu_init();
  switch (kind) {
  case TStartSearchKind::Ssse3:
    return __builtin_cpu_supports("ssse3");
  case TStartSearchKind::Avx2:
  case TStartSearchKind::Avx2Compare:
    return __builtin_cpu_supports("avx2");
  case TStartSearchKind::Sse2Compare:
    return true; // part of every x86-64 processor
  default:
    return false;
  }
}

} // namespace

// Tries the wider set first, so the order of the list decides. Compare kinds are never returned,
// even where SSE2 is all there is.
TStartSearchKind BestVectorKind() {
  for (const TStartSearchKind kind : {TStartSearchKind::Avx2, TStartSearchKind::Ssse3})
    if (Has(kind))
      return kind;
  return TStartSearchKind::None;
}

// The kind is checked before the processor: Has is true for compare kinds too, and Sse2Compare
// would otherwise come out as NextSsse3, even on a processor without SSSE3.
TStartSearch::TVectorNext VectorNextOf(TStartSearchKind kind) {
  if ((kind != TStartSearchKind::Avx2 && kind != TStartSearchKind::Ssse3) || !Has(kind))
    return nullptr;
  return kind == TStartSearchKind::Avx2 ? NextAvx2 : NextSsse3;
}

// Takes the compare kinds alone, for the same reason: a lookup kind that the processor has would
// otherwise fall through to NextSse2Compare.
TStartSearch::TCompareNext CompareNextOf(TStartSearchKind kind) {
  if ((kind != TStartSearchKind::Avx2Compare && kind != TStartSearchKind::Sse2Compare) ||
      !Has(kind))
    return nullptr;
  return kind == TStartSearchKind::Avx2Compare ? NextAvx2Compare : NextSse2Compare;
}

} // namespace Orx::Console::ColorParser
