#include "engine/search_plan.h"

#include <algorithm>

#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

/// About how many bytes of text one piece holds: the matches of a piece are laid over it and
/// its output is written before the next piece is read. Small enough that the
/// upper-cased copy stays in the cache and that reading a piece takes less time than a terminal
/// takes to draw the output written before it (see TOutStream::DefaultBufferSize), so that the
/// search and the output overlap.
constexpr std::size_t PieceSize = 4 * 1024;
/// Lines longer than this are read in pieces of about this size (see PieceEnd).
constexpr std::size_t LongLinePiece = 1024 * 1024;
/// No piece is longer.
constexpr std::size_t MaxPiece = std::size_t{1} << 30;
/// The bytes of a piece whose matches are laid over the text at a time.
constexpr std::size_t BlockSize = 16 * 1024;

/// Bytes past the end of an upper-cased copy that may be wrong: a UTF-8 character cut by the
/// end of the copy is left as it is, and it is at most four bytes long.
constexpr std::size_t UpperCaseCutSlack = 3;

bool IsCaseSensitive(std::uint32_t caseMode, bool defaultRule) {
  if (caseMode == CaseModeSensitive)
    return true;
  if (caseMode == CaseModeInsensitive)
    return false;
  return defaultRule;
}

/// Where the piece that starts at from ends: after the first line end at least PieceSize bytes
/// on. Pieces end after an LF, so that the upper-casing of a piece starts where the upper-casing
/// of the whole text would be at a character boundary too, whatever the character set. A line
/// longer than LongLinePiece is cut after a byte below 0x40 instead, which is never part of a
/// multi-byte character in UTF-8 or the double-byte code pages: the upper-cased copy stays
/// bounded. Only a line of MaxPiece bytes without any such byte is cut where it stands.
std::size_t PieceEnd(std::string_view text, std::size_t from) {
  if (text.size() - from <= PieceSize)
    return text.size();
  const std::size_t lineEnd = text.find('\n', from + PieceSize - 1);
  const std::size_t pieceEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
  if (pieceEnd - from <= LongLinePiece)
    return pieceEnd;
  const std::size_t stop = std::min(pieceEnd, from + MaxPiece);
  for (std::size_t at = from + LongLinePiece - 1; at < stop; ++at)
    if (static_cast<unsigned char>(text[at]) < 0x40)
      return at + 1;
  return stop;
}

const unsigned char* BytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

TSearchPlan::TSearchPlan(const TConParTextArray& items, bool caseSensitive)
    : CaseSensitive(caseSensitive) {
  ItemCodes.reserve(items.size());
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const TConParTextRec& item = items[i];
    ItemCodes.push_back(CodeOf(item.FgColor, item.BgColor));
    if (IsCaseSensitive(item.CaseMode, caseSensitive))
      Exact.Add(item.Text, i);
    else
      Folded.Add(UpperCase(item.Text), i); // upper-cased once, as it is searched in upper case
  }
  Exact.Build();
  Folded.Build();
  Longest = std::max(Exact.Longest(), Folded.Longest());
}

void TSearchPlan::ScanSegments(std::string_view text, TColorCode defaultCode, bool sendOpenRuns,
                               TRunSink& sink, TControlSequenceScanner* sequences) {
  TColorOverlay overlay(defaultCode, ItemCodes);
  NextFree.assign(ItemCodes.size(), 0);
  Scanned = 0;
  ExactState = Exact.Start();
  FoldedState = Folded.Start();
  Sequences = sequences;
  // Matches that start before end may reach past it by the longest search text.
  const auto lookAhead = [&](std::size_t end) {
    return Longest == 0 ? end : std::min(text.size(), end + Longest - 1);
  };
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t to = PieceEnd(text, from);
    if (!Folded.Empty()) {
      // Past the bytes that a character cut by the end of the copy may have left wrong.
      const std::size_t limit = std::min(text.size(), lookAhead(to) + UpperCaseCutSlack);
      Upper.assign(text.data() + from, limit - from);
      UpperCaseInPlace(Upper.data(), Upper.size());
      UpperStart = from;
    }
    // A long line in blocks, so that the overlay's window stays small.
    for (std::size_t block = from; block < to;) {
      const std::size_t blockEnd = to - block <= BlockSize ? to : block + BlockSize;
      FindMatchesUpTo(text, lookAhead(blockEnd), overlay);
      overlay.Cut(blockEnd, sink);
      if (sendOpenRuns)
        overlay.SendOpenRun(blockEnd, sink);
      block = blockEnd;
    }
    from = to;
  }
  overlay.Finish(text.size(), sink);
}

void TSearchPlan::FindMatchesUpTo(std::string_view text, std::size_t end,
                                  TColorOverlay& overlay) {
  if (end <= Scanned || Longest == 0)
    return;
  if (Sequences != nullptr)
    ScanAroundSequences(text, end, overlay);
  else
    ScanText(text, end, overlay);
}

void TSearchPlan::ScanAroundSequences(std::string_view text, std::size_t end,
                                      TColorOverlay& overlay) {
  while (Scanned < end) {
    const std::string_view rest = text.substr(Scanned, end - Scanned);
    if (Sequences->Inside()) {
      Scanned += Sequences->ReadSequence(rest);
      continue;
    }
    const std::size_t textLength = TControlSequenceScanner::TextLength(rest);
    if (textLength > 0)
      ScanText(text, Scanned + textLength, overlay);
    if (textLength < rest.size()) {
      // A sequence begins: the search starts afresh after it.
      ExactState = Exact.Start();
      FoldedState = Folded.Start();
      Scanned += Sequences->ReadSequence(rest.substr(textLength));
    }
  }
}

void TSearchPlan::ScanText(std::string_view text, std::size_t end, TColorOverlay& overlay) {
  // An item's occurrences come in order of their ends, and so of their starts: it keeps each
  // one that starts at or after the end of its last kept one.
  const auto take = [&](std::size_t base) {
    return [&, base](std::size_t matchEnd, std::size_t length, std::uint32_t item) {
      const std::size_t stop = base + matchEnd;
      const std::size_t start = stop - length;
      if (start < NextFree[item])
        return;
      NextFree[item] = stop;
      overlay.Paint(start, stop, item);
    };
  };
  const unsigned char* bytes = BytesOf(text) + Scanned;
  const unsigned char* upper = BytesOf(Upper) + (Scanned - UpperStart);
  if (Folded.Empty())
    ExactState = Exact.Scan(ExactState, bytes, end - Scanned, take(Scanned));
  else if (Exact.Empty())
    FoldedState = Folded.Scan(FoldedState, upper, end - Scanned, take(Scanned));
  else
    TMatchAutomaton::ScanTogether(Exact, ExactState, bytes, take(Scanned), Folded, FoldedState,
                                  upper, take(Scanned), end - Scanned);
  Scanned = end;
}

} // namespace Orx::Console::ColorParser
