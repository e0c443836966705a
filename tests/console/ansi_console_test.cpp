// The terminal backend's colour sequences: lazily emitted, and the same bytes as SgrTransition
// whatever the backend remembers of earlier transitions.

#include "console/ansi_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/console/memory_terminal.h"

namespace Orx::Console {
namespace {

TEST(AnsiConsole, EveryTransitionIsSgrTransitionAlsoAfterThousandsOfOthers) {
  TStringSink sink;
  TOutStream out(sink);
  Testing::TMemoryTerminal terminal(out);
  std::mt19937 random(99);
  std::string expected;
  TTerminalColors inForce, wanted;
  // Random pairs over all sixteen colours and the terminal's default on both sides: far more
  // distinct transitions than the backend keeps, so remembered ones are replaced all the time.
  for (int i = 0; i < 20000; ++i) {
    const auto attr = static_cast<std::uint16_t>(random() & 0xFF);
    const TSidesSet sides{random() % 4 != 0, random() % 4 != 0};
    terminal.SetTextAttribute(1, attr, sides);
    wanted = {
        sides.Fg ? static_cast<std::int8_t>(attr & 0x0F) : TTerminalColors::TerminalDefault,
        sides.Bg ? static_cast<std::int8_t>(attr >> 4) : TTerminalColors::TerminalDefault};
    if (random() % 3 == 0)
      continue; // a change with no text after it sends nothing
    out.Write("x");
    expected += SgrTransition(inForce, wanted) + "x";
    inForce = wanted;
  }
  out.Flush(); // a flush sends the colours last asked for, even with no text after them
  expected += SgrTransition(inForce, wanted);
  const auto differ = std::mismatch(sink.Data.begin(), sink.Data.end(), expected.begin(),
                                    expected.end());
  EXPECT_TRUE(sink.Data == expected)
      << "first difference at byte " << (differ.first - sink.Data.begin()) << " of "
      << sink.Data.size() << " (expected " << expected.size() << ")";
}

} // namespace
} // namespace Orx::Console
