// The terminal backend's colour sequences over text in the terminal's defaults: lazily
// emitted, in front of the console's next text or at its flush, and the same bytes as
// SgrTransition. (The text's own colours: tests/terminal/writer_test.cpp.)

#include "console/ansi_console.h"
#include "console/console_state.h"
#include "tests/fakes/memory_terminal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

namespace Orx::Console {
namespace {

using Terminal::SgrTransition;
using Terminal::TTerminalColors;

/// What a terminal shows after attr with the sides set: a side not set keeps its own default.
TTerminalColors ColorsOf(std::uint16_t attr, TSidesSet sides) {
  return {sides.Fg ? static_cast<std::int8_t>(attr & 0x0F) : TTerminalColors::TerminalDefault,
          sides.Bg ? static_cast<std::int8_t>(attr >> 4) : TTerminalColors::TerminalDefault};
}

TEST(AnsiConsole, EveryTransitionIsSgrTransitionAlsoAfterThousandsOfOthers) {
  TStringSink sink;
  TOutStream out(sink);
  Testing::TMemoryTerminal terminal(sink);
  StartConsole(terminal, out);
  std::mt19937 random(99);
  std::string expected;
  TTerminalColors inForce, wanted;
  // Random pairs over all sixteen colours and the terminal's default on both sides: far more
  // distinct transitions than the backend keeps, so remembered ones are replaced all the time.
  for (int i = 0; i < 20000; ++i) {
    const auto attr = static_cast<std::uint16_t>(random() & 0xFF);
    const TSidesSet sides{random() % 4 != 0, random() % 4 != 0};
    terminal.SetTextAttribute(1, attr, sides);
    wanted = ColorsOf(attr, sides);
    if (random() % 3 == 0)
      continue; // a change with no text after it sends nothing
    Write("x");
    expected += SgrTransition(inForce, wanted) + "x";
    inForce = wanted;
  }
  Flush(); // a flush sends the colours last asked for, even with no text after them
  ResetConsoleModule();
  expected += SgrTransition(inForce, wanted);
  const auto differ =
      std::mismatch(sink.Data.begin(), sink.Data.end(), expected.begin(), expected.end());
  EXPECT_TRUE(sink.Data == expected)
      << "first difference at byte " << (differ.first - sink.Data.begin()) << " of "
      << sink.Data.size() << " (expected " << expected.size() << ")";
}

} // namespace
} // namespace Orx::Console
