#pragma once
// One text searched as it arrives, in pieces of any size: the matches of the plan's items are
// laid over it and its runs of equal colours handed on as soon as no match still to be found can
// change them. The search goes on from piece to piece (its automata's states, where each item's
// next match may start, the text's control sequences), so a match may cross any cut, and the
// runs handed on are those of the same text in one piece. What it keeps back is said in one
// place, at TConColorParser::WriteStreamed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/control_sequences.h"
#include "engine/color_overlay.h"
#include "engine/search_plan.h"

namespace Orx::Console::ColorParser {

/// Where the segments of a scanned text go: its bytes with their colours, in text order.
class TSegmentSink {
public:
  virtual void Segment(std::string_view bytes, TColor fgColor, TColor bgColor,
                       TRunPart part) = 0;

protected:
  ~TSegmentSink() = default;
};

class TStreamScan final : private TRunSink {
public:
  /// The bytes searched and cut at a time: small enough that the upper-cased copy stays in the
  /// processor's cache and that searching them takes less time than a terminal takes to draw
  /// the output written before them, so that the search and the output overlap.
  static constexpr std::size_t BlockSize = 4 * 1024;

  /// A text searched for plan's items, which must outlive the scan. With sendOpenRuns the run
  /// still open after each block is handed on in parts as it grows (see TRunPart), so that a
  /// writer keeps writing through a long stretch of one colour; else every run comes whole.
  /// With sequences, the text's control sequences are read with it, going on from the texts
  /// before: no match holds a byte of one.
  TStreamScan(const TSearchPlan& plan, TColorCode defaultCode, bool sendOpenRuns,
              Terminal::TControlSequenceScanner* sequences);

  /// Takes the next bytes of the text and hands on every run whose colours are settled.
  void Feed(std::string_view bytes, TSegmentSink& sink);
  /// The text has ended: hands on the rest.
  void Finish(TSegmentSink& sink);
  /// A whole text in one call, on a scan that has taken nothing yet: Feed and Finish, without
  /// keeping a byte of it.
  void Whole(std::string_view text, TSegmentSink& sink);

  /// How many of the bytes taken are not handed on yet.
  std::size_t HeldBack() const { return Fed - Overlay.Unsent(); }

private:
  void Run(std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
           TRunPart part) override;
  /// Searches what may be searched yet (all of it at the end of the text) block by block and
  /// hands on what is settled after each block.
  void ScanAndSend(bool textEnded);
  /// The text's bytes [from, to), from the bytes kept and the piece being taken; into scratch
  /// when they lie in both.
  std::string_view Bytes(std::size_t from, std::size_t to, std::string& scratch) const;
  void ScanBlock(std::string_view block);
  void ScanAroundSequences(std::string_view block);
  void ScanText(std::string_view block, std::size_t begin, std::size_t end);
  /// Where the bytes end whose colours no match still to be found can change: a match that
  /// ends later starts in the end of the bytes searched that begins a search text.
  std::size_t Settled() const;
  /// Keeps the bytes that are not handed on yet for the next piece.
  void KeepUnsent();

  const TSearchPlan& Plan;
  TColorOverlay Overlay;
  bool SendOpenRuns;
  Terminal::TControlSequenceScanner* Sequences;
  TSegmentSink* Sink = nullptr;

  /// The text is read in counts of bytes from its start: taken so far, and searched.
  std::size_t Fed = 0;
  std::size_t Scanned = 0;
  /// The bytes kept from the pieces before, from KeptStart on, and the piece being taken.
  std::string Kept;
  std::size_t KeptStart = 0;
  std::string_view Piece;
  std::size_t PieceStart = 0;

  TMatchAutomaton::TState ExactState;
  TMatchAutomaton::TState FoldedState;
  std::vector<std::size_t> NextFree; ///< per item, where its next match may start
  std::string Upper;                 ///< the block being searched, upper-cased
  std::string BlockScratch, RunScratch;
};

} // namespace Orx::Console::ColorParser
