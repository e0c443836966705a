#include "engine/color_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "console/console_state.h"
#include "engine/pair_filter.h"
#include "support/strings.h"
#include "support/upper_case.h"

namespace Orx::Console::ColorParser {
namespace {

/// About how many bytes of text one search pass takes: big enough that the per-pass work does
/// not count, small enough that the upper-cased copy stays in the cache and that the search of
/// a piece takes less time than a terminal takes to draw the output written before it (see
/// TOutStream::DefaultBufferSize), so that search and output overlap.
constexpr std::size_t PieceSize = 4 * 1024;
/// Lines longer than this are searched in pieces of about this size (see PieceEnd).
constexpr std::size_t LongLinePiece = 1024 * 1024;
/// No piece is longer: offsets within a piece are 32-bit.
constexpr std::size_t MaxPiece = std::size_t{1} << 30;

/// Bytes past the end of an upper-cased piece that may be wrong: a UTF-8 character cut by the
/// end of the copy is left as it is, and it is at most four bytes long.
constexpr std::size_t UpperCaseCutSlack = 3;

bool IsCaseSensitive(std::uint32_t caseMode, bool defaultRule) {
  if (caseMode == CaseModeSensitive)
    return true;
  if (caseMode == CaseModeInsensitive)
    return false;
  return defaultRule;
}

/// The colours of a byte as one value, so that a change of colours is one comparison.
using TColorCode = std::uint16_t;

TColorCode CodeOf(TColor fgColor, TColor bgColor) {
  return static_cast<TColorCode>(fgColor | (bgColor << 8));
}
TColor FgOf(TColorCode code) { return static_cast<TColor>(code & 0xFF); }
TColor BgOf(TColorCode code) { return static_cast<TColor>(code >> 8); }

/// One match: bytes [Start, End) of the text, found for the item with index Item.
struct TMatch {
  std::size_t Start;
  std::size_t End;
  std::uint32_t Item;
};
using TMatches = std::vector<TMatch>;

/// ASCII upper-casing of one byte: what upper-casing a whole text does to an ASCII byte wherever
/// it stands, on a platform where AsciiCaseIsExact holds.
constexpr unsigned char AsciiUpper(unsigned char byte) {
  return static_cast<unsigned char>(byte - 'a') < 26u ? static_cast<unsigned char>(byte - 0x20)
                                                      : byte;
}

/// A byte of the text as a search text of the set sees it: unchanged, or ASCII upper-cased.
template <bool Fold> unsigned char Seen(unsigned char byte) {
  if constexpr (Fold)
    return AsciiUpper(byte);
  else
    return byte;
}

/// True when the count bytes of the text at text, as the set sees them, equal those at wanted.
/// Search texts are short and most candidates differ in their first bytes: a plain loop beats a
/// call to memcmp.
template <bool Fold>
bool SameBytes(const unsigned char* text, const unsigned char* wanted, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (Seen<Fold>(text[i]) != wanted[i])
      return false;
  return true;
}

/// The bit that tells an ASCII letter's cases apart. Once it is set in every byte, letter or not,
/// two bytes that are equal after ASCII upper-casing are equal too, so a filter that compares
/// such bytes lets every match through (and a few other positions, which the full comparison
/// sorts out).
constexpr unsigned char CaseBit = 0x20;

/// The search texts of one byte domain, found in one pass. The domain is the text itself for
/// case-sensitive items and its upper-cased form for the others; with foldAscii, the search
/// texts are ASCII and the upper-cased form is never made: the text's bytes are compared after
/// ASCII upper-casing, which is what upper-casing does to them (AsciiCaseIsExact).
///
/// A 64 Ki-bit table of the first two bytes of every search text sorts out almost every position
/// with one lookup (a search text of one byte marks every pair that starts with it); with few
/// distinct starts, vector compares test many positions at a time instead (TPairFilter). Only
/// the positions that pass are compared in full.
///
/// The matches are those of searching each item on its own, each search starting right after
/// the item's previous match: positions are visited in text order, and a match of an item is
/// taken only where it starts at or after the end of the item's last one.
class TNeedleSet {
public:
  explicit TNeedleSet(bool foldAscii = false) : FoldAscii(foldAscii), Filter(foldAscii) {}

  void Add(std::string bytes, std::uint32_t item) {
    MaxLength = std::max(MaxLength, bytes.size());
    const auto second = static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0);
    Needles.push_back({std::move(bytes), item, second});
  }

  bool Empty() const { return Needles.empty(); }
  std::size_t LongestNeedle() const { return MaxLength; }

  /// Builds the lookup tables; call once after the last Add.
  void Prepare() {
    // Grouped by first byte; within a group the order does not matter, as every item has its
    // own end of last match.
    std::stable_sort(Needles.begin(), Needles.end(), [](const TNeedle& a, const TNeedle& b) {
      return static_cast<unsigned char>(a.Bytes[0]) < static_cast<unsigned char>(b.Bytes[0]);
    });
    FirstByteStart.fill(0);
    for (const TNeedle& needle : Needles)
      ++FirstByteStart[static_cast<unsigned char>(needle.Bytes[0]) + 1u];
    for (std::size_t i = 1; i < FirstByteStart.size(); ++i)
      FirstByteStart[i] += FirstByteStart[i - 1];
    PairBits.fill(0);
    for (const TNeedle& needle : Needles) {
      const auto first = static_cast<unsigned char>(needle.Bytes[0]);
      if (needle.Bytes.size() >= 2) {
        MarkPair(first, needle.Second);
        continue;
      }
      for (int second = 0; second < 256; ++second)
        MarkPair(first, static_cast<unsigned char>(second));
    }
    PrepareVectorFilter();
  }

  /// Appends, in position order, the matches that start at text offsets [from, to). data holds
  /// the domain's bytes of text offsets [base, limit); limit is the text's end or lies far
  /// enough past to that every match starting before to fits. nextFree holds, per item, the
  /// offset where its next match may start.
  void FindMatches(const char* data, std::size_t base, std::size_t from, std::size_t to,
                   std::size_t limit, std::vector<std::size_t>& nextFree, TMatches& out) {
    if (FoldAscii)
      FindMatchesIn<true>(data, base, from, to, limit, nextFree, out);
    else
      FindMatchesIn<false>(data, base, from, to, limit, nextFree, out);
  }

private:
  struct TNeedle {
    std::string Bytes;
    std::uint32_t Item;
    unsigned char Second; // Bytes[1], or 0 for a search text of one byte
  };

  template <bool Fold>
  void FindMatchesIn(const char* data, std::size_t base, std::size_t from, std::size_t to,
                     std::size_t limit, std::vector<std::size_t>& nextFree, TMatches& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data) + (from - base);
    // Positions whose two-byte key lies inside the data; the last byte of the text can only
    // start a one-byte search text and is looked at on its own.
    const std::size_t pairCount = std::min(to, limit - 1) - from;
    // In blocks, so that the scratch stays small when a piece is big (a text without line
    // feeds is one piece).
    for (std::size_t block = 0; block < pairCount; block += CandidateBlock) {
      const std::size_t count =
          CollectCandidates(bytes + block, std::min(CandidateBlock, pairCount - block));
      for (std::size_t i = 0; i < count; ++i)
        TryAt<Fold>(bytes + block + Candidates[i], from + block + Candidates[i], limit,
                    nextFree, out);
    }
    if (from + pairCount < to)
      TryAt<Fold>(bytes + pairCount, from + pairCount, limit, nextFree, out);
  }

  /// The filter value of a byte: the byte, or with foldAscii the byte with CaseBit set.
  unsigned char FilterByte(unsigned char byte) const {
    return FoldAscii ? static_cast<unsigned char>(byte | CaseBit) : byte;
  }

  void MarkPair(unsigned char first, unsigned char second) {
    const char pair[2] = {static_cast<char>(FilterByte(first)),
                          static_cast<char>(FilterByte(second))};
    std::uint16_t key;
    std::memcpy(&key, pair, sizeof key); // the same load as the search: byte order cancels out
    PairBits[key >> 6] |= std::uint64_t{1} << (key & 63);
  }

  /// Fills Candidates with the offsets in [0, count) whose two bytes start some search text:
  /// one table lookup per position and no branch, as almost every position fails. Reads the
  /// bytes [0, count], the second byte of the last position included.
  std::size_t CollectCandidates(const unsigned char* bytes, std::size_t count) {
    Candidates.resize(CandidateBlock);
    std::uint32_t* candidates = Candidates.data();
    std::size_t found = 0;
    std::size_t i = UseFilter ? Filter.Collect(bytes, count, candidates, found) : 0;
    const std::uint16_t keyFold = FoldAscii ? CaseBit * 0x0101u : 0;
    for (; i < count; ++i) {
      std::uint16_t key;
      std::memcpy(&key, bytes + i, sizeof key);
      key |= keyFold;
      candidates[found] = static_cast<std::uint32_t>(i);
      found += (PairBits[key >> 6] >> (key & 63)) & 1u;
    }
    return found;
  }

  void PrepareVectorFilter() {
    for (const TNeedle& needle : Needles) {
      const unsigned char first = FilterByte(static_cast<unsigned char>(needle.Bytes[0]));
      if (needle.Bytes.size() == 1)
        Filter.AddSingle(first);
      else
        Filter.AddPair(first, FilterByte(needle.Second));
    }
    UseFilter = Filter.Prepare(); // with many search texts, the table is faster
  }

  template <bool Fold>
  void TryAt(const unsigned char* at, std::size_t offset, std::size_t limit,
             std::vector<std::size_t>& nextFree, TMatches& out) const {
    const unsigned char head = Seen<Fold>(at[0]);
    const std::uint32_t first = FirstByteStart[head], last = FirstByteStart[head + 1u];
    for (std::uint32_t i = first; i < last; ++i) {
      const TNeedle& needle = Needles[i];
      const std::size_t length = needle.Bytes.size();
      // Cheapest and most often failing first: the second byte, kept with the needle.
      if (length > limit - offset || (length > 1 && Seen<Fold>(at[1]) != needle.Second))
        continue;
      const auto* wanted = reinterpret_cast<const unsigned char*>(needle.Bytes.data());
      if (!SameBytes<Fold>(at + 2, wanted + 2, length < 2 ? 0 : length - 2) ||
          offset < nextFree[needle.Item])
        continue;
      out.push_back({offset, offset + length, needle.Item});
      nextFree[needle.Item] = offset + length;
    }
  }

  bool FoldAscii;
  TPairFilter Filter;
  bool UseFilter = false;
  std::vector<TNeedle> Needles;
  std::size_t MaxLength = 0;
  std::array<std::uint32_t, 257> FirstByteStart{};
  /// 1 where a search text starts with the two bytes of the index (as one 16-bit load reads
  /// them, after FilterByte).
  std::array<std::uint64_t, 1024> PairBits{};
  static constexpr std::size_t CandidateBlock = 8 * 1024;
  /// Scratch of CollectCandidates, kept from block to block.
  std::vector<std::uint32_t> Candidates;
};

/// How a run reaches the sink: whole, or (for a sink that writes as it goes) its bytes so far
/// while it is still open, then the rest.
enum class TRunPart {
  Whole, ///< a complete segment
  First, ///< the first bytes of a segment that goes on; at least three, so never a bare CR LF
  More,  ///< further bytes of the segment begun with First, its last ones included
};

/// Turns matches, given in order of their starts, into runs of equal colours: a byte takes the
/// colours of the covering match of the item added last, or the default colours. Only the
/// starts and ends of matches can change the colours, so no byte is looked at.
class TRunCutter {
public:
  TRunCutter(TColorCode defaultCode, const std::vector<TColorCode>& itemCodes)
      : DefaultCode(defaultCode), ItemCodes(itemCodes), RunCode(defaultCode) {}

  /// Takes the matches that start before end (in order of their starts, after those of earlier
  /// calls) and emits every run that ends before end; the open run goes on.
  template <typename TEmit>
  void Advance(const TMatches& matches, std::size_t end, TEmit& emit) {
    std::size_t next = 0;
    for (;;) {
      std::size_t at = next < matches.size() ? matches[next].Start : end;
      for (const TMatch& active : Active)
        at = std::min(at, active.End);
      if (at >= end)
        return;
      Active.erase(std::remove_if(Active.begin(), Active.end(),
                                  [at](const TMatch& active) { return active.End <= at; }),
                   Active.end());
      for (; next < matches.size() && matches[next].Start == at; ++next)
        Active.push_back(matches[next]);
      const TColorCode code = CodeInForce();
      if (code != RunCode) {
        CloseRun(at, emit);
        RunStart = RunSent = at;
        RunCode = code;
      }
    }
  }

  /// Emits the bytes of the open run before end that are not emitted yet, once the run is long
  /// enough not to be a bare line end (which WriteText writes in the start-up colours).
  template <typename TEmit> void SendOpenRun(std::size_t end, TEmit& emit) {
    if (end - RunStart < 3 || end <= RunSent)
      return;
    emit(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode),
         RunSent == RunStart ? TRunPart::First : TRunPart::More);
    RunSent = end;
  }

  /// Emits the open run, which ends at end.
  template <typename TEmit> void Finish(std::size_t end, TEmit& emit) {
    Advance({}, end, emit);
    CloseRun(end, emit);
  }

private:
  TColorCode CodeInForce() const {
    const TMatch* top = nullptr;
    for (const TMatch& active : Active)
      if (top == nullptr || active.Item > top->Item)
        top = &active;
    return top == nullptr ? DefaultCode : ItemCodes[top->Item];
  }

  template <typename TEmit> void CloseRun(std::size_t end, TEmit& emit) {
    if (RunSent == RunStart && end > RunStart)
      emit(RunStart, end - RunStart, FgOf(RunCode), BgOf(RunCode), TRunPart::Whole);
    else if (RunSent != RunStart && end > RunSent)
      emit(RunSent, end - RunSent, FgOf(RunCode), BgOf(RunCode), TRunPart::More);
  }

  TColorCode DefaultCode;
  const std::vector<TColorCode>& ItemCodes;
  TMatches Active; // the matches covering the current position; at most one per item
  std::size_t RunStart = 0;
  std::size_t RunSent = 0; // RunStart: nothing of the open run emitted yet
  TColorCode RunCode;
};

/// Where the piece that starts at from ends: after the first line end at least PieceSize bytes
/// on. Pieces end after an LF, so that the upper-casing of a piece starts where the upper-casing
/// of the whole text would be at a character boundary too, whatever the character set. A line
/// longer than LongLinePiece is cut after a byte below 0x40 instead, which is never part of a
/// multi-byte character in UTF-8 or the double-byte code pages: the search keeps its scratch
/// memory and its 32-bit offsets within a piece bounded. Only a line of MaxPiece bytes without
/// any such byte is cut where it stands.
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

} // namespace

/// What a search needs besides the text: the search texts of both byte domains with their
/// tables, the colours of every item, and scratch memory. Built once for a set of items, so
/// that an engine fed text after text (streamed input) does not build it for every batch.
class TConColorParser::TSearchPlan {
public:
  TSearchPlan(const TConParTextArray& items, bool caseSensitive)
      : ItemCount(items.size()), CaseSensitive(caseSensitive), AsciiFolded(true) {
    ItemCodes.reserve(items.size());
    const bool asciiCaseIsExact = AsciiCaseIsExact();
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      const TConParTextRec& item = items[i];
      ItemCodes.push_back(CodeOf(item.FgColor, item.BgColor));
      if (IsCaseSensitive(item.CaseMode, caseSensitive))
        Exact.Add(item.Text, i);
      else if (asciiCaseIsExact && IsAscii(item.Text))
        AsciiFolded.Add(UpperCase(item.Text), i);
      else
        Folded.Add(UpperCase(item.Text), i); // upper-cased once, as it is searched in upper case
    }
    Exact.Prepare();
    AsciiFolded.Prepare();
    Folded.Prepare();
  }

  /// True when the plan was built under this case rule, a public field that may change at any
  /// time; a change of the items drops the plan (AddHighlightedText, Clear).
  bool Fits(bool caseSensitive) const { return caseSensitive == CaseSensitive; }

  /// Finds the segments of text and hands each to emit(offset, length, fg, bg, part), in text
  /// order: the same segments as painting every item's matches over the text in item order and
  /// cutting it into runs of equal colours. With sendOpenRuns, the segment still open at the end
  /// of each piece is handed over in parts as it grows (see TRunPart), so that a writer keeps
  /// writing through a long stretch of one colour; otherwise every segment comes whole.
  template <typename TEmit>
  void ScanSegments(std::string_view text, TColorCode defaultCode, bool sendOpenRuns,
                    TEmit emit) {
    TRunCutter cutter(defaultCode, ItemCodes);
    NextFree.assign(ItemCount, 0);
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t to = PieceEnd(text, from);
      Matches.clear();
      if (!Exact.Empty())
        Exact.FindMatches(text.data(), 0, from, to, text.size(), NextFree, Matches);
      if (!AsciiFolded.Empty())
        MergeMatches(Matches.size(), [&] {
          AsciiFolded.FindMatches(text.data(), 0, from, to, text.size(), NextFree, Matches);
        });
      if (!Folded.Empty()) {
        // The upper-cased copy reaches far enough past the piece for every match that starts
        // in it, and past the bytes that a cut character may have left wrong.
        const std::size_t limit =
            std::min(text.size(), to + Folded.LongestNeedle() + UpperCaseCutSlack);
        Upper.assign(text.data() + from, limit - from);
        UpperCaseInPlace(Upper.data(), Upper.size());
        MergeMatches(Matches.size(), [&] {
          Folded.FindMatches(Upper.data(), from, from, to, limit, NextFree, Matches);
        });
      }
      cutter.Advance(Matches, to, emit);
      if (sendOpenRuns)
        cutter.SendOpenRun(to, emit);
      from = to;
    }
    cutter.Finish(text.size(), emit);
  }

private:
  static bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  }

  /// Runs find, which appends matches in order of their starts to those of the sets searched
  /// before (in order too, the first count of Matches), and puts them all in order.
  template <typename TFind> void MergeMatches(std::size_t count, TFind find) {
    find();
    if (count == 0 || count == Matches.size())
      return;
    const auto byStart = [](const TMatch& a, const TMatch& b) { return a.Start < b.Start; };
    std::inplace_merge(Matches.begin(), Matches.begin() + static_cast<std::ptrdiff_t>(count),
                       Matches.end(), byStart);
  }

  std::size_t ItemCount;
  bool CaseSensitive;
  std::vector<TColorCode> ItemCodes;
  /// Case-sensitive items; case-insensitive ones with ASCII texts, searched without an
  /// upper-cased copy; the other case-insensitive ones.
  TNeedleSet Exact, AsciiFolded, Folded;
  // Scratch, kept from text to text.
  std::vector<std::size_t> NextFree;
  TMatches Matches;
  std::string Upper;
};

namespace {

/// Sets the colours of a segment, starting from the start-up colours, and writes text, its first
/// bytes or all of them.
void WriteSegmentStart(std::string_view text, TColor fgColor, TColor bgColor) {
  ResetColors();
  if (fgColor != NoColor)
    SetFgColor(fgColor);
  if (bgColor != NoColor)
    SetBgColor(bgColor);
  Console::Write(text);
}

/// Writes one segment in its colours, starting from the start-up colours.
void WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) {
  if (text == Strings::LineBreak) {
    // A bare line end goes out in the start-up colours, so that a background colour does not
    // run on to the edge of the console.
    ResetColors();
    Console::WriteLineEnd();
    return;
  }
  WriteSegmentStart(text, fgColor, bgColor);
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
  Plan_.reset();
  Segments_.clear();
  Ranges_.clear();
}

void TConColorParser::SetText(std::string text) {
  // The segments found so far keep the text they were found in.
  MaterialiseSegments();
  Text_ = std::move(text);
}

std::string TConColorParser::TakeText() {
  MaterialiseSegments();
  return std::exchange(Text_, std::string());
}

void TConColorParser::AddHighlightedText(std::string_view text, TColor fgColor, TColor bgColor,
                                         std::uint32_t caseMode) {
  if (text.empty())
    return;
  HighlightedTexts_.push_back({std::string(text), fgColor, bgColor, caseMode});
  Plan_.reset();
}

void TConColorParser::AddHighlightedText(std::string_view text, std::string_view colorSpec,
                                         std::uint32_t caseMode) {
  TColor fgColor = NoColor;
  TColor bgColor = NoColor;
  ParseColorSpec(colorSpec, fgColor, bgColor);
  AddHighlightedText(text, fgColor, bgColor, caseMode);
}

void TConColorParser::Parse() {
  Plan().ScanSegments(Text_, CodeOf(DefaultFgColor, DefaultBgColor), false,
                      [this](std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
                      TRunPart) { Ranges_.push_back({offset, length, fgColor, bgColor}); });
}

TConColorParser::TSearchPlan& TConColorParser::Plan() const {
  if (Plan_ == nullptr || !Plan_->Fits(CaseSensitive))
    Plan_ = std::make_unique<TSearchPlan>(HighlightedTexts_, CaseSensitive);
  return *Plan_;
}

const TConParTextArray& TConColorParser::Segments() const {
  MaterialiseSegments();
  return Segments_;
}

void TConColorParser::MaterialiseSegments() const {
  if (Ranges_.empty())
    return;
  Segments_.reserve(Segments_.size() + Ranges_.size());
  for (const TSegmentRange& range : Ranges_)
    Segments_.push_back(
        {Text_.substr(range.Offset, range.Length), range.FgColor, range.BgColor, 0});
  Ranges_.clear();
  Ranges_.shrink_to_fit();
}

void TConColorParser::WriteText() const {
  // No flush per segment: the console layer keeps colour changes in order with the text (the
  // Windows console flushes the stream before it changes attributes, a terminal gets them
  // in-band), so one flush at the end, after the final reset, is enough.
  for (const TConParTextRec& segment : Segments_)
    WriteSegment(segment.Text, segment.FgColor, segment.BgColor);
  const std::string_view text = Text_;
  for (const TSegmentRange& range : Ranges_)
    WriteSegment(text.substr(range.Offset, range.Length), range.FgColor, range.BgColor);
  ResetColors();
  Console::Flush();
}

void TConColorParser::ParseAndWriteText() const {
  const std::string_view text = Text_;
  // A segment in parts is written as WriteSegment writes it whole: the colours once, then its
  // bytes; the colour sequences depend only on the colours of the bytes, not on the pieces.
  Plan().ScanSegments(text, CodeOf(DefaultFgColor, DefaultBgColor), true,
                      [text](std::size_t offset, std::size_t length, TColor fgColor,
                             TColor bgColor, TRunPart part) {
                        const std::string_view bytes = text.substr(offset, length);
                        if (part == TRunPart::Whole)
                          WriteSegment(bytes, fgColor, bgColor);
                        else if (part == TRunPart::First)
                          WriteSegmentStart(bytes, fgColor, bgColor);
                        else
                          Console::Write(bytes);
                      });
  ResetColors();
  Console::Flush();
}

} // namespace Orx::Console::ColorParser
