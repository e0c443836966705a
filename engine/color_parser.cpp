#include "engine/color_parser.h"

#include <algorithm>
#include <utility>

#include "console/console_state.h"
#include "support/std_out.h"
#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

constexpr std::string_view LineEnd = "\r\n";

/// The 1-based position of the first occurrence of what in where at or after the 1-based
/// offset; 0 when there is none, when what is empty or when offset lies outside where.
std::int64_t FindFrom(std::string_view where, std::string_view what, std::int64_t offset) {
  if (what.empty() || offset < 1 || offset > static_cast<std::int64_t>(where.size()))
    return 0;
  const std::size_t found = where.find(what, static_cast<std::size_t>(offset - 1));
  return found == std::string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

bool IsCaseSensitive(std::uint32_t caseMode, bool defaultRule) {
  if (caseMode == CaseModeSensitive)
    return true;
  if (caseMode == CaseModeInsensitive)
    return false;
  return defaultRule;
}

/// Appends one range per match of what in where. Each search starts right after the previous
/// match, so the matches of one item never overlap.
void AppendMatches(std::string_view where, std::string_view what, const TConParTextRec& item,
                   TRangesArray& ranges) {
  const auto length = static_cast<std::int64_t>(what.size());
  for (std::int64_t pos = FindFrom(where, what, 1); pos != 0;
       pos = FindFrom(where, what, pos + length))
    ranges.push_back({pos, pos + length - 1, item.FgColor, item.BgColor});
}

/// The matches of every item, in item order and within one item in text order. A
/// case-insensitive item is searched upper-cased in the upper-cased text, whose byte positions
/// are those of the text.
TRangesArray FindRanges(const TConParTextArray& items, std::string_view text,
                        std::string_view upper, bool caseSensitive) {
  TRangesArray ranges;
  for (const TConParTextRec& item : items) {
    if (IsCaseSensitive(item.CaseMode, caseSensitive))
      AppendMatches(text, item.Text, item, ranges);
    else
      AppendMatches(upper, UpperCase(item.Text), item, ranges);
  }
  return ranges;
}

/// The letters of piece, which starts at position first, with the ranges laid over the default
/// colours in order: a later range wins, and sets both sides even when one is NoColor. Ranges
/// are clipped to the piece, which also keeps a stray position from reaching past the text.
TLetterArray PaintLetters(std::string_view piece, std::int64_t first, const TRangesArray& ranges,
                          TColor defaultFg, TColor defaultBg) {
  TLetterArray letters;
  letters.reserve(piece.size());
  for (const char ch : piece)
    letters.push_back({ch, defaultFg, defaultBg});
  const std::int64_t last = first + static_cast<std::int64_t>(piece.size()) - 1;
  for (const TRange& range : ranges) {
    const std::int64_t from = std::max(range.StartPos, first);
    const std::int64_t to = std::min(range.EndPos, last);
    for (std::int64_t pos = from; pos <= to; ++pos) {
      TLetter& letter = letters[static_cast<std::size_t>(pos - first)];
      letter.FgColor = range.FgColor;
      letter.BgColor = range.BgColor;
    }
  }
  return letters;
}

/// Writes one segment in its colours, starting from the start-up colours.
void WriteSegment(TOutStream& out, const TConParTextRec& segment) {
  ResetColors();
  if (segment.Text == LineEnd) {
    // A bare line end goes out in the start-up colours, so that a background colour does not
    // run on to the edge of the console.
    out.WriteLineEnd();
    return;
  }
  if (segment.FgColor != NoColor)
    SetFgColor(segment.FgColor);
  if (segment.BgColor != NoColor)
    SetBgColor(segment.BgColor);
  out.Write(segment.Text);
}

} // namespace

TConColorParser::TConColorParser() {
  CaseSensitive = false;
  Clear();
}

TConColorParser::~TConColorParser() { Clear(); }

void TConColorParser::Clear() {
  Text_.clear();
  DefaultFgColor = NoColor;
  DefaultBgColor = NoColor;
  HighlightedTexts_.clear();
  Segments_.clear();
}

void TConColorParser::SetText(std::string text) { Text_ = std::move(text); }

void TConColorParser::AddHighlightedText(std::string_view text, TColor fgColor, TColor bgColor,
                                         std::uint32_t caseMode) {
  if (text.empty())
    return;
  HighlightedTexts_.push_back({std::string(text), fgColor, bgColor, caseMode});
}

void TConColorParser::AddHighlightedText(std::string_view text, std::string_view colorSpec,
                                         std::uint32_t caseMode) {
  TColor fgColor = NoColor;
  TColor bgColor = NoColor;
  ParseColorSpec(colorSpec, fgColor, bgColor);
  AddHighlightedText(text, fgColor, bgColor, caseMode);
}

void TConColorParser::Parse() {
  // Upper-cased once per call, whether or not an item needs it.
  const std::string upper = UpperCase(Text_);
  const TRangesArray ranges = FindRanges(HighlightedTexts_, Text_, upper, CaseSensitive);
  const auto size = static_cast<std::int64_t>(Text_.size());
  TRun run{1, DefaultFgColor, DefaultBgColor};
  if (size > 0)
    PaintAndCut(1, size, ranges, run);
  CloseRun(run, size + 1);
}

void TConColorParser::PaintAndCut(std::int64_t first, std::int64_t last,
                                  const TRangesArray& ranges, TRun& run) {
  const std::string_view piece = std::string_view(Text_).substr(
      static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  const TLetterArray letters = PaintLetters(piece, first, ranges, DefaultFgColor, DefaultBgColor);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const TLetter& letter = letters[i];
    if (letter.FgColor == run.FgColor && letter.BgColor == run.BgColor)
      continue;
    const std::int64_t pos = first + static_cast<std::int64_t>(i);
    CloseRun(run, pos);
    run = {pos, letter.FgColor, letter.BgColor};
  }
}

void TConColorParser::CloseRun(const TRun& run, std::int64_t endPos) {
  if (endPos <= run.StartPos)
    return;
  AddSegment(std::string_view(Text_).substr(static_cast<std::size_t>(run.StartPos - 1),
                                            static_cast<std::size_t>(endPos - run.StartPos)),
             run.FgColor, run.BgColor);
}

void TConColorParser::AddSegment(std::string_view text, TColor fgColor, TColor bgColor) {
  Segments_.push_back({std::string(text), fgColor, bgColor, 0});
}

void TConColorParser::WriteText() const {
  // No flush per segment: the console layer keeps colour changes in order with the text (the
  // Windows console flushes the stream before it changes attributes, a terminal gets them
  // in-band), so one flush at the end, after the final reset, is enough.
  TOutStream& out = StdOut();
  for (const TConParTextRec& segment : Segments_)
    WriteSegment(out, segment);
  ResetColors();
  out.Flush();
}

} // namespace Orx::Console::ColorParser
