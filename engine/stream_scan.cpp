#include "engine/stream_scan.h"

#include <algorithm>

#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

const unsigned char* BytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

TStreamScan::TStreamScan(const TSearchPlan& plan, TColorCode defaultCode, bool sendOpenRuns,
                         Terminal::TControlSequenceScanner* sequences)
    : Plan(plan), Overlay(defaultCode, plan.ItemCodes()), SendOpenRuns(sendOpenRuns),
      Sequences(sequences), ExactState(plan.Exact().Start()),
      FoldedState(plan.Folded().Start()), NextFree(plan.ItemCodes().size(), 0) {}

void TStreamScan::Feed(std::string_view bytes, TSegmentSink& sink) {
  Sink = &sink;
  Piece = bytes;
  PieceStart = Fed;
  Fed += bytes.size();
  ScanAndSend(false);
  // Must come before Piece is cleared: the caller's bytes are not held after the call, so the
  // unsent ones are copied now.
  KeepUnsent();
  Piece = {};
  Sink = nullptr;
}

void TStreamScan::Finish(TSegmentSink& sink) {
  Sink = &sink;
  // Moves the start of the now empty piece to the end, so that Bytes finds everything unsent in
  // Kept.
  PieceStart = Fed;
  ScanAndSend(true);
  Overlay.Finish(Fed, *this);
  Kept.clear();
  KeptStart = Fed;
  Sink = nullptr;
}

void TStreamScan::Whole(std::string_view text, TSegmentSink& sink) {
  Sink = &sink;
  Piece = text;
  PieceStart = Fed;
  Fed += text.size();
  ScanAndSend(true);
  // The overlay is emptied while Piece is still set, so nothing needs to be copied into Kept.
  Overlay.Finish(Fed, *this);
  Piece = {};
  PieceStart = KeptStart = Fed;
  Sink = nullptr;
}

void TStreamScan::ScanAndSend(bool textEnded) {
  const bool folds = Plan.NeedsUpperCase();
  while (Scanned < Fed) {
    const std::size_t end = std::min(Fed, Scanned + BlockSize);
    std::string_view block = Bytes(Scanned, end, BlockScratch);
    // The upper-cased copy must not cut a character that the bytes after it complete; only the
    // end of the text may.
    if (folds && (end < Fed || !textEnded))
      block = block.substr(0, UpperCaseSafeLength(block.data(), block.size()));
    // Only the start of an unfinished character is left; it waits for the next piece.
    if (block.empty())
      return;
    ScanBlock(block);
    const std::size_t settled = Settled();
    Overlay.Cut(settled, *this);
    if (SendOpenRuns)
      Overlay.SendOpenRun(settled, *this);
  }
}

std::size_t TStreamScan::Settled() const {
  const std::size_t open =
      std::max(Plan.Exact().Depth(ExactState), Plan.Folded().Depth(FoldedState));
  // With 100 bytes searched and depths 3 and 5, the bytes before 95 are settled. The minimum keeps
  // the subtraction from wrapping.
  return Scanned - std::min(open, Scanned);
}

std::string_view TStreamScan::Bytes(std::size_t from, std::size_t to,
                                    std::string& scratch) const {
  if (from >= PieceStart)
    return {Piece.data() + (from - PieceStart), to - from};
  // Kept ends exactly where the piece starts. With KeptStart 10 and PieceStart 14, the range [12,
  // 16) joins two kept bytes and two of the piece in scratch.
  const std::string_view kept = std::string_view(Kept).substr(from - KeptStart);
  if (to <= PieceStart)
    return kept.substr(0, to - from);
  scratch.assign(kept);
  scratch.append(Piece.substr(0, to - PieceStart));
  return scratch;
}

void TStreamScan::Run(std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
                      TRunPart part) {
  Sink->Segment(Bytes(offset, offset + length, RunScratch), fgColor, bgColor, part);
}

void TStreamScan::KeepUnsent() {
  const std::size_t from = Overlay.Unsent();
  if (from >= PieceStart) {
    Kept.assign(Piece.substr(from - PieceStart));
  } else {
    // The unsent part begins in an earlier piece, so the whole new piece is still unsent too.
    Kept.erase(0, from - KeptStart);
    Kept.append(Piece);
  }
  KeptStart = from;
}

void TStreamScan::ScanBlock(std::string_view block) {
  if (Plan.NeedsUpperCase()) {
    Upper.assign(block);
    UpperCaseInPlace(Upper.data(), Upper.size());
  }
  if (Plan.Longest() != 0) {
    if (Sequences != nullptr)
      ScanAroundSequences(block);
    else
      ScanText(block, 0, block.size());
  }
  // Advances last, because ScanText derives its offsets from Scanned as the block's start.
  Scanned += block.size();
}

void TStreamScan::ScanAroundSequences(std::string_view block) {
  for (std::size_t at = 0; at < block.size();) {
    const std::string_view rest = block.substr(at);
    if (Sequences->Inside()) {
      at += Sequences->ReadSequence(rest);
      continue;
    }
    const std::size_t textLength = Terminal::TControlSequenceScanner::TextLength(rest);
    if (textLength > 0)
      ScanText(block, at, at + textLength);
    if (textLength < rest.size()) {
      // A sequence begins: the search starts afresh after it.
      ExactState = Plan.Exact().Start();
      FoldedState = Plan.Folded().Start();
      at += textLength + Sequences->ReadSequence(rest.substr(textLength));
    } else {
      at += textLength;
    }
  }
}

void TStreamScan::ScanText(std::string_view block, std::size_t begin, std::size_t end) {
  // An item's occurrences come in order of their ends, and so of their starts: it keeps each
  // one that starts at or after the end of its last kept one.
  const std::size_t base = Scanned + begin;
  // For the text aa in aaaa, matches start at 0, 1 and 2; the one at 1 overlaps the first and is
  // dropped. A start may lie before base when the match began in an earlier block.
  const auto take = [this, base](std::size_t matchEnd, std::size_t length, std::uint32_t item) {
    const std::size_t stop = base + matchEnd;
    const std::size_t start = stop - length;
    if (start < NextFree[item])
      return;
    NextFree[item] = stop;
    Overlay.Paint(start, stop, item);
  };
  const TMatchAutomaton& exact = Plan.Exact();
  const TMatchAutomaton& folded = Plan.Folded();
  const unsigned char* bytes = BytesOf(block) + begin;
  const unsigned char* upper = Plan.NeedsUpperCase() ? BytesOf(Upper) + begin : bytes;
  const std::size_t count = end - begin;
  // Both automata report to the same take, so offsets must agree: Upper is cased in place and
  // keeps the block's length.
  if (folded.Empty())
    ExactState = exact.Scan(ExactState, bytes, count, take);
  else if (exact.Empty())
    FoldedState = folded.Scan(FoldedState, upper, count, take);
  else
    TMatchAutomaton::ScanTogether(exact, ExactState, bytes, take, folded, FoldedState, upper,
                                  take, count);
}

} // namespace Orx::Console::ColorParser
