/*
 * Table-driven checks of ParseColorSpec, which splits a text such as "yellow,darkred" into a
 * foreground and a background colour number. Each test lists spec strings with both expected sides
 * and passes them to one helper that parses and compares. Together the tables fix which spellings
 * count as the same name, how the text is split and trimmed, and that a side without a known name
 * yields NoColor.
 */
#include "console/color_spec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Orx::Console {
namespace {

struct TSpecCase {
  std::string Spec;
  TColor Fg;
  TColor Bg;
};

void ExpectSpecs(const std::vector<TSpecCase>& cases) {
  for (const TSpecCase& c : cases) {
    SCOPED_TRACE("spec \"" + c.Spec + "\"");
    // Start from values that differ from every expected result: both sides are always written.
    TColor fg = 99, bg = 99;
    ParseColorSpec(c.Spec, fg, bg);
    // Converted to int so that a mismatch prints as a number whatever integer type TColor is.
    EXPECT_EQ(int{fg}, int{c.Fg});
    EXPECT_EQ(int{bg}, int{c.Bg});
  }
}

TEST(ParseColorSpec, EveryNameInTheTableOnEitherSide) {
  const std::vector<std::pair<std::string, TColor>> names = {
      {"Black", 0},        {"DarkBlack", 0}, {"DarkBlue", 1},      {"DarkGreen", 2},
      {"DarkCyan", 3},     {"DarkRed", 4},   {"DarkMagenta", 5},   {"DarkYellow", 6},
      {"Gray", 7},         {"LightGray", 7}, {"DarkWhite", 7},     {"DarkGray", 8},
      {"LightBlack", 8},   {"Blue", 9},      {"LightBlue", 9},     {"Green", 10},
      {"LightGreen", 10},  {"Cyan", 11},     {"LightCyan", 11},    {"Red", 12},
      {"LightRed", 12},    {"Magenta", 13},  {"LightMagenta", 13}, {"Yellow", 14},
      {"LightYellow", 14}, {"White", 15},    {"LightWhite", 15},
  };
  // Every name runs twice, so 27 names give 54 cases: "Red" expects 12 and NoColor, ",Red" expects
  // NoColor and 12.
  std::vector<TSpecCase> cases;
  for (const auto& [name, color] : names) {
    cases.push_back({name, color, NoColor});
    cases.push_back({"," + name, NoColor, color});
  }
  ExpectSpecs(cases);
}

TEST(ParseColorSpec, PairsAndMissingSides) {
  ExpectSpecs({
      {"yellow,darkred", 14, 4},
      {"Black,LightGreen", 0, 10},
      {"White,LightRed", 15, 12},
      {"Red", 12, NoColor},
      {",Blue", NoColor, 9},
      {"Red,", 12, NoColor},
      {",", NoColor, NoColor},
      {"", NoColor, NoColor},
  });
}

TEST(ParseColorSpec, CaseAndSeparatorsInsideNamesDoNotMatter) {
  ExpectSpecs({
      {"Light Red", 12, NoColor},
      {"light_red", 12, NoColor},
      {"LIGHT-RED", 12, NoColor},
      {"lIgHtReD", 12, NoColor},
      {"Dark Gray", 8, NoColor},
      {"d_a-r k__g--r  a y", 8, NoColor},
      {"none,    Red", NoColor, 12},
      {"  yellow  ,  dark red  ", 14, 4},
  });
}

// In "Dark FGRed" the marker goes together with its leading space, which leaves "DarkRed" and so
// 4.
TEST(ParseColorSpec, SideMarkersAreDroppedInUpperCaseOnly) {
  ExpectSpecs({
      {"Red FG,Black BG", 12, 0},
      {"Yellow FG,DarkRed BG", 14, 4},
      // The markers are dropped wherever they stand, and either one on either side.
      {"Dark FGRed,Blue FG", 4, 9},
      {"Red BG", 12, NoColor},
      // Lower or mixed case stays: the name becomes REDFG and matches nothing.
      {"red fg", NoColor, NoColor},
      {"Red Fg,Black bg", NoColor, NoColor},
      // Without its leading space the marker is part of the name.
      {"RedFG", NoColor, NoColor},
  });
}

// Everything after the first comma is one background name: "Black,Blue" matches nothing, while the
// foreground stays 12.
TEST(ParseColorSpec, OnlyTheFirstCommaSplits) {
  ExpectSpecs({
      {"Red,Black,Blue", 12, NoColor},
      {"Red,,Blue", 12, NoColor},
  });
}

// Unlike a space, a tab inside a name is not skipped, so "Re\td" is not Red.
TEST(ParseColorSpec, ControlBytesAreTrimmedAtTheEndsOnly) {
  ExpectSpecs({
      {"Red\t", 12, NoColor},
      {"\tRed\r\n", 12, NoColor},
      {"Red,\tBlue\t", 12, 9},
      {"Re\td", NoColor, NoColor},
      {"Red,Bl\tue", 12, NoColor},
  });
}

// An unknown name costs only its own side, and colour numbers are not accepted as names.
TEST(ParseColorSpec, NamesOutsideTheTableGiveNoColor) {
  ExpectSpecs({
      {"Lime", NoColor, NoColor},
      {"Grey", NoColor, NoColor},
      {"Orange", NoColor, NoColor},
      {"Fuchsia", NoColor, NoColor},
      {"none", NoColor, NoColor},
      {"Orange,Blue", NoColor, 9},
      {"Blue,Orange", 9, NoColor},
      {"12", NoColor, NoColor},
      {"Redd", NoColor, NoColor},
  });
}

} // namespace
} // namespace Orx::Console
