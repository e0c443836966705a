#include "engine/search_plan.h"

#include <algorithm>

#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

/// About how many bytes of text one piece holds: the matches of a piece are handed to the
/// cutter and its output is written before the next piece is read. Small enough that the
/// upper-cased copy stays in the cache and that reading a piece takes less time than a terminal
/// takes to draw the output written before it (see TOutStream::DefaultBufferSize), so that the
/// search and the output overlap.
constexpr std::size_t PieceSize = 4 * 1024;
/// Lines longer than this are read in pieces of about this size (see PieceEnd).
constexpr std::size_t LongLinePiece = 1024 * 1024;
/// No piece is longer.
constexpr std::size_t MaxPiece = std::size_t{1} << 30;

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
                               TRunSink& sink) {
  TRunCutter cutter(defaultCode, ItemCodes);
  NextFree.assign(ItemCodes.size(), 0);
  Pending.clear();
  Scanned = 0;
  ExactState = FoldedState = TMatchAutomaton::StartState;
  const auto byStart = [](const TMatch& a, const TMatch& b) { return a.Start < b.Start; };
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t to = PieceEnd(text, from);
    // Every match that starts in the piece ends by then.
    if (Longest != 0)
      FindMatchesUpTo(text, from, std::min(text.size(), to + Longest - 1));
    // Found in order of their ends, per automaton; the cutter takes them in order of starts.
    std::sort(Pending.begin(), Pending.end(), byStart);
    const auto inPiece = std::partition_point(Pending.begin(), Pending.end(),
                                              [to](const TMatch& match) { return match.Start < to; });
    cutter.Advance(Pending.data(), static_cast<std::size_t>(inPiece - Pending.begin()), to, sink);
    Pending.erase(Pending.begin(), inPiece);
    if (sendOpenRuns)
      cutter.SendOpenRun(to, sink);
    from = to;
  }
  cutter.Finish(text.size(), sink);
}

void TSearchPlan::FindMatchesUpTo(std::string_view text, std::size_t pieceStart, std::size_t end) {
  if (end <= Scanned)
    return;
  const auto take = [this](std::size_t offset) {
    return [this, offset](std::size_t matchEnd, std::size_t length, std::uint32_t item) {
      TakeOccurrence(offset + matchEnd, length, item);
    };
  };
  if (!Exact.Empty())
    ExactState = Exact.Scan(ExactState, BytesOf(text) + Scanned, end - Scanned, take(Scanned));
  if (!Folded.Empty()) {
    // The copy starts at a character boundary, where the upper-casing of the whole text would
    // start a character too: after a byte below 0x40 (see PieceEnd) or at the piece's start;
    // and it reaches past end by the bytes that a character it cuts may have left wrong.
    std::size_t copyStart = Scanned;
    while (copyStart > pieceStart && static_cast<unsigned char>(text[copyStart - 1]) >= 0x40)
      --copyStart;
    const std::size_t limit = std::min(text.size(), end + UpperCaseCutSlack);
    Upper.assign(text.data() + copyStart, limit - copyStart);
    UpperCaseInPlace(Upper.data(), Upper.size());
    FoldedState = Folded.Scan(FoldedState, BytesOf(Upper) + (Scanned - copyStart),
                              end - Scanned, take(Scanned));
  }
  Scanned = end;
}

} // namespace Orx::Console::ColorParser
