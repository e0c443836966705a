// What a scan of a streamed text keeps back after each piece, exactly: the end of the text that
// begins an item and no more, so a piece that ends in a complete item keeps nothing back; and
// how the text's control sequences cut the search: no item is matched across one, and the
// search starts afresh after it, so that the end of the text before a sequence is not kept back.

#include "engine/stream_scan.h"
#include "support/upper_case.h"
#include "tests/fakes/engine_model.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Orx::Console::ColorParser {
namespace {

using Testing::ModelSegments;
using Testing::TModelItem;
using Testing::TModelSegment;

constexpr TColor White = 15, Magenta = 5, Yellow = 14;

bool UpperCasesUtf8() {
  return UpperCase("\xC3\xBC") == "\xC3\x9C";
}

/// Puts the segments together again, a run in parts as one.
class TSegmentRecorder final : public TSegmentSink {
public:
  void Segment(std::string_view bytes, TColor fgColor, TColor bgColor, TRunPart part) override {
    if (part == TRunPart::More)
      Segments.back().Text += bytes;
    else
      Segments.push_back({std::string(bytes), fgColor, bgColor});
  }
  std::vector<TModelSegment> Segments;
};

TConParTextArray EngineItems(const std::vector<TModelItem>& items) {
  TConParTextArray engineItems;
  for (const TModelItem& item : items)
    engineItems.push_back({item.Text, item.Fg, item.Bg, item.CaseMode});
  return engineItems;
}

TModelItem Sensitive(const char* text) {
  return {text, White, Magenta, CaseModeSensitive};
}
TModelItem Insensitive(const char* text) {
  return {text, White, Magenta, CaseModeInsensitive};
}

struct TPiece {
  std::string Bytes;
  /// What the scan keeps back once it has taken the piece.
  std::size_t HeldBack;
};

struct THeldBackCase {
  const char* Name;
  std::vector<TModelItem> Items;
  std::vector<TPiece> Pieces;
};

/// Feeds the pieces one by one, with and without the text's control sequences followed (the
/// pieces hold none), and checks what is kept back after each, then that the text's segments
/// are the model's.
void CheckHeldBack(const THeldBackCase& c) {
  SCOPED_TRACE(c.Name);
  const TSearchPlan plan(EngineItems(c.Items), false);
  for (const bool followSequences : {false, true}) {
    SCOPED_TRACE(followSequences ? "following control sequences" : "every byte text");
    Terminal::TControlSequenceScanner sequences;
    TStreamScan scan(plan, CodeOf(NoColor, NoColor), true, followSequences ? &sequences : nullptr);
    TSegmentRecorder recorder;
    std::string text;
    for (const TPiece& piece : c.Pieces) {
      scan.Feed(piece.Bytes, recorder);
      text += piece.Bytes;
      EXPECT_EQ(scan.HeldBack(), piece.HeldBack) << "after " << ::testing::PrintToString(text);
    }
    scan.Finish(recorder);
    EXPECT_EQ(scan.HeldBack(), 0u);
    EXPECT_EQ(recorder.Segments, ModelSegments(text, c.Items, false, NoColor, NoColor));
  }
}

TEST(StreamScanHeldBack, KeepsBackExactlyTheEndThatBeginsAnItem) {
  const THeldBackCase cases[] = {
      {"a piece that ends in a complete item", {Sensitive("Error")}, {{"an Error", 0}}},
      {"a piece that ends in a complete item, ignoring case",
       {Insensitive("error")},
       {{"an ERROR", 0}}},
      {"a piece that ends in a prefix of an item",
       {Sensitive("Error")},
       {{"an Err", 3}, {"o", 4}, {"r and E", 1}, {"rr", 3}, {"or", 0}}},
      {"a piece that ends in a prefix in another case, ignoring case",
       {Insensitive("Error")},
       {{"an eRR", 3}, {"OR", 0}}},
      {"a piece that ends in a prefix in another case, not ignoring it",
       {Sensitive("Error")},
       {{"an ERR", 0}}},
      {"nothing of an item at the end", {Sensitive("Error")}, {{"an Error was here", 0}}},
      {"a complete item that a longer one may go on from",
       {Sensitive("Error"), Sensitive("Errors")},
       {{"an Error", 5}, {"s", 0}}},
      {"a complete item whose end begins another",
       {Sensitive("abcd"), Sensitive("def")},
       {{"xabcd", 1}, {"e", 2}, {"f", 0}}},
      {"a line end after a prefix", {Sensitive("Error")}, {{"an Err\r\n", 0}}},
      {"an item that holds a line end",
       {Sensitive("timeout\r\nretry")},
       {{"a timeout\r\n", 9}, {"retry", 0}, {" again\r\n", 0}}},
      // A run in colours shorter than three bytes may yet be a bare line end, which goes out in
      // the start-up colours: it waits until it ends or grows.
      {"a complete item of two bytes, in colours",
       {Sensitive("ok")},
       {{"it is ok", 2}, {"\r\n", 0}}},
      {"a complete item whose last byte alone is in its colours",
       {Sensitive("abcd"), {"bc", Yellow, NoColor, CaseModeSensitive}},
       {{"xabcd", 1}, {"e", 0}}},
  };
  for (const THeldBackCase& c : cases)
    CheckHeldBack(c);
}

TEST(StreamScanHeldBack, ACharacterCutAtTheEndWaitsOnlyForTheUpperCasedSearch) {
  if (!UpperCasesUtf8())
    GTEST_SKIP() << "the platform upper-cases its ANSI code page, not UTF-8";
  CheckHeldBack({"a case-insensitive item beyond ASCII: the copy needs the whole character",
                 {Insensitive("gr\xC3\xBCn")},
                 {{"a \xC3", 1}, {"\xBC gr\xC3", 3}, {"\x9C", 4}, {"n", 0}}});
  if (UpperCaseFoldsAsciiAlone())
    CheckHeldBack({"case-insensitive ASCII items only: no copy, the lead byte goes",
                   {Insensitive("warn")},
                   {{"a \xC3", 0}, {"\xBC", 0}}});
}

/// The items of one test of sequences, each with an item that the text's "ERROR" matches: one
/// search alone, or both together, each of them the one cut by a sequence.
struct TSearchKind {
  const char* Name;
  std::vector<TModelItem> Items;
};

const TSearchKind SearchKinds[] = {
    {"the case-sensitive search alone", {Sensitive("ERROR")}},
    {"the case-insensitive search alone", {Insensitive("error")}},
    {"the case-insensitive search in an upper-cased copy",
     {Insensitive("error"), Insensitive("gr\xC3\xBC\xC3\x9F")}},
    {"both searches, the case-sensitive one cut", {Sensitive("ERROR"), Insensitive("warn")}},
    {"both searches, the case-insensitive one cut", {Insensitive("error"), Sensitive("WARN")}},
};

/// A segment of the text: highlighted, in the colours of every item, or in none.
TModelSegment Plain(std::string text) {
  return {std::move(text), NoColor, NoColor};
}
TModelSegment Lit(std::string text) {
  return {std::move(text), White, Magenta};
}

std::vector<TModelSegment> ScannedInTwoPieces(const TSearchPlan& plan, const std::string& text,
                                              std::size_t cut) {
  Terminal::TControlSequenceScanner sequences;
  TStreamScan scan(plan, CodeOf(NoColor, NoColor), true, &sequences);
  TSegmentRecorder recorder;
  scan.Feed(std::string_view(text).substr(0, cut), recorder);
  scan.Feed(std::string_view(text).substr(cut), recorder);
  scan.Finish(recorder);
  return recorder.Segments;
}

TEST(StreamScanSequences, NoItemIsMatchedAcrossASequenceAndTheSearchStartsAfreshAfterIt) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<TModelSegment> Segments;
  };
  const Case cases[] = {
      {"an item cut by a sequence", "an ERR\x1b[0mOR", {Plain("an ERR\x1b[0mOR")}},
      {"an item cut by a sequence, then found after it",
       "ERR\x1b[1mOR ERROR!",
       {Plain("ERR\x1b[1mOR "), Lit("ERROR"), Plain("!")}},
      {"an item cut by a string", "ER\x1b]8;;u\x1b\\ROR", {Plain("ER\x1b]8;;u\x1b\\ROR")}},
      {"an item inside a string", "\x1b]8;;ERROR\x07", {Plain("\x1b]8;;ERROR\x07")}},
      {"an item between two sequences",
       "\x1b[31mERROR\x1b[0m",
       {Plain("\x1b[31m"), Lit("ERROR"), Plain("\x1b[0m")}},
  };
  for (const TSearchKind& kind : SearchKinds) {
    SCOPED_TRACE(kind.Name);
    const TSearchPlan plan(EngineItems(kind.Items), false);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      for (std::size_t cut = 0; cut <= c.Text.size(); ++cut)
        EXPECT_EQ(ScannedInTwoPieces(plan, c.Text, cut), c.Segments) << "cut at " << cut;
    }
  }
}

TEST(StreamScanSequences, TheEndBeforeASequenceIsNotKeptBack) {
  const std::string text = "an ERR\x1b[0mOR";
  struct Cut {
    std::size_t At;
    std::size_t HeldBack;
  };
  const Cut cuts[] = {
      {6, 3},  // "an ERR": a prefix of the item
      {7, 0},  // its ESC: the item cannot go on over the sequence
      {8, 0},  // inside the sequence
      {10, 0}, // after it
  };
  for (const TSearchKind& kind : SearchKinds) {
    SCOPED_TRACE(kind.Name);
    const TSearchPlan plan(EngineItems(kind.Items), false);
    for (const Cut& cut : cuts) {
      Terminal::TControlSequenceScanner sequences;
      TStreamScan scan(plan, CodeOf(NoColor, NoColor), true, &sequences);
      TSegmentRecorder recorder;
      scan.Feed(std::string_view(text).substr(0, cut.At), recorder);
      EXPECT_EQ(scan.HeldBack(), cut.HeldBack)
          << "after " << ::testing::PrintToString(text.substr(0, cut.At));
    }
  }
}

} // namespace
} // namespace Orx::Console::ColorParser
