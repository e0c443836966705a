#pragma once
// Module Orx.Console.ColorParser: the highlight engine. Finds every occurrence of every search
// item in a text, lays the items' colours over the text (each byte takes the colours of the
// last item that covers it) and cuts the text into segments of equal colours, which WriteText
// writes.
//
// The search is TStreamScan's (stream_scan.h) over a TSearchPlan (search_plan.h), the overlay of
// colours TColorOverlay's (color_overlay.h); this file holds the items, the text and the writing
// of the segments. A whole text and a streamed one take the same road.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/color_spec.h"
#include "terminal/control_sequences.h"
#include "engine/text_items.h"

namespace Orx::Console::ColorParser {

class TSearchPlan;
class TStreamScan;

class TConColorParser {
public:
  TConColorParser();
  ~TConColorParser();
  TConColorParser(const TConColorParser&) = delete;
  TConColorParser& operator=(const TConColorParser&) = delete;

  /// Empties text, items and segments, forgets a control sequence left open by the texts before
  /// and sets the default colours to NoColor; CaseSensitive and FollowControlSequences keep
  /// their values.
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
  /// Writes what Parse followed by WriteText would write on an engine without segments, each
  /// segment as soon as it is found, and keeps none of them: Segments stay as they are. For big
  /// texts: the search and the output overlap, and no segment is stored.
  void ParseAndWriteText() const;

  /// Writes a text that arrives in pieces, the next of them: the bytes written over all pieces
  /// and EndStream are those ParseAndWriteText writes for the pieces joined into one text
  /// (matches cross the cuts between pieces), each written as soon as no match can change its
  /// colours any more, then flushed. Text is not used.
  ///
  /// What is kept back, and why: the bytes at the end that a match still to be found may cover.
  /// Such a match begins in the end of the bytes read that is the beginning of a search text,
  /// so that much is kept: at most the longest search text less one byte, and when no search
  /// text holds a line end, nothing up to the last line end. Before the case-insensitive
  /// search, a character cut off at the end of a piece waits for the rest of it (at most three
  /// bytes). The last run of bytes in one colour waits too while it is in colours and shorter
  /// than three bytes: it may yet be a bare line end, which goes out in the start-up colours.
  /// The rest is written, in parts where a run of one colour goes on. So a line is on the
  /// screen when its line end has arrived, unless a search text that holds a line end may go on
  /// over it. Items and the case rule must not change during a stream; a change starts a new
  /// one, and what the old one kept back is dropped.
  void WriteStreamed(std::string_view piece);
  /// The streamed text has ended: writes what was kept back, then goes back to the start-up
  /// colours, as ParseAndWriteText ends, and flushes.
  void EndStream();

  const TConParTextArray& HighlightedTexts() const { return HighlightedTexts_; }
  const TConParTextArray& Segments() const { return Segments_; }

  /// The case rule of items whose CaseMode is neither 1 nor 2; true = case-sensitive.
  bool CaseSensitive = false;
  /// Colours of text that no item covers.
  TColor DefaultFgColor = NoColor;
  TColor DefaultBgColor = NoColor;
  /// True when the text goes to a terminal, which acts on the control sequences in it: no item
  /// matches inside one (the console's terminal writer brings the text's own colours back where
  /// a highlight ends). Each text is then read as the continuation of the one before (streamed
  /// input), up to Clear. False: every byte is text, as on the Windows console.
  bool FollowControlSequences = false;

private:
  /// The search for the current items and case rule, built when it is first needed.
  TSearchPlan& Plan() const;
  /// True when FollowControlSequences and Text may hold a byte of a sequence.
  bool TextHoldsSequences() const;

  TConParTextArray HighlightedTexts_;
  std::string Text_;
  TConParTextArray Segments_;
  mutable std::unique_ptr<TSearchPlan> Plan_;
  /// The text being streamed, over Plan_.
  mutable std::unique_ptr<TStreamScan> Stream_;
  /// Where the search is in the text's control sequences, from text to text.
  mutable Terminal::TControlSequenceScanner SearchedSequences_;
};

} // namespace Orx::Console::ColorParser
