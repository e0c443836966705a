// The start search's vector test on arm64: one table lookup (tbl) of the nibble tables per half
// byte and byte of a position, 16 positions at a time. NEON is part of every arm64 processor.

#include <arm_neon.h>

#include "engine/start_search_vectors.h"

namespace Orx::Console::ColorParser {
namespace {

constexpr std::size_t Offsets = TNibbleTables::Offsets;
constexpr std::size_t Width = 16;

struct TTables128 {
  uint8x16_t Low[Offsets];
  uint8x16_t High[Offsets];
};

/// Four bits per position of the 16 at at, all set where the tables let a text begin there.
inline std::uint64_t Candidates(const TTables128& tables, const unsigned char* at) {
  uint8x16_t buckets = vdupq_n_u8(0xFF);
  for (std::size_t k = 0; k < Offsets; ++k) {
    const uint8x16_t bytes = vld1q_u8(at + k);
    const uint8x16_t low = vqtbl1q_u8(tables.Low[k], vandq_u8(bytes, vdupq_n_u8(0x0F)));
    const uint8x16_t high = vqtbl1q_u8(tables.High[k], vshrq_n_u8(bytes, 4));
    buckets = vandq_u8(buckets, vandq_u8(low, high));
  }
  // No movemask on NEON: the narrowing shift keeps four bits of every byte's test.
  const uint8x16_t any = vtstq_u8(buckets, buckets);
  const uint8x8_t narrowed = vshrn_n_u16(vreinterpretq_u16_u8(any), 4);
  return vget_lane_u64(vreinterpret_u64_u8(narrowed), 0);
}

std::size_t NextNeon(const TNibbleTables& nibbleTables, const unsigned char* bytes,
                     std::size_t from, std::size_t end) {
  TTables128 tables;
  for (std::size_t k = 0; k < Offsets; ++k) {
    tables.Low[k] = vld1q_u8(nibbleTables.Low[k]);
    tables.High[k] = vld1q_u8(nibbleTables.High[k]);
  }
  const auto candidates = [&tables](const unsigned char* at) { return Candidates(tables, at); };
  return NextInBlocks<Width, 4>(candidates, bytes, from, end);
}

/// Compares of each position's first bytes, the case bit set where either case does, with
/// those of every start: four bits per position as above.
std::size_t NextNeonCompare(const TComparedStarts& starts, const unsigned char* bytes,
                            std::size_t from, std::size_t end) {
  constexpr std::size_t offsets = TComparedStarts::Offsets;
  uint8x16_t want[offsets][TComparedStarts::Most], anyCase[offsets][TComparedStarts::Most];
  for (std::size_t k = 0; k < offsets; ++k)
    for (std::size_t i = 0; i < starts.Count; ++i) {
      want[k][i] = vdupq_n_u8(starts.Byte[k][i]);
      anyCase[k][i] = vdupq_n_u8(starts.AnyCase[k][i]);
    }
  const auto candidates = [&](const unsigned char* at) {
    uint8x16_t loaded[offsets];
    for (std::size_t k = 0; k < offsets; ++k)
      loaded[k] = vld1q_u8(at + k);
    uint8x16_t passing = vdupq_n_u8(0);
    for (std::size_t i = 0; i < starts.Count; ++i) {
      uint8x16_t all = vdupq_n_u8(0xFF);
      for (std::size_t k = 0; k < offsets; ++k)
        all = vandq_u8(all, vceqq_u8(vorrq_u8(loaded[k], anyCase[k][i]), want[k][i]));
      passing = vorrq_u8(passing, all);
    }
    const uint8x8_t narrowed = vshrn_n_u16(vreinterpretq_u16_u8(passing), 4);
    return vget_lane_u64(vreinterpret_u64_u8(narrowed), 0);
  };
  return NextInBlocks<Width, 4>(candidates, bytes, from, end);
}

} // namespace

TVectorTests VectorTestsIn(TInstructionSet set) {
  if (set != TInstructionSet::Neon)
    return {};
  return {NextNeon, TInstructionSet::Neon, NextNeonCompare, TInstructionSet::Neon};
}

} // namespace Orx::Console::ColorParser
