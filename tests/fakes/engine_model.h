#pragma once
// The highlight engine's rules at their plainest, to hold the engine against: each item in turn
// paints the colours of every byte it matches, a later item over an earlier one, and runs of
// bytes in equal colours make the segments. Plain C++, so that fuzz targets can use it too.

#include "console/color_spec.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Orx::Testing {

/// A search item as TConColorParser::AddHighlightedText takes it.
struct TModelItem {
  std::string Text;
  Console::TColor Fg = Console::NoColor;
  Console::TColor Bg = Console::NoColor;
  std::uint32_t CaseMode = 0; ///< 1: case-sensitive, 2: not, other: the engine's CaseSensitive
};

/// Bytes of the text in one pair of colours.
struct TModelSegment {
  std::string Text;
  Console::TColor Fg = Console::NoColor;
  Console::TColor Bg = Console::NoColor;
  friend bool operator==(const TModelSegment&, const TModelSegment&) = default;
};

/// A match of item Item over bytes [Start, End) of a text.
struct TModelMatch {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::uint32_t Item = 0;
};

/// {"a\r\n", 12, 200}, control bytes spelled out; a long text by its length: {5000 bytes, ...}.
std::ostream& operator<<(std::ostream& os, const TModelSegment& segment);
/// {3, 10, item 1}
std::ostream& operator<<(std::ostream& os, const TModelMatch& match);
/// {"a\r\n", 12, 200, mode 2}, the text shown as in a segment.
std::ostream& operator<<(std::ostream& os, const TModelItem& item);

/// The segments the engine must give for text: every byte in the default colours, then each
/// item's matches painted over them in item order. An item's matches are found left to right,
/// each one starting at or after the end of the item's previous one; an empty item matches
/// nowhere. Neighbouring segments always differ in colours.
/// The segments of text with matches laid over it: a byte takes the colours of the highest item
/// (by index into items, whose colours alone count) among the matches that cover it, or the
/// default colours. Neighbouring segments always differ in colours.
std::vector<TModelSegment> ModelOverlay(std::string_view text,
                                        const std::vector<TModelMatch>& matches,
                                        const std::vector<TModelItem>& items,
                                        Console::TColor defaultFg, Console::TColor defaultBg);

std::vector<TModelSegment> ModelSegments(std::string_view text,
                                         const std::vector<TModelItem>& items, bool caseSensitive,
                                         Console::TColor defaultFg, Console::TColor defaultBg);

} // namespace Orx::Testing
