#pragma once
// The vector tests of TStartSearch, one file per family of instruction sets:
// start_search_x86.cpp (SSE2, SSSE3, AVX2), start_search_neon.cpp (arm64),
// start_search_scalar.cpp (builds for any other processor: no vectors). The block loop is
// written once, here; each set supplies only the candidates of one block.

#include <bit>
#include <cstring>

#include "engine/start_search.h"

namespace Orx::Console::ColorParser {

/// The vector tests that run in a set, each with the set it needs (Plain and nullptr where
/// there is none).
struct TVectorTests {
  TStartSearch::TVectorNext Lookups = nullptr;
  TInstructionSet LookupSet = TInstructionSet::Plain;
  TStartSearch::TCompareNext Compares = nullptr;
  TInstructionSet CompareSet = TInstructionSet::Plain;
};

/// The tests in the widest vectors of set, or of a set it includes, that this build has and
/// this processor runs.
TVectorTests VectorTestsIn(TInstructionSet set);

/// The loop of every vector test: the first position p in [from, end) whose bits are set in
/// candidates(bytes + b), the mask of the block of Width positions at b that holds p, or end.
/// Each position has BitsPerPosition bits of the mask, all set or none. The last positions,
/// fewer than a block, are tested in a copy of their bytes, so that no byte is read at or past
/// end + Offsets - 1. Always inlined, so that a candidates function compiled for its own
/// instruction set is inlined too, into a caller compiled for the same.
template <std::size_t Width, unsigned BitsPerPosition, class TCandidates>
[[gnu::always_inline]] inline std::size_t NextInBlocks(const TCandidates& candidates,
                                                       const unsigned char* bytes, std::size_t from,
                                                       std::size_t end) {
  constexpr std::size_t offsets = TNibbleTables::Offsets;
  static_assert(offsets == TComparedStarts::Offsets, "one window for lookups and compares");
  using TMask = decltype(candidates(bytes));
  static_assert(Width * BitsPerPosition <= 8 * sizeof(TMask), "a block's candidates in a mask");
  const auto firstOf = [](TMask found) {
    return static_cast<std::size_t>(std::countr_zero(found)) / BitsPerPosition;
  };
  std::size_t at = from;
  for (; end - at >= Width; at += Width)
    if (const TMask found = candidates(bytes + at); found != 0)
      return at + firstOf(found);
  if (at == end)
    return end;
  unsigned char last[Width + offsets - 1] = {};
  std::memcpy(last, bytes + at, end - at + offsets - 1);
  const TMask kept = static_cast<TMask>((TMask{1} << (BitsPerPosition * (end - at))) - 1);
  const TMask found = candidates(last) & kept;
  return found != 0 ? at + firstOf(found) : end;
}

} // namespace Orx::Console::ColorParser
