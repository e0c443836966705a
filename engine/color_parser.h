#pragma once
// Module Orx.Console.ColorParser: the highlight engine. Finds every occurrence of every search
// item in a text, lays the items' colours over the text byte by byte (a later item wins where
// matches overlap) and cuts the text into segments of equal colours, which WriteText writes.

#include <cstdint>
#include <string>
#include <string_view>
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

/// One match: 1-based inclusive byte positions. 64-bit, so that texts over 2 GiB stay in range.
struct TRange {
  std::int64_t StartPos = 0;
  std::int64_t EndPos = 0;
  TColor FgColor = NoColor;
  TColor BgColor = NoColor;
};
using TRangesArray = std::vector<TRange>;

/// One byte of the text with its colours; three bytes, no gap.
struct TLetter {
  char Ch = 0;
  TColor FgColor = NoColor;
  TColor BgColor = NoColor;
};
static_assert(sizeof(TLetter) == 3);
using TLetterArray = std::vector<TLetter>;

class TConColorParser {
public:
  TConColorParser();
  ~TConColorParser();
  TConColorParser(const TConColorParser&) = delete;
  TConColorParser& operator=(const TConColorParser&) = delete;

  /// Empties text, items and segments and sets the default colours to NoColor; CaseSensitive
  /// keeps its value.
  void Clear();

  const std::string& Text() const { return Text_; }
  /// Stores the text; items and segments stay as they are.
  void SetText(std::string text);

  /// Appends a search item; an empty text is dropped. Colours and case mode are not validated.
  void AddHighlightedText(std::string_view text, TColor fgColor, TColor bgColor,
                          std::uint32_t caseMode);
  /// The same with a colour specification ("Fg[,Bg]") decoded by ParseColorSpec.
  void AddHighlightedText(std::string_view text, std::string_view colorSpec,
                          std::uint32_t caseMode);

  /// Appends the segments of Text to Segments (never empties them first).
  void Parse();
  /// Writes Segments to standard output in their colours and flushes; Segments stay.
  void WriteText() const;

  const TConParTextArray& HighlightedTexts() const { return HighlightedTexts_; }
  const TConParTextArray& Segments() const { return Segments_; }

  /// The case rule of items whose CaseMode is neither 1 nor 2; true = case-sensitive.
  bool CaseSensitive = false;
  /// Colours of text that no item covers.
  TColor DefaultFgColor = NoColor;
  TColor DefaultBgColor = NoColor;

private:
  /// The run of equal colours that cutting has gathered and not yet added as a segment.
  struct TRun {
    std::int64_t StartPos = 1;
    TColor FgColor = NoColor;
    TColor BgColor = NoColor;
  };

  /// Paints positions first..last of Text with the ranges and cuts them into segments. The open
  /// run is carried over, so the pieces of one text may come one after another in text order.
  void PaintAndCut(std::int64_t first, std::int64_t last, const TRangesArray& ranges, TRun& run);
  /// Adds the run ending before endPos as a segment, unless it is empty.
  void CloseRun(const TRun& run, std::int64_t endPos);
  void AddSegment(std::string_view text, TColor fgColor, TColor bgColor);

  TConParTextArray HighlightedTexts_;
  std::string Text_;
  TConParTextArray Segments_;
};

} // namespace Orx::Console::ColorParser
