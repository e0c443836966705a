#pragma once
// What the engine needs to search the items of one set in any text: one automaton for the
// case-sensitive items, read over the text, and one for the others, read over the upper-cased
// text, and the colours of every item. Built once for a set of items, so that a streamed text
// does not build it again for every piece; a scan of a text (stream_scan.h) only reads it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/color_overlay.h"
#include "engine/match_automaton.h"
#include "engine/text_items.h"

namespace Orx::Console::ColorParser {

class TSearchPlan {
public:
  TSearchPlan(const TConParTextArray& items, bool caseSensitive);

  /// True when the plan was built under this case rule, a public field of the engine that may
  /// change at any time; a change of the items drops the plan.
  bool Fits(bool caseSensitive) const { return caseSensitive == CaseSensitive; }

  const TMatchAutomaton& Exact() const { return Exact_; }
  const TMatchAutomaton& Folded() const { return Folded_; }
  /// The colours of each item, by index.
  const std::vector<TColorCode>& ItemCodes() const { return ItemCodes_; }
  /// The length of the longest search text; 0 without any.
  std::size_t Longest() const { return Longest_; }
  /// True when the case-insensitive items need an upper-cased copy of the text to be searched
  /// in; false when there are none, or when they are all ASCII and upper-casing folds ASCII
  /// alone: then their automaton reads the text as it stands, a to z as A to Z.
  bool NeedsUpperCase() const { return NeedsUpperCase_; }

private:
  bool CaseSensitive;
  std::vector<TColorCode> ItemCodes_;
  TMatchAutomaton Exact_, Folded_;
  std::size_t Longest_ = 0;
  bool NeedsUpperCase_ = false;
};

} // namespace Orx::Console::ColorParser
