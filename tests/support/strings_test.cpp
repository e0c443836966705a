/*
 * Pins down the byte-level rules of the string helpers: splitting, replacing, removing, trimming,
 * upper-casing and padding. Most tests walk a table of inputs and expected results, and each row
 * is traced through Quoted so that a failure names the row it came from. The replacement tests
 * share one runner, and the removal test then holds RemoveAll to the same left-to-right matching.
 */
#include "support/strings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Orx::Strings {
namespace {

// The text in quotes for failure messages, control bytes shown.
std::string Quoted(std::string_view text) {
  // The quotes make blanks at either end visible, and a spelled-out line end keeps the trace
  // message on one line.
  std::string shown = "\"";
  for (char c : text) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (c == '\t')
      shown += "\\t";
    else
      shown += c;
  }
  shown += '"';
  return shown;
}

struct TSplitCase {
  std::string Text;
  std::string Separator;
  TStringArray Pieces;
};

// A separator ends the piece before it, so one at the very end adds no empty piece: "a\r\n" gives
// one piece, "a\r\n\r\n" gives "a" and "". A separator at the start does give an empty first
// piece. Empty text gives no pieces at all, and an empty separator leaves the text whole.
TEST(SplitStr, PiecesInTextOrder) {
  const std::vector<TSplitCase> cases = {
      {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
      {"\r\nUsage", "\r\n", {"", "Usage"}},
      {"a\r\n", "\r\n", {"a"}},
      {"a\r\n\r\n", "\r\n", {"a", ""}},
      {"\r\n", "\r\n", {""}},
      {"\r\n\r\n", "\r\n", {"", ""}},
      {"", "\r\n", {}},
      {"no separator", "\r\n", {"no separator"}},
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      // A separator half present at the end is text, not a separator.
      {"a\r\nb\r", "\r\n", {"a", "b\r"}},
      // The search goes on behind a separator, so separators never overlap.
      {"xaaay", "aa", {"x", "ay"}},
      {"text", "", {"text"}},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(Quoted(c.Text) + " at " + Quoted(c.Separator));
    TStringArray pieces;
    SplitStr(c.Text, c.Separator, pieces);
    EXPECT_EQ(pieces, c.Pieces);
  }
}

TEST(SplitStr, DiscardsThePreviousContent) {
  TStringArray pieces = {"old", "older"};
  SplitStr("new", ",", pieces);
  EXPECT_EQ(pieces, TStringArray{"new"});
  // Empty text adds no piece, so "new" from the call before would still be there if the array were
  // not emptied first.
  SplitStr("", ",", pieces);
  EXPECT_TRUE(pieces.empty());
}

struct TReplaceCase {
  std::string Text;
  std::string OldSub;
  std::string NewSub;
  bool IgnoreCase;
  std::string Result;
};

void ExpectReplacements(const std::vector<TReplaceCase>& cases) {
  for (const TReplaceCase& c : cases) {
    // The case flag is part of the trace because some rows differ in nothing else but their
    // result.
    SCOPED_TRACE(Quoted(c.Text) + ": " + Quoted(c.OldSub) + " -> " + Quoted(c.NewSub) +
                 (c.IgnoreCase ? " ignoring case" : ""));
    EXPECT_EQ(ReplaceAll(c.Text, c.OldSub, c.NewSub, c.IgnoreCase), c.Result);
  }
}

TEST(ReplaceAll, CaseRule) {
  ExpectReplacements({
      {"lime,LIME", "Lime", "LightGreen", true, "LightGreen,LightGreen"},
      {"lime,LIME", "Lime", "LightGreen", false, "lime,LIME"},
      {"lime,Lime", "Lime", "LightGreen", false, "lime,LightGreen"},
      // Untouched bytes come from the text as it was, not from its upper-cased copy.
      {"mixed Case text", "CASE", "x", true, "mixed x text"},
      {"%appname% and %AppName%", "%AppName%", "gmk", true, "gmk and gmk"},
  });
}

// The search resumes behind each match. In "aaa" the match at 0 uses two bytes and the single "a"
// left cannot match "aa", which gives "ba". In "AaA" the leftover keeps its own case.
TEST(ReplaceAll, LeftToRightWithoutOverlap) {
  ExpectReplacements({
      {"aaaa", "aa", "b", false, "bb"},
      {"aaa", "aa", "b", false, "ba"},
      {"AaA", "aa", "b", true, "bA"},
      {"abcabc", "abc", "", false, ""},
      {"xabcx", "abc", "", false, "xx"},
  });
}

// Here the new text contains the old, so a search that went back over its own insertions would
// never finish. With "a" becoming "ba", "aa" has two matches, each replaced once, giving "baba".
TEST(ReplaceAll, NeverSearchesInsertedText) {
  ExpectReplacements({
      {"a", "a", "aa", false, "aa"},
      {"aa", "a", "ba", false, "baba"},
      // Removing "b" joins "a" and "c" into a new "abc", which is not searched again.
      {"ababcc", "abc", "", false, "abc"},
      {"x", "X", "xX", true, "xX"},
  });
}

// An empty search string matches nowhere, with or without the case rule, and a search string
// longer than the text is no match either.
TEST(ReplaceAll, NothingToReplace) {
  ExpectReplacements({
      {"text", "", "new", false, "text"},
      {"text", "", "new", true, "text"},
      {"", "a", "b", true, ""},
      {"abc", "abcd", "x", false, "abc"},
      {"abc", "d", "x", true, "abc"},
  });
}

// "GRÜSSE" stays because ß is not widened to SS, so the two words still differ after upper-casing.
// In "éa-Éa" each "a" stands behind a two-byte letter, which shows that positions count bytes.
TEST(ReplaceAll, IgnoringCaseKeepsPositionsInUtf8Text) {
  // Upper-casing keeps the byte length, so the cut lands on the same bytes as in the copy.
  ExpectReplacements({
      {"Grüße, GRÜSSE, grüße", "grüße", "hallo", true, "hallo, GRÜSSE, hallo"},
      {"éa-Éa", "a", "b", true, "éb-Éb"},
  });
}

TEST(RemoveAll, IsReplaceAllWithNothing) {
  EXPECT_EQ(RemoveAll("Light Red BG", " BG", false), "Light Red");
  EXPECT_EQ(RemoveAll("Light Red bg", " BG", false), "Light Red bg");
  EXPECT_EQ(RemoveAll("Light Red bg", " BG", true), "Light Red");
  // One match at the start is removed; the remaining "a" is too short for a second.
  EXPECT_EQ(RemoveAll("aaa", "aa", false), "a");
}

struct TRemoveCharsCase {
  std::string Text;
  std::string Chars;
  bool IgnoreCase;
  std::string Result;
};

// Chars is a set of single bytes, not a substring, and the dash in it is literal. "dark - red"
// loses a blank, the dash and another blank. The NUL row passes explicit lengths, since a plain
// literal would end at the NUL.
TEST(RemoveChars, RemovesEveryListedByte) {
  const std::vector<TRemoveCharsCase> cases = {
      {"Light_Red", "_ -", false, "LightRed"},
      {"dark - red", "_ -", false, "darkred"},
      {"__--  ", "_ -", false, ""},
      {"Banana", "a", false, "Bnn"},
      {"Banana", "A", false, "Banana"},
      {"BAnana", "a", true, "Bnn"},
      {"text", "", false, "text"},
      {"", "abc", true, ""},
      {std::string("a\0b", 3), std::string("\0", 1), false, "ab"},
  };
  for (const TRemoveCharsCase& c : cases) {
    SCOPED_TRACE(Quoted(c.Text) + " without " + Quoted(c.Chars));
    EXPECT_EQ(RemoveChars(c.Text, c.Chars, c.IgnoreCase), c.Result);
  }
}

struct TTrimCase {
  std::string Text;
  std::string Both, Left, Right;
};

// Blanks inside the text stay; only the ends are cut. The row with 0xA0 and 0xFF matters where
// char is signed: those bytes are then negative, and a plain comparison with 32 would trim them.
TEST(TrimBlanks, DropsBytesUpTo32AtTheEnds) {
  const std::vector<TTrimCase> cases = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\n x \x1f", "x", "x \x1f", "\t\r\n x"},
      {std::string("\0a\0", 3), "a", std::string("a\0", 2), std::string("\0a", 2)},
      {"   ", "", "", ""},
      {"", "", "", ""},
      // 0x21 and bytes of 0x80 and above are not blanks.
      {"!x!", "!x!", "!x!", "!x!"},
      {"\xa0x\xff", "\xa0x\xff", "\xa0x\xff", "\xa0x\xff"},
  };
  for (const TTrimCase& c : cases) {
    SCOPED_TRACE(Quoted(c.Text));
    EXPECT_EQ(TrimBlanks(c.Text), c.Both);
    EXPECT_EQ(TrimBlanksLeft(c.Text), c.Left);
    EXPECT_EQ(TrimBlanksRight(c.Text), c.Right);
  }
}

// The characters @ [ ` { sit just outside the two letter ranges, so they catch a range check that
// is off by one.
TEST(UpperCaseTrim, AsciiLettersOnlyAndBlanksAtTheEndsGone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\tlight red  ", "LIGHT RED"},
      {"  Dark\tGray\r\n", "DARK\tGRAY"},
      {"azAZ09@[`{", "AZAZ09@[`{"},
      // Bytes outside a-z stay, even where a wider mapping would upper-case them.
      {"grün", "GRüN"},
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(Quoted(text));
    EXPECT_EQ(UpperCaseTrim(text), result);
  }
}

TEST(AsciiUpperCase, KeepsEveryOtherByte) {
  std::string all;
  // Byte value and index are the same in this string, so the loop below can look up each result by
  // its value.
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  const std::string upper = AsciiUpperCase(all);
  ASSERT_EQ(upper.size(), 256u);
  for (int c = 0; c < 256; ++c) {
    const int expected = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    // Without the cast, bytes from 0x80 up would read as negative where char is signed and would
    // not equal the expected value.
    EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<std::size_t>(c)]), expected) << c;
  }
}

struct TPadCase {
  std::string Text;
  std::int32_t Width;
  char PadChar;
  std::string Result;
};

// Width is a minimum: "ab" to 5 gets three pad characters in front, while "2020" to 2 comes back
// whole. Zero and negative widths add nothing.
TEST(PadLeft, FillsUpToTheWidthAndNeverCuts) {
  const std::vector<TPadCase> cases = {
      {"7", 2, '0', "07"},     {"2020", 2, '0', "2020"}, {"12", 2, '0', "12"},
      {"", 3, ' ', "   "},     {"ab", 5, '*', "***ab"},  {"abc", 0, '0', "abc"},
      {"abc", -5, '0', "abc"}, {"", 0, '0', ""},
  };
  for (const TPadCase& c : cases) {
    SCOPED_TRACE(Quoted(c.Text) + " to " + std::to_string(c.Width));
    EXPECT_EQ(PadLeft(c.Text, c.Width, c.PadChar), c.Result);
  }
}

} // namespace
} // namespace Orx::Strings
