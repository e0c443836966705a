/*
 * Finds the positions where a search text may start by comparing the byte there and the next one
 * with a small set of starts, 16 or 32 positions at a time. AddPair and AddSingle gather the
 * starts, Prepare then settles the vector level and may build nibble tables, and Collect runs the
 * kernels that level permits, the widest first, each going on where the one before stopped. The
 * kernels share one contract: they append hits through found and return the first position they
 * did not test, so the caller must test the tail itself.
 */
#include "engine/pair_filter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>

#if defined(__SSE2__) || defined(_M_X64)
#define GMK_PAIR_FILTER_SSE2 1
#include <emmintrin.h>
#endif
// The AVX2 code is compiled for that instruction set alone and only run where the processor
// has it, so the program as a whole still runs on any x86-64 processor.
#if defined(GMK_PAIR_FILTER_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define GMK_PAIR_FILTER_AVX2 1
#include <immintrin.h>
#endif

namespace Orx::Console::ColorParser {
namespace {

std::atomic<TVectorLevel> LevelCap{TVectorLevel::Avx2};

TVectorLevel BestVectorLevel() {
#if defined(GMK_PAIR_FILTER_AVX2)
  if (__builtin_cpu_supports("avx2"))
    return TVectorLevel::Avx2;
#endif
#if defined(GMK_PAIR_FILTER_SSE2)
  return TVectorLevel::Sse2;
#else
  return TVectorLevel::Scalar;
#endif
}

/// The starts of a filter as the vector code takes them.
struct TStarts {
  const unsigned char* PairFirst;
  const unsigned char* PairSecond;
  std::size_t PairCount;
  const unsigned char* Single;
  std::size_t SingleCount;
  unsigned char FoldBits;
};

#if defined(GMK_PAIR_FILTER_SSE2)
std::size_t CollectSse2(const TStarts& starts, const unsigned char* bytes, std::size_t at,
                        std::size_t count, std::uint32_t* candidates, std::size_t& found) {
  __m128i firsts[TPairFilter::MaxStarts], seconds[TPairFilter::MaxStarts],
      singles[TPairFilter::MaxStarts];
  for (std::size_t k = 0; k < starts.PairCount; ++k) {
    firsts[k] = _mm_set1_epi8(static_cast<char>(starts.PairFirst[k]));
    seconds[k] = _mm_set1_epi8(static_cast<char>(starts.PairSecond[k]));
  }
  for (std::size_t k = 0; k < starts.SingleCount; ++k)
    singles[k] = _mm_set1_epi8(static_cast<char>(starts.Single[k]));
  // With folding, 'A' (0x41) and 'a' (0x61) both become 0x61. A start byte given without the bit
  // 0x20 could then never match. Zero fold bits leave the text as it is.
  const __m128i fold = _mm_set1_epi8(static_cast<char>(starts.FoldBits));
  for (; at + 16 <= count; at += 16) {
    const __m128i here =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), fold);
    // The same block one byte on, so lane i holds the second byte of position at + i. When at + 16
    // equals count, this load reads bytes[count], which is why that byte must be readable.
    const __m128i next =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1)), fold);
    __m128i hits = _mm_setzero_si128();
    for (std::size_t k = 0; k < starts.PairCount; ++k)
      hits = _mm_or_si128(
          hits, _mm_and_si128(_mm_cmpeq_epi8(here, firsts[k]), _mm_cmpeq_epi8(next, seconds[k])));
    for (std::size_t k = 0; k < starts.SingleCount; ++k)
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(here, singles[k]));
    // Clearing the lowest set bit each time yields the positions in ascending order: at 16, a mask
    // of binary 1010 gives 17 and 19. Nothing checks the room in candidates, which must allow for
    // a hit at every position tested, and positions must fit 32 bits.
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
      candidates[found++] = static_cast<std::uint32_t>(at + std::countr_zero(mask));
  }
  return at;
}
#endif

#if defined(GMK_PAIR_FILTER_AVX2)
__attribute__((target("avx2"))) std::size_t
CollectAvx2(const TStarts& starts, const unsigned char* bytes, std::size_t at, std::size_t count,
            std::uint32_t* candidates, std::size_t& found) {
  __m256i firsts[TPairFilter::MaxStarts], seconds[TPairFilter::MaxStarts],
      singles[TPairFilter::MaxStarts];
  for (std::size_t k = 0; k < starts.PairCount; ++k) {
    firsts[k] = _mm256_set1_epi8(static_cast<char>(starts.PairFirst[k]));
    seconds[k] = _mm256_set1_epi8(static_cast<char>(starts.PairSecond[k]));
  }
  for (std::size_t k = 0; k < starts.SingleCount; ++k)
    singles[k] = _mm256_set1_epi8(static_cast<char>(starts.Single[k]));
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(starts.FoldBits));
  for (; at + 32 <= count; at += 32) {
    const __m256i here =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)), fold);
    const __m256i next =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1)), fold);
    __m256i hits = _mm256_setzero_si256();
    for (std::size_t k = 0; k < starts.PairCount; ++k)
      hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(here, firsts[k]),
                                                    _mm256_cmpeq_epi8(next, seconds[k])));
    for (std::size_t k = 0; k < starts.SingleCount; ++k)
      hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(here, singles[k]));
    for (auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)); mask != 0;
         mask &= mask - 1)
      candidates[found++] = static_cast<std::uint32_t>(at + std::countr_zero(mask));
  }
  return at;
}

__attribute__((target("avx2"))) __m256i BroadcastTable(const unsigned char (&table)[16]) {
  // The AVX2 byte shuffle looks up within each 128-bit lane separately, so both lanes need their
  // own copy of the 16 entries.
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

/// Per byte of block, the bits of the starts that its two halves allow by the tables low, high.
__attribute__((target("avx2"))) __m256i StartsAllowed(__m256i low, __m256i high, __m256i block) {
  const __m256i halfMask = _mm256_set1_epi8(0x0F);
  const __m256i lowHalves = _mm256_and_si256(block, halfMask);
  // The shift works on 16-bit units and so moves bits of the neighbouring byte into the upper half
  // of each lower byte; the mask removes them, leaving indexes from 0 to 15.
  const __m256i highHalves = _mm256_and_si256(_mm256_srli_epi16(block, 4), halfMask);
  return _mm256_and_si256(_mm256_shuffle_epi8(low, lowHalves),
                          _mm256_shuffle_epi8(high, highHalves));
}

/// The same with nibble tables (see TPairFilter::NibbleTables): start k matches where bit k is
/// set in the lookups of both halves of both bytes. With one byte value per start and position,
/// the test is exact.
__attribute__((target("avx2"))) std::size_t
CollectAvx2Nibbles(const unsigned char (&tables)[4][16], unsigned char foldBits,
                   const unsigned char* bytes, std::size_t at, std::size_t count,
                   std::uint32_t* candidates, std::size_t& found) {
  const __m256i firstLow = BroadcastTable(tables[0]), firstHigh = BroadcastTable(tables[1]);
  const __m256i secondLow = BroadcastTable(tables[2]), secondHigh = BroadcastTable(tables[3]);
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(foldBits));
  for (; at + 32 <= count; at += 32) {
    const __m256i here =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)), fold);
    const __m256i next =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1)), fold);
    const __m256i both = _mm256_and_si256(StartsAllowed(firstLow, firstHigh, here),
                                          StartsAllowed(secondLow, secondHigh, next));
    // A position fails when no start's bit survived all four lookups, so the compare with zero
    // marks the failures and the inverted mask holds the hits. All 32 bits stand for positions, so
    // the inversion sets no stray ones.
    const auto none = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
    for (auto mask = ~none; mask != 0; mask &= mask - 1)
      candidates[found++] = static_cast<std::uint32_t>(at + std::countr_zero(mask));
  }
  return at;
}
#endif

} // namespace

TVectorLevel VectorLevel() {
  static const TVectorLevel best = BestVectorLevel();
  // std::min relies on the enumerators running from narrowest to widest. The processor is asked
  // once, while the cap is read on every call; relaxed order is enough because no other data is
  // published with it.
  return std::min(best, LevelCap.load(std::memory_order_relaxed));
}

void LimitVectorLevel(TVectorLevel level) {
  LevelCap.store(level, std::memory_order_relaxed);
}

void TPairFilter::AddPair(unsigned char first, unsigned char second) {
  // Repeats are looked for before the limit is checked, so adding a known start to a full filter
  // does not set TooMany.
  for (std::size_t k = 0; k < PairCount; ++k)
    if (PairFirst[k] == first && PairSecond[k] == second)
      return;
  // Pairs and singles share one limit, so neither kind's arrays can overflow. Once TooMany is set
  // it stays set, and Prepare then refuses the filter instead of searching with a start left out.
  if (PairCount + SingleCount >= MaxStarts) {
    TooMany = true;
    return;
  }
  PairFirst[PairCount] = first;
  PairSecond[PairCount] = second;
  ++PairCount;
}

void TPairFilter::AddSingle(unsigned char byte) {
  for (std::size_t k = 0; k < SingleCount; ++k)
    if (Single[k] == byte)
      return;
  if (PairCount + SingleCount >= MaxStarts) {
    TooMany = true;
    return;
  }
  Single[SingleCount++] = byte;
}

bool TPairFilter::Prepare() {
  Level = TooMany || PairCount + SingleCount == 0 ? TVectorLevel::Scalar : VectorLevel();
  const std::size_t starts = PairCount + SingleCount;
  // Each start needs its own bit in a table byte, hence at most eight. With a scalar level this is
  // false too, so Collect returns 0 and leaves found alone.
  UseNibbles =
      Level == TVectorLevel::Avx2 && starts >= MinNibbleStarts && starts <= MaxNibbleStarts;
  if (UseNibbles)
    PrepareNibbleTables();
  return Level != TVectorLevel::Scalar;
}

void TPairFilter::PrepareNibbleTables() {
  // Bits are only ever added below, so those of an earlier Prepare must be cleared first.
  for (auto& table : NibbleTables)
    std::fill(std::begin(table), std::end(table), 0);
  std::size_t bit = 0;
  // For start 2 with byte 0x41, bit 4 is set in entry 1 of the low table and in entry 4 of the
  // high table that follows it.
  const auto mark = [this](int table, unsigned char byte, std::size_t start) {
    NibbleTables[table][byte & 0x0F] |= static_cast<unsigned char>(1u << start);
    NibbleTables[table + 1][byte >> 4] |= static_cast<unsigned char>(1u << start);
  };
  for (std::size_t k = 0; k < PairCount; ++k, ++bit) {
    mark(0, PairFirst[k], bit);
    mark(2, PairSecond[k], bit);
  }
  for (std::size_t k = 0; k < SingleCount; ++k, ++bit) {
    mark(0, Single[k], bit);
    // The bytes 0x00, 0x11 up to 0xFF touch every entry of both tables once, so this start's bit
    // survives whatever the second byte is.
    for (int half = 0; half < 16; ++half) // any second byte
      mark(2, static_cast<unsigned char>(half << 4 | half), bit);
  }
}

std::size_t TPairFilter::Collect(const unsigned char* bytes, std::size_t count,
                                 std::uint32_t* candidates, std::size_t& found) const {
  std::size_t at = 0;
  [[maybe_unused]] const TStarts starts{PairFirst, PairSecond,  PairCount,
                                        Single,    SingleCount, FoldBits};
#if defined(GMK_PAIR_FILTER_AVX2)
  // With count 50, an AVX2 kernel tests positions 0 to 31, the SSE2 one goes on with 32 to 47, and
  // 48 is returned.
  if (UseNibbles)
    at = CollectAvx2Nibbles(NibbleTables, FoldBits, bytes, at, count, candidates, found);
  else if (Level == TVectorLevel::Avx2)
    at = CollectAvx2(starts, bytes, at, count, candidates, found);
#endif
#if defined(GMK_PAIR_FILTER_SSE2)
  if (Level != TVectorLevel::Scalar)
    at = CollectSse2(starts, bytes, at, count, candidates, found);
#endif
  return at;
}

} // namespace Orx::Console::ColorParser
