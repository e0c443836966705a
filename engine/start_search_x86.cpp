// The start search's vector test on x86-64: one lookup of the nibble tables per half byte and
// byte of a position with pshufb, 16 positions at a time with SSSE3, 32 with AVX2; for a few
// texts, compares of each position's first three bytes with theirs, with SSE2 or AVX2. The
// program is built for the baseline x86-64 (SSE2), so the others are compiled for their own
// instruction set (the target attribute) and chosen at run time only where the processor has
// it.

#include <immintrin.h>

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {
namespace {

constexpr std::size_t Offsets = TNibbleTables::Offsets;
constexpr std::size_t Most = TComparedStarts::Most;

// --- Lookups: a bit per position at whose bytes the tables let a text begin.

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

__attribute__((target("ssse3"))) std::size_t NextSsse3(const TNibbleTables& nibbleTables,
                                                       const unsigned char* bytes,
                                                       std::size_t from, std::size_t end) {
  const TTables128 tables = Load128(nibbleTables);
  const auto candidates = [&tables](const unsigned char* at) __attribute__((target("ssse3"))) {
    return Candidates128(tables, at);
  };
  return NextInBlocks<16, 1>(candidates, bytes, from, end);
}

// The tables in both halves of a register.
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
  const TTables256 tables = Load256(nibbleTables);
  const auto candidates = [&tables](const unsigned char* at) __attribute__((target("avx2"))) {
    return Candidates256(tables, at);
  };
  return NextInBlocks<32, 1>(candidates, bytes, from, end);
}

// --- Compares: a bit per position whose first bytes, the case bit set where either case does,
// equal those of one start.

std::size_t NextSse2Compare(const TComparedStarts& starts, const unsigned char* bytes,
                            std::size_t from, std::size_t end) {
  __m128i want[Offsets][Most], anyCase[Offsets][Most];
  for (std::size_t k = 0; k < Offsets; ++k)
    for (std::size_t i = 0; i < starts.Count; ++i) {
      want[k][i] = _mm_set1_epi8(static_cast<char>(starts.Byte[k][i]));
      anyCase[k][i] = _mm_set1_epi8(static_cast<char>(starts.AnyCase[k][i]));
    }
  const auto candidates = [&](const unsigned char* at) {
    __m128i loaded[Offsets];
    for (std::size_t k = 0; k < Offsets; ++k)
      loaded[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
    __m128i passing = _mm_setzero_si128();
    for (std::size_t i = 0; i < starts.Count; ++i) {
      __m128i all = _mm_set1_epi8(-1);
      for (std::size_t k = 0; k < Offsets; ++k)
        all =
            _mm_and_si128(all, _mm_cmpeq_epi8(_mm_or_si128(loaded[k], anyCase[k][i]), want[k][i]));
      passing = _mm_or_si128(passing, all);
    }
    return static_cast<unsigned>(_mm_movemask_epi8(passing));
  };
  return NextInBlocks<16, 1>(candidates, bytes, from, end);
}

__attribute__((target("avx2"))) std::size_t NextAvx2Compare(const TComparedStarts& starts,
                                                            const unsigned char* bytes,
                                                            std::size_t from, std::size_t end) {
  __m256i want[Offsets][Most], anyCase[Offsets][Most];
  for (std::size_t k = 0; k < Offsets; ++k)
    for (std::size_t i = 0; i < starts.Count; ++i) {
      want[k][i] = _mm256_set1_epi8(static_cast<char>(starts.Byte[k][i]));
      anyCase[k][i] = _mm256_set1_epi8(static_cast<char>(starts.AnyCase[k][i]));
    }
  const auto candidates = [&](const unsigned char* at) __attribute__((target("avx2"))) {
    __m256i loaded[Offsets];
    for (std::size_t k = 0; k < Offsets; ++k)
      loaded[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
    __m256i passing = _mm256_setzero_si256();
    for (std::size_t i = 0; i < starts.Count; ++i) {
      __m256i all = _mm256_set1_epi8(-1);
      for (std::size_t k = 0; k < Offsets; ++k)
        all = _mm256_and_si256(
            all, _mm256_cmpeq_epi8(_mm256_or_si256(loaded[k], anyCase[k][i]), want[k][i]));
      passing = _mm256_or_si256(passing, all);
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(passing));
  };
  return NextInBlocks<32, 1>(candidates, bytes, from, end);
}

} // namespace

TVectorTests VectorTestsIn(TInstructionSet set) {
  using enum TInstructionSet;
  const bool x86 = set == Sse2 || set == Ssse3 || set == Avx2;
  if (set == Avx2 && ProcessorHas(Avx2))
    return {NextAvx2, Avx2, NextAvx2Compare, Avx2};
  if ((set == Avx2 || set == Ssse3) && ProcessorHas(Ssse3))
    return {NextSsse3, Ssse3, NextSse2Compare, Sse2};
  if (x86)
    return {nullptr, Plain, NextSse2Compare, Sse2};
  return {};
}

} // namespace Orx::Console::ColorParser
