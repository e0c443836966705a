// The engine on texts long enough to be searched in several pieces, against the reference model
// (upper-case the whole text, search each item on its own, paint a colour per byte, cut); and the
// segments that Parse keeps.

#include "engine/color_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/upper_case.h"
#include "tests/fakes/console_fixture.h"
#include "tests/fakes/engine_model.h"

namespace {

// The UTF-8 cases need the locale-free UTF-8 mapping; Windows upper-cases its ANSI code page.
bool UpperCasesUtf8() { return Orx::UpperCase("\xC3\xBC") == "\xC3\x9C"; }

using Orx::Console::NoColor;
using Orx::Console::TColor;
using Orx::Console::ColorParser::TConColorParser;
using Orx::Console::ColorParser::TConParTextRec;

using Orx::Testing::ModelSegments;
using TSeg = Orx::Testing::TModelSegment;
using TItem = Orx::Testing::TModelItem;

std::vector<TSeg> SegmentsOf(const TConColorParser& parser) {
  std::vector<TSeg> result;
  for (const TConParTextRec& rec : parser.Segments())
    result.push_back({rec.Text, rec.FgColor, rec.BgColor});
  return result;
}

/// Random texts of tens of kilobytes, so that they are searched in several pieces, made of
/// tokens that upper-case in interesting ways: ASCII letters, line ends, "ü" and "Ü" (which
/// differ in their second byte), "ß" (no upper-case form of its length), a lone lead byte, and
/// signs that differ from other signs only in the bit that tells a letter's cases apart.
class TTextMaker {
public:
  explicit TTextMaker(std::uint32_t seed) : Random(seed) {}

  std::string Text(std::size_t tokens, bool withLineFeeds) {
    static const std::vector<std::string> all = {"a",        "b",        "A",        "B",
                                                 " ",        "\n",       "\r",       "\xC3\xBC",
                                                 "\xC3\x9C", "\xC3\x9F", "\xC3",     "@",
                                                 "`",        "[",        "{"};
    std::string text;
    while (tokens-- > 0) {
      const std::string& token = all[Pick(all.size())];
      text += token == "\n" && !withLineFeeds ? "a" : token;
    }
    return text;
  }

  /// A few items, or with many a great many distinct starts, which the search tests otherwise.
  std::vector<TItem> Items(const std::string& text, bool many = false) {
    static const TColor colors[] = {0, 7, 12, 14, NoColor};
    std::vector<TItem> items(many ? 40 + Pick(20) : 1 + Pick(6));
    for (TItem& item : items) {
      // Short items match often; a copy of a long stretch of the text reaches across the end
      // of a piece, and in upper case past the end of the piece's upper-cased copy.
      if (Pick(4) == 0) {
        const std::size_t length = 50 + Pick(3000);
        item.Text = text.substr(Pick(text.size()), length);
      } else {
        item.Text = Text(1 + Pick(4), true);
      }
      item.Fg = colors[Pick(5)];
      item.Bg = colors[Pick(5)];
      item.CaseMode = static_cast<std::uint32_t>(Pick(4));
    }
    return items;
  }

  std::size_t Pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(Random);
  }

private:
  std::mt19937 Random;
};

TConColorParser& Prepared(TConColorParser& parser, const std::string& text,
                          const std::vector<TItem>& items) {
  parser.SetText(text);
  for (const TItem& item : items)
    parser.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
  return parser;
}

void CompareRandomTextsWithTheWholeTextAlgorithm(std::uint32_t seed) {
  TTextMaker maker(seed);
  for (int round = 0; round < 24; ++round) {
    // Every fourth text has no line feed at all, so it cannot be cut into pieces.
    const std::string text = maker.Text(20000 + maker.Pick(20000), round % 4 != 0);
    const std::vector<TItem> items = maker.Items(text, round % 3 == 2);
    const bool caseSensitive = maker.Pick(2) == 1;
    const TColor defaultFg = maker.Pick(2) == 0 ? NoColor : 7;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) +
                 " bytes, " + std::to_string(items.size()) + " items");
    TConColorParser parser;
    parser.CaseSensitive = caseSensitive;
    parser.DefaultFgColor = defaultFg;
    Prepared(parser, text, items).Parse();
    ASSERT_EQ(SegmentsOf(parser), ModelSegments(text, items, caseSensitive, defaultFg, NoColor));
  }
}

TEST(ColorParserLongText, GivesTheSegmentsOfTheWholeTextAlgorithm) {
  CompareRandomTextsWithTheWholeTextAlgorithm(4711);
}

TEST(ColorParserLongText, ThousandsOfItemsGiveTheSegmentsOfTheWholeTextAlgorithm) {
  // Short items of the text's own tokens overlap everywhere, and which item wins a byte
  // changes all the time; both case rules, so that both searches run at once.
  TTextMaker maker(99);
  const std::string text = maker.Text(12000, true);
  std::vector<TItem> items;
  while (items.size() < 2500) {
    std::vector<TItem> more = maker.Items(text, true);
    items.insert(items.end(), more.begin(), more.end());
  }
  for (const bool caseSensitive : {false, true}) {
    SCOPED_TRACE(caseSensitive ? "case-sensitive" : "case-insensitive");
    TConColorParser parser;
    parser.CaseSensitive = caseSensitive;
    Prepared(parser, text, items).Parse();
    ASSERT_EQ(SegmentsOf(parser), ModelSegments(text, items, caseSensitive, NoColor, NoColor));
  }
}

TEST(ColorParserLongText, MatchesReachAcrossLineEndsWhereTheTextIsCut) {
  // Lines of about 4 KiB; every line end is a place where the search may cut the text. The
  // item "end\nstart" always spans one, and "d\nS" overlaps it with the later item's colours.
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += std::string(4000 + 37 * line, 'x') + "end\nSTART";
  const std::vector<TItem> items = {{"end\nstart", 14, 1, 2}, {"d\nS", 12, NoColor, 1}};
  TConColorParser parser;
  Prepared(parser, text, items).Parse();
  const std::vector<TSeg> segments = SegmentsOf(parser);
  ASSERT_EQ(segments, ModelSegments(text, items, false, NoColor, NoColor));
  EXPECT_EQ(segments[1], (TSeg{"en", 14, 1}));
  EXPECT_EQ(segments[2], (TSeg{"d\nS", 12, NoColor}));
  EXPECT_EQ(segments[3], (TSeg{"TART", 14, 1}));
}

std::string Repeated(const std::string& line, std::size_t count) {
  std::string text;
  while (count-- > 0)
    text += line;
  return text;
}

TEST(ColorParserLongText, CuttingTheTextChangesNoMatch) {
  // Each case repeats a line thousands of times, so that wherever the search cuts the text
  // (after some line feed) the case's situation is right there.
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<TItem> Items;
    bool NeedsUtf8Mapping = false;
  };
  const std::string cherokeeA = "\xEA\xAD\xB0"; // U+AB70, upper case U+13A0 "\xE1\x8E\xA0"
  const std::vector<TCase> cases = {
      // Matches of one item never overlap, also when one of them reaches into the next piece:
      // "\n\n" in "\n\n\n" matches once.
      {"self-overlapping item", Repeated(std::string(90, 'x') + "\n\n\n", 2000),
       {{"\n\n", 14, NoColor, 1}}},
      // Upper-casing a piece may leave the last character unmapped when it is cut off; the
      // upper-case form of this one has another first byte. The item ends in that first byte,
      // and its match begins at the last byte of a piece.
      {"character cut by the end of the upper-cased copy",
       Repeated(std::string(90, 'x') + cherokeeA + "yy\n", 2000),
       {{"\n" + std::string(90, 'x') + "\xE1", 14, NoColor, 2}},
       true},
      {"item longer than a line",
       Repeated("Error in line\nERROR\n", 5000),
       {{"ERROR\nERROR", 12, NoColor, 2}, {"in", 10, NoColor, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsUtf8Mapping && !UpperCasesUtf8())
      continue;
    TConColorParser parser;
    Prepared(parser, c.Text, c.Items).Parse();
    const std::vector<TSeg> expected = ModelSegments(c.Text, c.Items, false, NoColor, NoColor);
    ASSERT_GT(expected.size(), 1000u) << "the case must have matches all over the text";
    EXPECT_EQ(SegmentsOf(parser), expected);
  }
}

TEST(ColorParserLongText, ALongLineWithoutLineFeedsIsSearchedInPiecesWithoutChange) {
  // Lines over a megabyte are cut after a byte below 0x40 rather than after an LF; matches that
  // cross such a cut, and case-insensitive ones around it, must come out as for the whole text.
  const std::string text = Repeated("abc ERROR d\xC3\xBC" "f.", 300000); // ~5 MB, no LF
  const std::vector<TItem> items = {
      {"error d", 14, NoColor, 2}, {". abc", 12, 1, 1}, {"\xC3\xBC" "F", 10, NoColor, 2}};
  TConColorParser parser;
  Prepared(parser, text, items).Parse();
  const std::vector<TSeg> expected = ModelSegments(text, items, false, NoColor, NoColor);
  ASSERT_GT(expected.size(), 100000u);
  EXPECT_EQ(SegmentsOf(parser), expected);
}

TEST(ColorParserLongText, UpperCasesEveryCharacterWhole) {
  // A text without line feeds is searched in one piece: cut anywhere, a piece could start in
  // the middle of a character, whose second byte would then stay as it is ("\xBC") where the
  // whole text's upper-casing turns it into "\x9C". One of the two texts has its characters at
  // odd offsets, so a cut at any fixed offset would split one.
  if (!UpperCasesUtf8())
    GTEST_SKIP() << "the platform upper-cases its ANSI code page, not UTF-8";
  std::string even;
  for (int i = 0; i < 40000; ++i)
    even += "\xC3\xBC"; // "ü"
  for (const std::string& text : {even, "a" + even}) {
    TConColorParser parser;
    Prepared(parser, text, {{"\xBC", 14, NoColor, 2}}).Parse();
    EXPECT_EQ(parser.Segments().size(), 1u) << "no match of a lone second byte in upper case";
    EXPECT_EQ(SegmentsOf(parser),
              ModelSegments(text, {{"\xBC", 14, NoColor, 2}}, false, NoColor, NoColor));
  }
}

class ColorParserOnePass : public Orx::Testing::TConsoleTest {};

TEST_F(ColorParserOnePass, WritesWhatParseAndWriteTextWriteAndKeepsNoSegment) {
  StartFakeConsole();
  TTextMaker maker(815);
  for (int round = 0; round < 8; ++round) {
    const std::string text = maker.Text(30000, true);
    const std::vector<TItem> items = maker.Items(text);
    SCOPED_TRACE("round " + std::to_string(round));

    TConColorParser twoSteps;
    Prepared(twoSteps, text, items).Parse();
    ClearOutput();
    twoSteps.WriteText();
    const std::string expected = Output();

    TConColorParser onePass;
    Prepared(onePass, text, items);
    ClearOutput();
    onePass.ParseAndWriteText();
    ASSERT_EQ(Output(), expected);
    EXPECT_TRUE(onePass.Segments().empty());
  }
}

TEST_F(ColorParserOnePass, BareLineEndsAtTheEndOfAPieceStayPlainLineEnds) {
  // Every line end is a segment of its own in colour 14; where the text is cut after one, that
  // segment is still open at the cut and must not be written early as coloured text.
  StartFakeConsole();
  const std::string text = Repeated(std::string(97, 'a') + "\r\n", 3000);
  const std::vector<TItem> items = {{"a", 12, NoColor, 1}, {"\r\n", 14, NoColor, 1}};
  TConColorParser twoSteps;
  Prepared(twoSteps, text, items).Parse();
  ClearOutput();
  twoSteps.WriteText();
  const std::string expected = Output();
  ASSERT_NE(expected.find("{07}\r\n{07}{0C}a"), std::string::npos);

  TConColorParser onePass;
  Prepared(onePass, text, items);
  ClearOutput();
  onePass.ParseAndWriteText();
  EXPECT_TRUE(Output() == expected) << "the one pass wrote something else";
}

TEST_F(ColorParserOnePass, LeavesEarlierSegmentsAlone) {
  StartFakeConsole();
  TConColorParser parser;
  parser.SetText("a b");
  parser.AddHighlightedText("b", "Red", 0);
  parser.Parse();
  ClearOutput();
  parser.ParseAndWriteText();
  EXPECT_EQ(Output(), "{07}a {07}{0C}b{07}") << "only the text of this pass";
  EXPECT_EQ(SegmentsOf(parser),
            (std::vector<TSeg>{{"a ", NoColor, NoColor}, {"b", 12, NoColor}}));
}

// --- Segments kept ----------------------------------------------------------------------

class ColorParserKeptSegments : public Orx::Testing::TConsoleTest {};

TEST_F(ColorParserKeptSegments, KeepTheTextTheyWereFoundIn) {
  StartFakeConsole();
  TConColorParser parser;
  parser.SetText("abc");
  parser.AddHighlightedText("b", "Red", 0);
  parser.Parse();
  parser.SetText("xbz"); // the segments of "abc" must not turn into bytes of the new text
  parser.Parse();
  const std::vector<TSeg> expected = {{"a", NoColor, NoColor}, {"b", 12, NoColor},
                                      {"c", NoColor, NoColor}, {"x", NoColor, NoColor},
                                      {"b", 12, NoColor},      {"z", NoColor, NoColor}};
  ClearOutput();
  parser.WriteText();
  EXPECT_EQ(Output(), "{07}a{07}{0C}b{07}c{07}x{07}{0C}b{07}z{07}");
  EXPECT_EQ(SegmentsOf(parser), expected);
}

TEST_F(ColorParserKeptSegments, StayInOrderWhenAskedForBetweenTwoParses) {
  StartFakeConsole();
  TConColorParser parser;
  parser.SetText("ab");
  parser.AddHighlightedText("b", "Red", 0);
  parser.Parse();
  ASSERT_EQ(parser.Segments().size(), 2u); // the first two get their texts here
  parser.Parse();
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"a", NoColor, NoColor},
                                                   {"b", 12, NoColor},
                                                   {"a", NoColor, NoColor},
                                                   {"b", 12, NoColor}}));
  ClearOutput();
  parser.WriteText();
  EXPECT_EQ(Output(), "{07}a{07}{0C}b{07}a{07}{0C}b{07}");
}

TEST(ColorParserKeptSegmentsClear, ClearDropsThemAll) {
  TConColorParser parser;
  parser.SetText("abc");
  parser.AddHighlightedText("b", 12, NoColor, 0);
  parser.Parse();
  ASSERT_EQ(parser.Segments().size(), 3u);
  parser.Parse();
  parser.Clear();
  EXPECT_TRUE(parser.Segments().empty());
}

} // namespace
