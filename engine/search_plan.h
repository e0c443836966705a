#pragma once
// What the engine needs to highlight the items of one set in any text: one automaton for the
// case-sensitive items, read over the text, and one for the others, read over the upper-cased
// text; the colours of every item; scratch memory. Built once for a set of items, so that an
// engine fed text after text (streamed input) does not build it for every batch.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color_overlay.h"
#include "console/control_sequences.h"
#include "engine/match_automaton.h"
#include "engine/text_items.h"

namespace Orx::Console::ColorParser {

class TSearchPlan {
public:
  TSearchPlan(const TConParTextArray& items, bool caseSensitive);

  /// True when the plan was built under this case rule, a public field of the engine that may
  /// change at any time; a change of the items drops the plan.
  bool Fits(bool caseSensitive) const { return caseSensitive == CaseSensitive; }

  /// Hands the segments of text to sink in text order: the same segments as painting every
  /// item's matches over the text in item order and cutting it into runs of equal colours, the
  /// matches of an item being those of searching it on its own, each search starting right
  /// after its previous match. With sendOpenRuns, the segment still open at the end of each
  /// piece is handed over in parts as it grows (see TRunPart), so that a writer keeps writing
  /// through a long stretch of one colour; otherwise every segment comes whole.
  ///
  /// With sequences, the text's control sequences are read with it, going on from the texts
  /// before: no match holds a byte of one, as the items are searched in the text between them.
  void ScanSegments(std::string_view text, TColorCode defaultCode, bool sendOpenRuns,
                    TRunSink& sink, TControlSequenceScanner* sequences = nullptr);

private:
  /// Finds the matches that end before end and lays them over the text; the upper-cased copy
  /// holds the bytes from UpperStart on.
  void FindMatchesUpTo(std::string_view text, std::size_t end, TColorOverlay& overlay);
  /// The same for the bytes from Scanned to end, all of them text: the search goes on from the
  /// bytes before them.
  void ScanText(std::string_view text, std::size_t end, TColorOverlay& overlay);
  /// Reads the control sequences and the text between them from Scanned to end; a match
  /// starts after the last sequence before it.
  void ScanAroundSequences(std::string_view text, std::size_t end, TColorOverlay& overlay);

  bool CaseSensitive;
  std::vector<TColorCode> ItemCodes;
  TMatchAutomaton Exact, Folded;
  std::size_t Longest = 0;

  // The state of one scan, and scratch kept from text to text.
  std::size_t Scanned = 0; ///< the text is read up to here
  TMatchAutomaton::TState ExactState = 0;
  TMatchAutomaton::TState FoldedState = 0;
  TControlSequenceScanner* Sequences = nullptr;
  std::vector<std::size_t> NextFree; ///< per item, where its next match may start
  std::string Upper;
  std::size_t UpperStart = 0;
};

} // namespace Orx::Console::ColorParser
