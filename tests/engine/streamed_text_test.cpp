// A text handed to the engine in pieces: whatever the cuts, the bytes written are those of the
// same text in one piece, on the Windows-like console and on a terminal; and the engine keeps
// back no more than a match still to be found may cover.

#include "engine/color_parser.h"
#include "engine/stream_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "support/out_stream.h"
#include "support/upper_case.h"
#include "tests/fakes/console_fixture.h"

namespace Orx::Console::ColorParser {
namespace {

// Asks UpperCase itself whether it maps a two-byte letter, so that the case depending on it runs
// only where it can hold.
bool UpperCasesUtf8() { return UpperCase("\xC3\xBC") == "\xC3\x9C"; }

struct TItem {
  std::string Text;
  TColor Fg;
  TColor Bg;
  std::uint32_t CaseMode;
};


// Items go in by their order in the list, which matters where matches overlap: the later rule
// wins. Control sequences are followed only on a terminal.
void SetUp(TConColorParser& engine, const std::vector<TItem>& items, bool terminal) {
  engine.FollowControlSequences = terminal;
  for (const TItem& item : items)
    engine.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
}

std::string InOnePiece(const std::vector<TItem>& items, const std::string& text, bool terminal) {
  Testing::TConsoleCapture capture(terminal);
  TConColorParser engine;
  SetUp(engine, items, terminal);
  engine.SetText(text);
  engine.ParseAndWriteText();
  return capture.Output();
}

std::string InPieces(const std::vector<TItem>& items, const std::string& text,
                     const std::vector<std::size_t>& cuts, bool terminal) {
  Testing::TConsoleCapture capture(terminal);
  TConColorParser engine;
  SetUp(engine, items, terminal);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    engine.WriteStreamed(std::string_view(text).substr(from, cut - from));
    from = cut;
  }
  engine.WriteStreamed(std::string_view(text).substr(from));
  engine.EndStream();
  return capture.Output();
}

// Both ends are included: EveryCut(2, 9) gives the eight cuts 2 to 9.
std::vector<std::size_t> EveryCut(std::size_t from, std::size_t to) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = from; at <= to; ++at)
    cuts.push_back(at);
  return cuts;
}

constexpr TColor White = 15, Magenta = 5, Yellow = 14, Red = 12, Blue = 9;

TEST(StreamedText, EveryKindOfCutGivesTheBytesOfTheTextInOnePiece) {
  struct Case {
    const char* Name;
    std::vector<TItem> Items;
    std::string Text;
    /// Each cut alone, then all of them at once.
    std::vector<std::size_t> Cuts;
    bool Utf8 = false;
  };
  // In the case of blocks, 4093 of these bytes precede "ERROR", so the match with its two x on
  // either side covers offsets 4091 to 4099. The cut at 4090 falls just before it, those at 4095
  // to 4097 inside it, and the one at 5000 well after.
  const std::string far(5000, 'x');
  const Case cases[] = {
      {"a match cut anywhere",
       {{"ERROR", White, Magenta, CaseModeSensitive}},
       "an ERROR here\r\n",
       EveryCut(2, 9)},
      {"a line end inside a rule, cut before, inside and after it",
       {{"ERROR\r\nat", White, Magenta, CaseModeInsensitive}},
       "x error\r\nat y\r\nERROR\r\nno\r\n",
       EveryCut(6, 12)},
      {"a match right at a cut, and one right after it",
       {{"ab", Yellow, NoColor, CaseModeSensitive}},
       "abab",
       {2}},
      {"overlapping rules of different lengths, the later one winning",
       {{"abcdef", White, Magenta, CaseModeSensitive},
        {"cd", Red, NoColor, CaseModeSensitive},
        {"bcdefg", Yellow, Blue, CaseModeInsensitive}},
       "zabcdefgz abcdef",
       EveryCut(1, 9)},
      {"far from any cut the text searched in blocks, a match over a block's end",
       {{"xxERRORxx", White, Magenta, CaseModeInsensitive}},
       far.substr(0, 4093) + "ERROR" + far.substr(0, 1000),
       {4090, 4095, 4096, 4097, 5000}},
      {"a UTF-8 character cut between pieces, ignoring case",
       {{"\xC3\xBC", White, Magenta, CaseModeInsensitive},
        {"x\xC3\x9Cx", Yellow, NoColor, CaseModeInsensitive}},
       "a\xC3\xBC x\xC3\xBCx \xC3\x9C",
       EveryCut(1, 10),
       true},
      {"a bare line end between two highlights",
       {{"Error", White, Magenta, CaseModeSensitive}, {"\r\n", Yellow, Blue, CaseModeSensitive}},
       "Error\r\nError\r\n",
       EveryCut(4, 9)},
      {"a control sequence cut between pieces",
       {{"Error", White, Magenta, CaseModeSensitive}, {"31", Red, NoColor, CaseModeSensitive}},
       "x \x1b[31mError\x1b[0m 31 \x1b]8;;http://Error\x1b\\Error",
       EveryCut(2, 40)},
  };
  for (const Case& c : cases) {
    if (c.Utf8 && !UpperCasesUtf8())
      continue;
    for (const bool terminal : {false, true}) {
      const std::string whole = InOnePiece(c.Items, c.Text, terminal);
      std::vector<std::vector<std::size_t>> cutSets;
      for (const std::size_t cut : c.Cuts)
        cutSets.push_back({cut});
      // All cuts together make neighbouring ones into pieces of a single byte, so a match has to
      // survive several calls in a row.
      cutSets.push_back(c.Cuts);
      for (const auto& cuts : cutSets) {
        EXPECT_EQ(InPieces(c.Items, c.Text, cuts, terminal), whole)
            << c.Name << (terminal ? ", on a terminal" : ", on the console") << ", cut at "
            << ::testing::PrintToString(cuts);
      }
    }
  }
}

/// Random texts of tokens that matter at a cut: line ends, a character of two bytes in both
/// cases, a lone lead byte, control sequences and their pieces.
std::string RandomText(std::mt19937& random, std::size_t tokens) {
  // Some parts join into another when drawn in a row: "\x1b[" and "1m" make a whole colour
  // sequence, "\r" and "\n" a line end. The lone "\xC3" leaves a character that is never
  // completed.
  static const char* const parts[] = {"a",    "b",    "A",       "B",        " ",   "\r\n",
                                      "\n",   "\r",   "\xC3\xBC", "\xC3\x9C", "\xC3", "ab",
                                      "\x1b[31m", "\x1b[0m", "\x1b[", "1m", "\x1b]8;;u\x1b\\"};
  std::string text;
  while (tokens-- > 0)
    text += parts[random() % std::size(parts)];
  return text;
}

// Each search text is taken from the text itself, so it has an occurrence there. The text must not
// be empty, as its size is a divisor.
std::vector<TItem> RandomItems(std::mt19937& random, const std::string& text) {
  std::vector<TItem> items(1 + random() % 4);
  for (TItem& item : items) {
    const std::size_t from = random() % text.size();
    // One to six bytes, fewer where the text ends first; the piece may begin or end inside a
    // character or a control sequence.
    item.Text = text.substr(from, 1 + random() % 6);
    item.Fg = static_cast<TColor>(random() % 16);
    item.Bg = random() % 3 == 0 ? NoColor : static_cast<TColor>(random() % 16);
    item.CaseMode = 1 + random() % 2;
  }
  return items;
}

// Steps of 1 to 12 bytes give ascending cuts strictly inside the text, so no piece is empty. For
// size 20, steps 7, 12 and 5 reach 7, 19 and 24, and the result is {7, 19}.
std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < size;) {
    at += 1 + random() % 12;
    if (at < size)
      cuts.push_back(at);
  }
  return cuts;
}

TEST(StreamedText, RandomTextsInRandomPiecesGiveTheBytesOfTheTextInOnePiece) {
  // The fixed seed makes a failing round repeatable; odd rounds go to a terminal, even ones to the
  // console.
  std::mt19937 random(5551);
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomText(random, 1 + random() % 60);
    const std::vector<TItem> items = RandomItems(random, text);
    const std::vector<std::size_t> cuts = RandomCuts(random, text.size());
    const bool terminal = round % 2 == 1;
    ASSERT_EQ(InPieces(items, text, cuts, terminal), InOnePiece(items, text, terminal))
        << "round " << round << ", items " << items.size() << " first " << ::testing::PrintToString(items[0].Text) << (items.size() > 1 ? " second " + ::testing::PrintToString(items[1].Text) : std::string()) << ", text " << ::testing::PrintToString(text) << ", cut at "
        << ::testing::PrintToString(cuts);
  }
}

/// Counts what a scan hands on.
class TCountingSink final : public TSegmentSink {
public:
  // Colours and run parts are ignored: only the number of bytes matters to these tests.
  void Segment(std::string_view bytes, TColor, TColor, TRunPart) override {
    Handed += bytes.size();
  }
  std::size_t Handed = 0;
};

TEST(StreamedText, KeepsBackNoMoreThanAMatchStillToComeMayCover) {
  std::mt19937 random(8);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = RandomText(random, 1 + random() % 80);
    TConParTextArray items;
    for (const TItem& item : RandomItems(random, text))
      items.push_back({item.Text, item.Fg, item.Bg, item.CaseMode});
    const TSearchPlan plan(items, false);
    Terminal::TControlSequenceScanner sequences;
    TStreamScan scan(plan, CodeOf(NoColor, NoColor), true, round % 2 == 0 ? &sequences : nullptr);
    TCountingSink sink;
    std::size_t fed = 0, from = 0;
    for (const std::size_t cut : RandomCuts(random, text.size())) {
      scan.Feed(std::string_view(text).substr(from, cut - from), sink);
      fed += cut - from;
      from = cut;
      // The longest search text less a byte, and a character of at most four bytes cut off.
      ASSERT_LE(scan.HeldBack(), plan.Longest() - 1 + 3) << "round " << round << " at " << cut;
      ASSERT_EQ(sink.Handed + scan.HeldBack(), fed) << "round " << round << " at " << cut;
    }
    scan.Feed(std::string_view(text).substr(from), sink);
    scan.Finish(sink);
    EXPECT_EQ(scan.HeldBack(), 0u);
    EXPECT_EQ(sink.Handed, text.size());
  }
}

TEST(StreamedText, AfterALineEndNothingIsKeptBackWhenNoRuleHoldsOne) {
  TConParTextArray items = {{"Error", White, Magenta, CaseModeInsensitive},
                            {"warn", Yellow, NoColor, CaseModeSensitive}};
  const TSearchPlan plan(items, false);
  TStreamScan scan(plan, CodeOf(NoColor, NoColor), true, nullptr);
  TCountingSink sink;
  // In the first line "Erro" could begin "Error" until the "\r" rules it out, so all of it can go
  // at the line end. The last piece has no line end and is checked after the loop.
  for (const std::string line : {"an Erro\r\n", "warn\r\n", "x warnings of Error\r\n", "Err"}) {
    scan.Feed(line, sink);
    if (line.back() == '\n') {
      EXPECT_EQ(scan.HeldBack(), 0u) << line;
    }
  }
  EXPECT_EQ(scan.HeldBack(), 3u) << "\"Err\" may yet begin \"Error\"";
  const TConParTextArray acrossLines = {{"timeout\r\nretry", White, Magenta, CaseModeSensitive}};
  const TSearchPlan linePlan(acrossLines, false);
  TStreamScan lineScan(linePlan, CodeOf(NoColor, NoColor), true, nullptr);
  // This rule contains a line end, yet that alone is no reason to wait: no tail of "a line\r\n" is
  // a beginning of the rule.
  lineScan.Feed("a line\r\n", sink);
  EXPECT_EQ(lineScan.HeldBack(), 0u) << "nothing in it begins the rule";
  lineScan.Feed("a timeout\r\n", sink);
  // The seven letters and the two bytes of the line end match the first 9 of the rule's 14 bytes;
  // only the "a " before them can be handed on.
  EXPECT_EQ(lineScan.HeldBack(), 9u) << "\"timeout\\r\\n\" may go on into the rule";
}

} // namespace
} // namespace Orx::Console::ColorParser
