// The one rule for the sequences that change the program's colours: back to the terminal's
// default pen, SGR 0; otherwise the sides that change, over the terminal's defaults and over a
// pen of the text's own alike.

#include "terminal/pen.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Orx::Terminal {
namespace {

constexpr std::int8_t Default = TTerminalColors::TerminalDefault;

TTerminalColors Fg(std::int8_t color) {
  return {color, Default};
}
TTerminalColors Bg(std::int8_t color) {
  return {Default, color};
}

std::string Describe(TTerminalColors colors) {
  return "{" + std::to_string(colors.Fg) + "," + std::to_string(colors.Bg) + "}";
}

/// The sequence from one pair to another over the text's pen made of textSgr.
std::string Change(TTerminalColors from, TTerminalColors to, std::string_view textSgr = "") {
  TPen text;
  ApplySgr(text, textSgr);
  char out[MaxColorChange];
  return std::string(out, FormatColorChange(text, from, to, out));
}

struct TChangeCase {
  TTerminalColors From;
  TTerminalColors To;
  std::string Sequence;
};

void ExpectChanges(const std::vector<TChangeCase>& cases, std::string_view textSgr = "") {
  for (const TChangeCase& c : cases) {
    SCOPED_TRACE(Describe(c.From) + " -> " + Describe(c.To) + " over \"" + std::string(textSgr) +
                 "\"");
    EXPECT_EQ(Change(c.From, c.To, textSgr), c.Sequence);
  }
}

TEST(ColorChange, EachPaletteEntryOnEachSideFromTheDefaults) {
  std::vector<TChangeCase> cases;
  for (std::int8_t entry = 0; entry < 16; ++entry) {
    const int code = entry < 8 ? 30 + entry : 90 + entry - 8;
    cases.push_back({TTerminalColors{}, Fg(entry), "\x1b[" + std::to_string(code) + "m"});
    // Background codes are the foreground ones plus ten.
    cases.push_back({TTerminalColors{}, Bg(entry), "\x1b[" + std::to_string(code + 10) + "m"});
  }
  ExpectChanges(cases);
}

TEST(ColorChange, NamesOnlyTheSidesThatChange) {
  ExpectChanges({
      {TTerminalColors{}, {11, 1}, "\x1b[93;41m"},
      {{11, 1}, {0, 10}, "\x1b[30;102m"},
      {{11, 1}, {9, 1}, "\x1b[91m"},
      {{11, 1}, {11, 4}, "\x1b[44m"},
      {Fg(11), {11, 1}, "\x1b[41m"},
      {Bg(1), {11, 1}, "\x1b[93m"},
  });
}

TEST(ColorChange, BackToTheDefaultPenIsAResetAndOneSideBackItsDefaultCode) {
  ExpectChanges({
      {{11, 1}, TTerminalColors{}, "\x1b[0m"},
      {Fg(11), TTerminalColors{}, "\x1b[0m"},
      {Bg(1), TTerminalColors{}, "\x1b[0m"},
      {{11, 1}, Bg(1), "\x1b[39m"},
      {{11, 1}, Fg(11), "\x1b[49m"},
      // One side back to its default while the other changes colour: no reset, which would be
      // one byte shorter here ("0;101") but is another rule.
      {{11, 1}, Bg(9), "\x1b[39;101m"},
      {{11, 1}, Fg(12), "\x1b[94;49m"},
      {Bg(0), Fg(0), "\x1b[30;49m"},
  });
}

TEST(ColorChange, SameColoursNeedNoSequence) {
  ExpectChanges({
      {TTerminalColors{}, TTerminalColors{}, ""},
      {{11, 1}, {11, 1}, ""},
      {Fg(0), Fg(0), ""},
      {Bg(15), Bg(15), ""},
  });
}

// Over a pen of the text's own the rule is the same: never a reset, which would take the text's
// attributes along; a side given back gets the text's own colour as the text wrote it, and what
// the text's codes without a meaning may have made of it.
TEST(ColorChange, OverTheTextsOwnPenTheSidesThatChangeGetWhatShowsThere) {
  ExpectChanges({{{15, 5}, TTerminalColors{}, "\x1b[35;49m"},
                 {{15, 5}, Bg(5), "\x1b[35m"},
                 {Fg(5), TTerminalColors{}, ""},
                 {TTerminalColors{}, {15, 5}, "\x1b[97;45m"}},
                "35");
  ExpectChanges({{{15, 5}, TTerminalColors{}, "\x1b[39;49m"}}, "1");
  ExpectChanges({{{15, 5}, TTerminalColors{}, "\x1b[38:2::1:2:3;48;5;22m"}},
                "38:2::1:2:3;48;5;22");
  ExpectChanges({{Fg(15), TTerminalColors{}, "\x1b[31;38;3;1;2;3m"}}, "31;38;3;1;2;3");
}

} // namespace
} // namespace Orx::Terminal
