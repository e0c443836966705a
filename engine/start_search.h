#pragma once
// Where a text of a set may begin. An automaton in its start state stays there over every byte
// where none does, so a scan asks this search for the next position where one may and steps only
// from there. With up to 64 distinct starts (the first bytes of the texts), however many texts
// share them, vector code tests a block of positions at once against every start
// (start_search_x86.cpp, start_search_neon.cpp); without vectors, a table of the pairs of bytes
// that begin a text is looked up position by position; with many texts, a text begins almost
// everywhere, and there is no search at all.
//
// The search may name a position where no text begins (the automaton finds out), but never
// passes over one where a text does, or where the bytes given begin one that goes on past them:
// so the automaton's state after the bytes is the same as after stepping over every one.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/cpu_features.h"

namespace Orx::Console::ColorParser {

/// How a start search tests positions: not at all (every byte is stepped), by the table of
/// pairs, by vector lookups of nibble tables, or, for a few texts, by vector compares of the
/// first three bytes of every position with theirs. The later methods serve fewer sets of texts.
enum class TStartMethod : std::uint8_t {
  None,
  Pairs,
  Lookups,
  Compares,
};

/// What a start search does: its method, and the instruction set that the vector methods run in
/// (Plain for the others).
struct TStartSearchKind {
  TStartMethod Method = TStartMethod::None;
  TInstructionSet Set = TInstructionSet::Plain;
  friend bool operator==(const TStartSearchKind&, const TStartSearchKind&) = default;
};

/// The first bytes of the texts as nibble tables: every text (or a group of texts with similar
/// starts) has a bit, its bucket; per byte of a position (the first Offsets bytes), per half
/// byte value, the buckets of the texts that have that half there. A position may begin a text
/// of a bucket when the bucket's bit is set in the lookups of both halves of all its bytes.
struct TNibbleTables {
  static constexpr std::size_t Offsets = 3;
  static constexpr std::size_t Buckets = 8;
  alignas(16) std::uint8_t Low[Offsets][16] = {};
  alignas(16) std::uint8_t High[Offsets][16] = {};
};

/// The first three bytes of a few texts, for a test that compares every position with each. A
/// byte passes when it equals Byte once AnyCase is set in it: AnyCase is the case bit for a
/// letter in either case, all bits past the end of a shorter text, else 0.
struct TComparedStarts {
  static constexpr std::size_t Offsets = 3;
  static constexpr std::size_t Most = 4;
  std::size_t Count = 0;
  std::uint8_t Byte[Offsets][Most] = {};
  std::uint8_t AnyCase[Offsets][Most] = {};
};

class TStartSearch {
public:
  /// Distinct starts (the first Offsets bytes of a text) for which the vector test is used at
  /// most, however many texts share them. Eight buckets hold them: the more starts share one,
  /// the more positions pass, and with more than this, stepping every byte costs less.
  static constexpr std::size_t MostStartsForVectors = 64;
  /// Texts for which the table of pairs is used at most, where there is no vector test; with
  /// more, a text begins almost everywhere, and the look ends at once, mispredicted, every time.
  static constexpr std::size_t MostTextsToSearchFor = 64;
  /// Distinct starts (the first Offsets bytes) that the vector compares serve at most: a compare
  /// for each costs less than the lookups of the nibble tables up to about this many.
  static constexpr std::size_t MostStartsToCompare = TComparedStarts::Most;

  /// The most a search does on this processor: the compares in its widest vectors (lookups
  /// where there are more starts, and so on down).
  static TStartSearchKind BestKind();
  /// True when this build and this processor have a search of exactly this kind.
  static bool Offers(TStartSearchKind kind);

  /// Prepares the search for texts (none empty). With foldAsciiCase a text's letters A to Z
  /// begin it in either case. The search takes the first method, from most's down, that serves
  /// the texts (Compares up to MostStartsToCompare distinct starts, Lookups up to
  /// MostStartsForVectors, Pairs up to MostTextsToSearchFor texts, else None), the vector ones
  /// in the widest vectors of most's set, or of a set that it includes, that this build has.
  void Build(const std::vector<std::string_view>& texts, bool foldAsciiCase = false,
             TStartSearchKind most = BestKind());

  TStartSearchKind Kind() const { return How; }
  /// False: every position may begin a text; there is nothing to search.
  bool Searches() const { return How.Method != TStartMethod::None; }

  /// The first position from from on where a text may begin, or count if there is none before
  /// count; reads no byte at or past count. Only when Searches().
  std::size_t Next(const unsigned char* bytes, std::size_t from, std::size_t count) const;

  /// The function that tests whole windows by vectors: the first position p in [from, end)
  /// where tables let a text begin at bytes[p, p + Offsets), or end; reads bytes only below
  /// end + Offsets - 1.
  using TVectorNext = std::size_t (*)(const TNibbleTables& tables, const unsigned char* bytes,
                                      std::size_t from, std::size_t end);
  /// The same for the compares: the first position p in [from, end) whose bytes from p on pass
  /// the compares with one start, or end; reads bytes only below end + Offsets - 1.
  using TCompareNext = std::size_t (*)(const TComparedStarts& starts, const unsigned char* bytes,
                                       std::size_t from, std::size_t end);

private:
  bool FirstByteBegins(unsigned char byte) const {
    return ((FirstBytes[byte / 64] >> (byte % 64)) & 1) != 0;
  }
  /// False when no text begins with the two bytes at bytes (nor is the first one alone).
  bool PairBegins(const unsigned char* bytes) const {
    const unsigned pair = bytes[0] * 256u + bytes[1];
    return ((StartPairs[pair / 64] >> (pair % 64)) & 1) != 0;
  }

  void MarkFirstBytes(const std::vector<std::string_view>& texts, bool foldAsciiCase);
  void MarkPairs(const std::vector<std::string_view>& texts, bool foldAsciiCase);
  std::size_t NextByPairs(const unsigned char* bytes, std::size_t from, std::size_t count) const;
  /// Whole windows by a vector test (VectorNext or CompareNext over its data); the last
  /// positions, whose windows the end cuts, by their first byte alone.
  template <class TVectorData>
  std::size_t NextByWindows(std::size_t (*next)(const TVectorData&, const unsigned char*,
                                                std::size_t, std::size_t),
                            const TVectorData& data, const unsigned char* bytes, std::size_t from,
                            std::size_t count) const;
  /// The compares for distinct starts, no more than MostStartsToCompare.
  void CompareStarts(const std::vector<std::string_view>& starts, bool foldAsciiCase);

  TStartSearchKind How;
  TVectorNext VectorNext = nullptr;
  TNibbleTables Tables;
  TCompareNext CompareNext = nullptr;
  TComparedStarts Compared;
  /// A bit per byte that begins a text.
  std::uint64_t FirstBytes[256 / 64] = {};
  /// A bit per pair of bytes that begins a text, or whose first byte is one.
  std::uint64_t StartPairs[256 * 256 / 64] = {};
};

} // namespace Orx::Console::ColorParser
