/*
 * Runs the colour engine on short texts and checks it at three points: the items and settings it
 * holds, the segments Parse appends, and the bytes WriteText sends out. Hand-written tables state
 * the expected segments, and random texts are compared with a separate reference model. Writing
 * goes through the console module, which is shared state: a test has to bind it to a fake console
 * or to a stream before it calls WriteText. In the fake console's output a mark such as {0C}
 * stands for an attribute being set, so colour changes and text can be compared as one string.
 */
#include "engine/color_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/errors.h"
#include "support/std_out.h"
#include "support/upper_case.h"
#include "tests/fakes/console_fixture.h"
#include "tests/fakes/engine_model.h"

namespace {

using Orx::Console::NoColor;
using Orx::Console::TColor;
using Orx::Console::ColorParser::TConColorParser;
using Orx::Console::ColorParser::TConParTextRec;

constexpr TColor NC = NoColor;

/// Segments and items as the tests state them, in the reference model's terms; a failing
/// comparison prints CR and LF visibly.
using TSeg = Orx::Testing::TModelSegment;
using TItem = Orx::Testing::TModelItem;

// The replacement is for reading only and cannot be undone: a text that already holds a backslash
// and an r looks the same as one with a real CR. Comparisons therefore apply it to both sides or
// to neither.
std::string Visible(const std::string& text) {
  std::string result;
  for (const char ch : text) {
    if (ch == '\r')
      result += "\\r";
    else if (ch == '\n')
      result += "\\n";
    else
      result += ch;
  }
  return result;
}

// The records are copied into the model's type, which has no place for the case mode, so that
// field is checked here before it is dropped. EXPECT rather than ASSERT lets the helper still
// return its list after a failure.
std::vector<TSeg> SegmentsOf(const TConColorParser& parser) {
  std::vector<TSeg> result;
  for (const TConParTextRec& rec : parser.Segments()) {
    EXPECT_EQ(rec.CaseMode, 0u) << "segments leave the case mode 0";
    result.push_back({rec.Text, rec.FgColor, rec.BgColor});
  }
  return result;
}

// Each call uses a parser of its own, because Parse appends to the segments already there and a
// shared one would return those of earlier calls too. The default colours stay NoColor; tests that
// need others set up the parser themselves.
std::vector<TSeg> ParseWith(const std::string& text, const std::vector<TItem>& items,
                            bool caseSensitive = false) {
  TConColorParser parser;
  parser.CaseSensitive = caseSensitive;
  parser.SetText(text);
  for (const TItem& item : items)
    parser.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
  parser.Parse();
  return SegmentsOf(parser);
}

/// The texts of the segments painted in fgColor: which places an item matched.
std::vector<std::string> TextsIn(const std::vector<TSeg>& segments, TColor fgColor) {
  // One entry is a segment, not a match: adjoining matches in the same colours come back as one
  // text, as "aa" on "aaaa" gives a single "aaaa". Callers that count matches need other text
  // between them.
  std::vector<std::string> result;
  for (const TSeg& seg : segments)
    if (seg.Fg == fgColor)
      result.push_back(seg.Text);
  return result;
}

// --- Items and state -------------------------------------------------------------------------

TEST(ColorParserState, StartsEmptyAndCaseInsensitive) {
  TConColorParser parser;
  EXPECT_FALSE(parser.CaseSensitive);
  EXPECT_EQ(parser.Text(), "");
  EXPECT_EQ(parser.DefaultFgColor, NoColor);
  EXPECT_EQ(parser.DefaultBgColor, NoColor);
  EXPECT_TRUE(parser.HighlightedTexts().empty());
  EXPECT_TRUE(parser.Segments().empty());
}

TEST(ColorParserState, ItemsAreStoredUnvalidatedAndEmptySearchTextsDropped) {
  TConColorParser parser;
  // Both overloads are tried. The first takes letters, background and case mode as numbers; the
  // second takes the two colours as one text, so its last number is the case mode and not a
  // background.
  parser.AddHighlightedText("", 14, 1, 2);
  parser.AddHighlightedText("", "Yellow,DarkBlue", 2);
  EXPECT_TRUE(parser.HighlightedTexts().empty());

  // Numbers are stored as they come, even 99 and 250 as colours and 7 as case mode. A colour text
  // is translated when the item is added: "yellow,darkred" gives 14 and 4 whatever its case, and
  // the unknown "Orange" gives NoColor on both sides without an error.
  parser.AddHighlightedText("x", 99, 250, 7);
  parser.AddHighlightedText("y", "yellow,darkred", 2);
  parser.AddHighlightedText("z", "Orange", 1);
  const auto& items = parser.HighlightedTexts();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Text, "x");
  EXPECT_EQ(items[0].FgColor, 99);
  EXPECT_EQ(items[0].BgColor, 250);
  EXPECT_EQ(items[0].CaseMode, 7u);
  EXPECT_EQ(items[1].Text, "y");
  EXPECT_EQ(items[1].FgColor, 14);
  EXPECT_EQ(items[1].BgColor, 4);
  EXPECT_EQ(items[1].CaseMode, 2u);
  EXPECT_EQ(items[2].FgColor, NoColor);
  EXPECT_EQ(items[2].BgColor, NoColor);
}

TEST(ColorParserState, SetTextKeepsItemsAndSegments) {
  TConColorParser parser;
  parser.SetText("abc");
  parser.AddHighlightedText("b", 12, NC, 0);
  // This leaves three segments, "a", "b" and "c", which must still be there after the text is
  // replaced.
  parser.Parse();
  parser.SetText("other");
  EXPECT_EQ(parser.Text(), "other");
  EXPECT_EQ(parser.HighlightedTexts().size(), 1u);
  EXPECT_EQ(parser.Segments().size(), 3u);
}

TEST(ColorParserState, ClearEmptiesEverythingButKeepsCaseSensitive) {
  TConColorParser parser;
  parser.CaseSensitive = true;
  parser.DefaultFgColor = 7;
  parser.DefaultBgColor = 0;
  parser.SetText("abc");
  parser.AddHighlightedText("b", 12, NC, 0);
  parser.Parse();

  // Everything that Clear resets was given a value other than its initial one above, so a field it
  // forgot would show up here.
  parser.Clear();
  EXPECT_TRUE(parser.CaseSensitive);
  EXPECT_EQ(parser.Text(), "");
  EXPECT_EQ(parser.DefaultFgColor, NoColor);
  EXPECT_EQ(parser.DefaultBgColor, NoColor);
  EXPECT_TRUE(parser.HighlightedTexts().empty());
  EXPECT_TRUE(parser.Segments().empty());

  // The kept rule still applies: a case-sensitive search after Clear.
  parser.SetText("B b");
  // Clear dropped the items, so the item is added again. If the case rule had been lost as well,
  // the "B" would match too and the first segment would not be "B " without colour.
  parser.AddHighlightedText("b", 12, NC, 0);
  parser.Parse();
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"B ", NC, NC}, {"b", 12, NC}}));
}

// --- Parse: matches, overlaps and cutting ----------------------------------------------------

struct TParseCase {
  const char* Name;
  std::string Text;
  std::vector<TItem> Items;
  std::vector<TSeg> Expected;
  // Cases that leave out the last two values get NoColor here, which means that unmatched text has
  // no colour of its own.
  TColor DefaultFg = NoColor;
  TColor DefaultBg = NoColor;
};

TEST(ColorParserParse, CutsTextIntoSegmentsOfEqualColours) {
  // Items are laid over the text in the order they were added. In "partial overlap", "abcd" first
  // colours bytes 0 to 3 with 14,1, then "cde" colours bytes 2 to 4 with 12,2; that leaves "ab",
  // "cde" and the untouched "fg".
  const std::vector<TParseCase> cases = {
      {"empty text", "", {{"a", 14}}, {}},
      {"empty text, no items", "", {}, {}},
      {"no items", "plain text", {}, {{"plain text", NC, NC}}},
      {"no match", "abc", {{"x", 14}}, {{"abc", NC, NC}}},
      {"search text longer than text", "ab", {{"abc", 14}}, {{"ab", NC, NC}}},
      // Each search starts after the previous match: aa in aaa matches once, and in aaaaa
      // leaves the last a alone.
      {"aa on aaa", "aaa", {{"aa", 14}}, {{"aa", 14, NC}, {"a", NC, NC}}},
      {"aa on aaaa", "aaaa", {{"aa", 14}}, {{"aaaa", 14, NC}}},
      {"aa on aaaaa", "aaaaa", {{"aa", 14}}, {{"aaaa", 14, NC}, {"a", NC, NC}}},
      {"later item wins inside an earlier one",
       "abcdef",
       {{"abcdef", 14, 1}, {"cd", 12, NC}},
       {{"ab", 14, 1}, {"cd", 12, NC}, {"ef", 14, 1}}},
      {"earlier item inside a later one is overwritten",
       "abcdef",
       {{"cd", 12, NC}, {"abcdef", 14, 1}},
       {{"abcdef", 14, 1}}},
      {"partial overlap",
       "abcdefg",
       {{"abcd", 14, 1}, {"cde", 12, 2}},
       {{"ab", 14, 1}, {"cde", 12, 2}, {"fg", NC, NC}}},
      {"neighbouring matches of equal colours form one segment",
       "xaby",
       {{"a", 14}, {"b", 14}},
       {{"x", NC, NC}, {"ab", 14, NC}, {"y", NC, NC}}},
      {"first byte inside a match", "abc", {{"ab", 14}}, {{"ab", 14, NC}, {"c", NC, NC}}},
      {"whole text one match", "abc", {{"abc", 14, 1}}, {{"abc", 14, 1}}},
      {"match at the end", "abcab", {{"ab", 14}}, {{"ab", 14, NC}, {"c", NC, NC}, {"ab", 14, NC}}},
      {"CR LF between two matches",
       "Error\r\nFailed",
       {{"Error", 12}, {"Failed", 10}},
       {{"Error", 12, NC}, {"\r\n", NC, NC}, {"Failed", 10, NC}}},
      // Both sides of a range are laid over the letters, NoColor included.
      {"NoColor item over default colours",
       "abc",
       {{"b", NC, NC}},
       {{"a", 7, 0}, {"b", NC, NC}, {"c", 7, 0}},
       7,
       0},
      {"item in the default colours", "abc", {{"b", 7, 0}}, {{"abc", 7, 0}}, 7, 0},
      {"default colours start the first segment",
       "abc",
       {{"a", 12, 0}},
       {{"a", 12, 0}, {"bc", 7, 0}},
       7,
       0},
      // Positions are byte positions: the two bytes of each ü form their own segment.
      {"UTF-8 case-sensitive",
       "Grüße, Müller",
       {{"ü", 14, NC, 1}},
       {{"Gr", NC, NC}, {"ü", 14, NC}, {"ße, M", NC, NC}, {"ü", 14, NC}, {"ller", NC, NC}}},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConColorParser parser;
    // The defaults have to be in place before Parse, since they end up in the segments as the
    // colours of unmatched bytes. ParseWith has no parameter for them, so the parser is set up
    // here.
    parser.DefaultFgColor = c.DefaultFg;
    parser.DefaultBgColor = c.DefaultBg;
    parser.SetText(c.Text);
    for (const TItem& item : c.Items)
      parser.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
    parser.Parse();
    EXPECT_EQ(SegmentsOf(parser), c.Expected);
  }
}

TEST(ColorParserParse, CaseModeChoosesTheCaseRule) {
  struct TCase {
    std::string SearchText;
    std::uint32_t CaseMode;
    bool CaseSensitive;
    std::vector<std::string> Matched;
  };
  const std::vector<std::string> all = {"error", "Error", "ERROR"};
  // Mode 1 compares exactly and mode 2 ignores case, whatever the parser's CaseSensitive says.
  // Modes 0 and 3 follow that flag, so each of them is listed with both values and different
  // results. "eRRoR" in mode 1 matches nothing, because no word is spelled that way.
  const std::vector<TCase> cases = {
      {"error", 1, false, {"error"}}, {"error", 1, true, {"error"}},
      {"error", 2, false, all},       {"error", 2, true, all},
      {"error", 0, false, all},       {"error", 0, true, {"error"}},
      {"error", 3, false, all},       {"error", 3, true, {"error"}},
      {"ERROR", 1, false, {"ERROR"}}, {"ERROR", 2, true, all},
      {"eRRoR", 1, false, {}},        {"eRRoR", 0, false, all},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SearchText + " mode " + std::to_string(c.CaseMode) +
                 (c.CaseSensitive ? " sensitive" : " insensitive"));
    const auto segments =
        ParseWith("error Error ERROR", {{c.SearchText, 14, NC, c.CaseMode}}, c.CaseSensitive);
    // The spaces between the words stay uncoloured, so each matched word is a segment of its own
    // and the list shows exactly which spellings were found.
    EXPECT_EQ(TextsIn(segments, 14), c.Matched);
  }
}

TEST(ColorParserParse, CaseInsensitiveSearchKeepsUtf8BytePositions) {
  // Needs the UTF-8 upper-case mapping: "ü" and "Ü" differ in their second byte.
  if (Orx::UpperCase("ü") != "Ü")
    GTEST_SKIP() << "the platform upper-cases its ANSI code page, not UTF-8";
  const std::string text = "Herr MÜLLER, Frau Müller, MUELLER";
  // The item is 7 bytes long in either case, as "ü" and "Ü" take two bytes each, so a position
  // found in the upper-cased text also fits the original. The segments show the text's own
  // spelling, and "MUELLER" is no match.
  const auto segments = ParseWith(text, {{"müller", 14, NC, 2}});
  EXPECT_EQ(segments, (std::vector<TSeg>{{"Herr ", NC, NC},
                                         {"MÜLLER", 14, NC},
                                         {", Frau ", NC, NC},
                                         {"Müller", 14, NC},
                                         {", MUELLER", NC, NC}}));
}

TEST(ColorParserParse, CaseInsensitiveSearchFindsExactCopies) {
  // ß has no upper-case form of the same length: the search still finds its own bytes.
  const auto segments = ParseWith("STRASSE straße Straße", {{"straße", 14, NC, 2}});
  // "STRASSE" must not be found, although it has 7 bytes just like "straße": the search does not
  // treat ß as SS.
  EXPECT_EQ(TextsIn(segments, 14), (std::vector<std::string>{"straße", "Straße"}));
}

TEST(ColorParserParse, ParseTwiceWithoutClearAppendsTheSegmentsAgain) {
  TConColorParser parser;
  parser.SetText("abcabc");
  parser.AddHighlightedText("b", 12, NC, 0);
  parser.Parse();
  // This has to be a copy taken before the second Parse. It holds "a", "b", "ca", "b" and "c";
  // afterwards there are ten segments, because the last "c" of the first run and the first "a" of
  // the second are not joined although their colours are equal.
  const auto once = SegmentsOf(parser);
  parser.Parse();
  auto twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(SegmentsOf(parser), twice);
}

TEST(ColorParserParse, EachParseSearchesForTheItemsAndCaseRuleOfTheMoment) {
  // An engine fed text after text keeps what it prepared for the search; whatever changed in
  // between must still count.
  TConColorParser parser;
  parser.AddHighlightedText("b", 12, NC, 0);
  parser.SetText("abAB");
  parser.Parse();
  // The item is in mode 0 and the flag is off, so "b" matches both "b" and "B".
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"a", NC, NC}, {"b", 12, NC},
                                                   {"A", NC, NC}, {"B", 12, NC}}));
  parser.Clear(); // as many items again, but other ones
  parser.AddHighlightedText("a", 14, NC, 0);
  parser.SetText("abAB");
  parser.Parse();
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"a", 14, NC}, {"b", NC, NC},
                                                   {"A", 14, NC}, {"B", NC, NC}}));
  // Now the item stays the same and only the case rule changes, so a search prepared for the
  // previous rule would wrongly colour the "A".
  parser.Clear();
  parser.AddHighlightedText("a", 14, NC, 0);
  parser.CaseSensitive = true;
  parser.SetText("abAB");
  parser.Parse();
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"a", 14, NC}, {"bAB", NC, NC}}));
  parser.Clear();
  parser.CaseSensitive = true;
  parser.AddHighlightedText("a", 14, NC, 0);
  parser.SetText("ab");
  parser.Parse();
  // This time an item is added without Clear, so the second Parse searches for both and its
  // segments follow those of "ab". The "A" stays uncoloured because the mode 0 item "a" obeys the
  // case-sensitive flag.
  parser.AddHighlightedText("B", 12, NC, 2);
  parser.SetText("AB");
  parser.Parse();
  EXPECT_EQ(SegmentsOf(parser), (std::vector<TSeg>{{"a", 14, NC}, {"b", NC, NC},
                                                   {"A", NC, NC}, {"B", 12, NC}}));
}

// --- Parse against a per-byte reference model ------------------------------------------------

std::string WithoutAttrMarks(const std::string& output) {
  // Removes the four-character attribute marks; the 3 added here and the loop's own step make up
  // the four. The two characters between the braces are not checked, so this suits only texts
  // without braces, such as those built from the random test's alphabet.
  std::string result;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '{' && i + 3 < output.size() && output[i + 3] == '}')
      i += 3;
    else
      result += output[i];
  }
  return result;
}

class ColorParserRandom : public Orx::Testing::TConsoleTest {};

TEST_F(ColorParserRandom, MatchesTheReferenceModelAndKeepsTheInvariants) {
  StartFakeConsole();
  // The fixed seed makes a failing round come up again when the same build is run once more.
  std::mt19937 random(20240611);
  // Six characters are few enough for short items to match and overlap often, and with both cases
  // and both line-end bytes among them the case rules and CR LF handling are exercised as well.
  const std::string alphabet = "abAB\r\n";
  // NoColor is listed twice so that it is drawn in a third of the cases.
  const TColor colors[] = {0, 7, 12, 14, NoColor, NoColor};
  // Returns an index from 0 to count - 1. The count must not be 0, because the unsigned
  // subtraction would wrap round to the largest value.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto randomText = [&](std::size_t maxLength) {
    // The length runs from 0 to maxLength inclusive, so empty texts and empty items occur too.
    std::string text(pick(maxLength + 1), ' ');
    for (char& ch : text)
      ch = alphabet[pick(alphabet.size())];
    return text;
  };

  for (int round = 0; round < 500; ++round) {
    const std::string text = randomText(30);
    // Between 0 and 4 items. An item whose text came out empty is dropped by the parser, and the
    // model is given it all the same, so both have to treat it as matching nothing.
    std::vector<TItem> items(pick(5));
    for (TItem& item : items)
      item = {randomText(3), colors[pick(6)], colors[pick(6)],
              static_cast<std::uint32_t>(pick(4))};
    const bool caseSensitive = pick(2) == 1;
    const TColor defaultFg = colors[pick(6)];
    const TColor defaultBg = colors[pick(6)];

    // The trace spells out the whole input, so a failing round can be rebuilt by hand as a table
    // case.
    std::string trace = "round " + std::to_string(round) + " text \"" + Visible(text) + "\"" +
                        (caseSensitive ? " sensitive" : " insensitive") + " defaults " +
                        std::to_string(defaultFg) + "," + std::to_string(defaultBg) + " items";
    for (const TItem& item : items)
      trace += " " + testing::PrintToString(item);
    SCOPED_TRACE(trace);

    TConColorParser parser;
    parser.CaseSensitive = caseSensitive;
    parser.DefaultFgColor = defaultFg;
    parser.DefaultBgColor = defaultBg;
    parser.SetText(text);
    for (const TItem& item : items)
      parser.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
    parser.Parse();
    const auto segments = SegmentsOf(parser);

    // ASSERT ends the test at the first wrong round, so its trace is not buried under later ones.
    ASSERT_EQ(segments,
              Orx::Testing::ModelSegments(text, items, caseSensitive, defaultFg, defaultBg));
    // These two checks do not depend on the model: neighbouring segments differ in at least one
    // colour, and the segments put together give the text again, with no byte lost or doubled. The
    // first holds within one Parse only, which is why each round has a new parser.
    std::string joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      joined += segments[i].Text;
      if (i > 0) {
        ASSERT_FALSE(segments[i].Fg == segments[i - 1].Fg && segments[i].Bg == segments[i - 1].Bg)
            << "neighbours " << i - 1 << " and " << i << " share their colours";
      }
    }
    ASSERT_EQ(joined, text);

    // The fake console is shared by all rounds, so the output of the round before has to go first.
    ClearOutput();
    parser.WriteText();
    ASSERT_EQ(WithoutAttrMarks(Output()), text) << "every byte is written, in order";
  }
}

// --- WriteText -------------------------------------------------------------------------------

class ColorParserWrite : public Orx::Testing::TConsoleTest {
protected:
  struct TSpecItem {
    std::string Text;
    std::string ColorSpec;
  };

  /// Parses text with items and returns what WriteText sends to the fake console.
  std::string Written(const std::string& text, const std::vector<TSpecItem>& items) {
    // The test must have called StartFakeConsole already. Output from earlier calls is dropped, so
    // the result belongs to this text alone.
    ClearOutput();
    TConColorParser parser;
    parser.SetText(text);
    for (const TSpecItem& item : items)
      parser.AddHighlightedText(item.Text, item.ColorSpec, 0);
    parser.Parse();
    parser.WriteText();
    return Output();
  }
};

TEST_F(ColorParserWrite, WritesEachSegmentFromTheStartUpColours) {
  StartFakeConsole(); // start-up attributes 0x07
  struct TCase {
    const char* Name;
    std::string Text;
    std::vector<TSpecItem> Items;
    std::string Expected;
  };
  // Each segment starts with a return to 07, then the letters are set, then the background: for
  // "Yellow,DarkBlue" that is {07}, {0E} and {1E}. A side without a colour sets nothing, so "Red"
  // alone gives {07}{0C}. One last {07} ends the output, and with an empty text it is all there
  // is.
  const std::vector<TCase> cases = {
      {"empty text: one reset", "", {{"a", "Red"}}, "{07}"},
      {"no items: no colour set", "plain text", {}, "{07}plain text{07}"},
      // cd has no background of its own: it is written on the start-up background, not on
      // the DarkBlue of the segment before it.
      {"overlap",
       "abcdef",
       {{"abcdef", "Yellow,DarkBlue"}, {"cd", "Red"}},
       "{07}{0E}{1E}ab{07}{0C}cd{07}{0E}{1E}ef{07}"},
      {"background only", "x", {{"x", ",DarkBlue"}}, "{07}{17}x{07}"},
      {"unknown colour returns letters to the start-up colours",
       "abc",
       {{"abc", "red"}, {"b", "Orange"}},
       "{07}{0C}a{07}b{07}{0C}c{07}"},
      {"CR LF segment between matches",
       "Error\r\nFailed",
       {{"Error", "Red"}, {"Failed", "Green"}},
       "{07}{0C}Error{07}\r\n{07}{0A}Failed{07}"},
      {"coloured CR LF segment is a plain line end",
       "a\r\nb",
       {{"\r\n", "Yellow,DarkBlue"}},
       "{07}a{07}\r\n{07}b{07}"},
      {"CR LF inside a segment keeps its colours",
       "Error\r\nFailed",
       {{"Error\r\nFailed", "Yellow,DarkBlue"}},
       "{07}{0E}{1E}Error\r\nFailed{07}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Visible(Written(c.Text, c.Items)), Visible(c.Expected));
  }
}

TEST_F(ColorParserWrite, WritesPlainTextWhenOutputIsNotAConsole) {
  Fake.OutputIsConsole = false;
  StartFakeConsole();
  EXPECT_EQ(Written("Error\r\nFailed", {{"Error", "Red"}, {"Failed", "Green"}}),
            "Error\r\nFailed");
  // The missing marks alone would not show that the console was left untouched; the count proves
  // that not even the resets to the start-up colours were attempted.
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
}

TEST_F(ColorParserWrite, LeavesSegmentsAndWritesTheSameEachTime) {
  StartFakeConsole();
  TConColorParser parser;
  parser.SetText("abc");
  parser.AddHighlightedText("b", "Red", 0);
  parser.Parse();
  // Writing must not use up the segments, so they are compared before and after two writes.
  const auto before = SegmentsOf(parser);
  parser.WriteText();
  const std::string first = Output();
  ClearOutput();
  parser.WriteText();
  EXPECT_EQ(Output(), first);
  EXPECT_EQ(SegmentsOf(parser), before);
}

TEST_F(ColorParserWrite, ParseTwiceWritesTheTextTwice) {
  StartFakeConsole();
  TConColorParser parser;
  parser.SetText("a b");
  parser.AddHighlightedText("b", "Red", 0);
  parser.Parse();
  parser.Parse();
  parser.WriteText();
  // The second run's first segment directly follows the "b" of the first, and the closing {07}
  // appears once, at the very end, not once for each Parse.
  EXPECT_EQ(Output(), "{07}a {07}{0C}b{07}a {07}{0C}b{07}");
}

/// Counts the sink's writes and throws from the first one when told to.
class TCountingSink : public Orx::TByteSink {
public:
  explicit TCountingSink(bool fail) : Fail(fail) {}
  void WriteAll(std::string_view bytes) override {
    // The call is counted before the throw, so a failed attempt counts as well, while Data
    // receives only bytes that were accepted.
    ++Calls;
    if (Fail)
      throw Orx::EInOutError("Write to standard output failed", 5);
    Data.append(bytes);
  }
  bool Fail;
  int Calls = 0;
  std::string Data;
};

/// Binds the console module to stream for one test, with no console behind it.
class TStdOutScope {
public:
  // Marks is declared before NoConsole and so is constructed first, which matters because
  // NoConsole is built from it. Swapping the two members would hand over an object that does not
  // exist yet.
  explicit TStdOutScope(Orx::TOutStream& stream) : NoConsole(Marks) {
    NoConsole.OutputIsConsole = false;
    Orx::Console::StartConsole(NoConsole, stream);
  }
  // The stream belongs to the test and must outlive this scope. Declared in the order sink,
  // stream, scope, they are destroyed in reverse, so the module is reset before its stream goes
  // away.
  ~TStdOutScope() { Orx::Console::ResetConsoleModule(); }

private:
  Orx::TStringSink Marks;
  Orx::Testing::TFakeConsole NoConsole;
};

// The result is the caller's own parser, returned so that WriteText can be chained to it. Its
// segments are "a", "b" and "c", with only the middle one coloured.
TConColorParser& ThreeSegments(TConColorParser& parser) {
  parser.SetText("abc");
  parser.AddHighlightedText("b", 12, NC, 0);
  parser.Parse();
  return parser;
}

TEST(ColorParserWriteStream, FlushesOnceAtTheEnd) {
  TCountingSink sink(false);
  Orx::TOutStream stream(sink);
  TStdOutScope scope(stream);
  TConColorParser parser;
  ThreeSegments(parser).WriteText();
  EXPECT_EQ(sink.Data, "abc") << "the text has reached the sink when WriteText returns";
  // Three segments but one call: the stream's buffer collects them and a single flush passes them
  // on.
  EXPECT_EQ(sink.Calls, 1);
}

TEST(ColorParserWriteStream, FailedWriteLeavesAtOnceAsInOutError) {
  TCountingSink sink(true);
  // A one-byte buffer hands every piece to the sink at once, so the first segment fails.
  Orx::TOutStream stream(sink, 1);
  TStdOutScope scope(stream);
  TConColorParser parser;
  EXPECT_THROW(ThreeSegments(parser).WriteText(), Orx::EInOutError);
  // One call means that the exception left WriteText at "a"; going on with "b" and "c" would have
  // raised the count.
  EXPECT_EQ(sink.Calls, 1) << "no segment is written after the failure";
}

TEST(ColorParserWriteStream, FailedFinalFlushIsReported) {
  TCountingSink sink(true);
  Orx::TOutStream stream(sink);
  TStdOutScope scope(stream);
  TConColorParser parser;
  // With the default buffer the three bytes fit without reaching the sink, so the error first
  // arises in the flush at the end and has to come out of WriteText from there.
  EXPECT_THROW(ThreeSegments(parser).WriteText(), Orx::EInOutError);
}

} // namespace
