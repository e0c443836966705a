#pragma once
// The first stage of the engine's search: with only a few distinct starts among the search
// texts, vector compares test many positions of a text at once for whether their first two
// bytes start one of them, so that only the few positions that pass are compared in full.

#include <cstddef>
#include <cstdint>

namespace Orx::Console::ColorParser {

/// The vector instructions a search may use, from none to the widest.
enum class TVectorLevel { Scalar, Sse2, Avx2 };

/// The widest level that this build and this processor offer, lowered by LimitVectorLevel.
TVectorLevel VectorLevel();
/// Caps VectorLevel from now on (the default cap is Avx2), so that tests can run every level a
/// processor has. Filters prepared before keep their level.
void LimitVectorLevel(TVectorLevel level);

class TPairFilter {
public:
  /// More distinct starts make the vector test slower than one table lookup per position.
  static constexpr std::size_t MaxStarts = 12;

  /// foldCase: positions are tested with the case bit (0x20) set in every byte of the text, so
  /// the starts must be given with it set too.
  explicit TPairFilter(bool foldCase = false) : FoldBits(foldCase ? 0x20 : 0) {}

  /// Adds the start of a search text of two bytes or more; repeated starts are ignored.
  void AddPair(unsigned char first, unsigned char second);
  /// Adds a search text of one byte: any position that begins with it passes.
  void AddSingle(unsigned char byte);
  /// Takes the level of VectorLevel; call after the last Add. Returns false, and leaves the
  /// filter unusable, when there are more than MaxStarts starts or no vector level.
  bool Prepare();

  /// Appends to candidates (from index found on) the positions in [0, count) whose two bytes
  /// match a start, as long as whole vectors fit, and returns the first position not tested.
  /// Reads the bytes [0, count], the second byte of the last position included.
  std::size_t Collect(const unsigned char* bytes, std::size_t count, std::uint32_t* candidates,
                      std::size_t& found) const;

private:
  /// From this many starts on (and up to eight), AVX2 tests positions with nibble tables: each
  /// start gets a bit, and a table lookup per half byte tells which starts a byte can begin;
  /// the work no longer grows with the number of starts.
  static constexpr std::size_t MinNibbleStarts = 5;
  static constexpr std::size_t MaxNibbleStarts = 8;

  void PrepareNibbleTables();

  unsigned char FoldBits;
  TVectorLevel Level = TVectorLevel::Scalar;
  bool UseNibbles = false;
  /// Per low and high half of the first and the second byte of a position, the bits of the
  /// starts whose byte there has that half; a byte fits a start where both halves have its bit.
  unsigned char NibbleTables[4][16] = {};
  std::size_t PairCount = 0;
  std::size_t SingleCount = 0;
  bool TooMany = false;
  unsigned char PairFirst[MaxStarts] = {};
  unsigned char PairSecond[MaxStarts] = {};
  unsigned char Single[MaxStarts] = {};
};

} // namespace Orx::Console::ColorParser
