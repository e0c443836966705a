#pragma once
// The records the engine is given and hands back: a search item (a text, its colours and its
// case mode) or an output segment. A header of its own, so that the parts of the engine below
// TConColorParser, and the application's rules, need nothing of the engine itself.

#include <cstdint>
#include <string>
#include <vector>

#include "console/color_spec.h"

namespace Orx::Console::ColorParser {

/// Case modes of a search item; any other value follows the engine's CaseSensitive.
inline constexpr std::uint32_t CaseModeSensitive = 1;
inline constexpr std::uint32_t CaseModeInsensitive = 2;

/// A search item, or an output segment (CaseMode 0).
struct TConParTextRec {
  std::string Text;
  TColor FgColor = NoColor;
  TColor BgColor = NoColor;
  std::uint32_t CaseMode = 0;
};
using TConParTextArray = std::vector<TConParTextRec>;

} // namespace Orx::Console::ColorParser
