#include "terminal/sgr.h"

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

struct TTransitionCase {
  TTerminalColors From;
  TTerminalColors To;
  std::string Sequence;
};

void ExpectTransitions(const std::vector<TTransitionCase>& cases) {
  for (const TTransitionCase& c : cases) {
    SCOPED_TRACE(Describe(c.From) + " -> " + Describe(c.To));
    EXPECT_EQ(SgrTransition(c.From, c.To), c.Sequence);
  }
}

// Console colour bits are blue 1, green 2, red 4; SGR indexes are red 1, green 2, blue 4, so
// every colour with exactly one of red or blue set shows whether the bits were swapped.
TEST(SgrTransition, EachColourOnEachSideFromTheDefaults) {
  const std::vector<std::pair<std::int8_t, int>> fgCodes = {
      {0, 30}, {1, 34}, {2, 32},  {3, 36},  {4, 31},  {5, 35},  {6, 33},  {7, 37},
      {8, 90}, {9, 94}, {10, 92}, {11, 96}, {12, 91}, {13, 95}, {14, 93}, {15, 97},
  };
  std::vector<TTransitionCase> cases;
  for (const auto& [color, code] : fgCodes) {
    cases.push_back({TTerminalColors{}, Fg(color), "\x1b[" + std::to_string(code) + "m"});
    // Background codes are the foreground ones plus ten.
    cases.push_back({TTerminalColors{}, Bg(color), "\x1b[" + std::to_string(code + 10) + "m"});
  }
  ExpectTransitions(cases);
}

TEST(SgrTransition, NamedExamples) {
  ExpectTransitions({
      {TTerminalColors{}, Fg(7), "\x1b[37m"},  // Gray
      {TTerminalColors{}, Fg(8), "\x1b[90m"},  // DarkGray
      {TTerminalColors{}, Fg(15), "\x1b[97m"}, // White
      {TTerminalColors{}, Bg(4), "\x1b[41m"},  // DarkRed
      {TTerminalColors{}, Bg(9), "\x1b[104m"}, // Blue
  });
}

TEST(SgrTransition, NamesOnlyTheSidesThatChange) {
  ExpectTransitions({
      {TTerminalColors{}, {14, 4}, "\x1b[93;41m"},
      {{14, 4}, {0, 10}, "\x1b[30;102m"},
      {{14, 4}, {12, 4}, "\x1b[91m"},
      {{14, 4}, {14, 1}, "\x1b[44m"},
      {Fg(14), {14, 4}, "\x1b[41m"},
      {Bg(4), {14, 4}, "\x1b[93m"},
  });
}

TEST(SgrTransition, BackToTheDefaults) {
  ExpectTransitions({
      {{14, 4}, TTerminalColors{}, "\x1b[0m"},
      {Fg(14), TTerminalColors{}, "\x1b[0m"},
      {Bg(4), TTerminalColors{}, "\x1b[0m"},
      {{14, 4}, Bg(4), "\x1b[39m"},
      {{14, 4}, Fg(14), "\x1b[49m"},
      // One side back to its default while the other changes colour.
      {{14, 4}, Bg(12), "\x1b[39;101m"},
      {{14, 4}, Fg(9), "\x1b[94;49m"},
  });
}

TEST(SgrTransition, SameColoursNeedNoSequence) {
  ExpectTransitions({
      {TTerminalColors{}, TTerminalColors{}, ""},
      {{14, 4}, {14, 4}, ""},
      {Fg(0), Fg(0), ""},
      {Bg(15), Bg(15), ""},
  });
}

} // namespace
} // namespace Orx::Terminal
