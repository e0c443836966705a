// The terminal backend's colour sequences over text in the terminal's defaults: lazily
// emitted, in front of the console's next text or at its flush, each console colour the palette
// entry that shows it, and the same bytes as the terminal's one formatter gives for them,
// whichever call brings the colours. (The text's own colours: tests/terminal/writer_test.cpp.)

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

using Terminal::TTerminalColors;

/// What a terminal shows for a console colour or NoColor, its own default: the palette entry of
/// the colour's name (SGR 30 black, 31 red, 32 green, 33 yellow, 34 blue, 35 magenta, 36 cyan,
/// 37 grey, and 90-97 the bright ones).
std::int8_t Shown(TColor color) {
  // By console colour: Black, DarkBlue, DarkGreen, DarkCyan, DarkRed, DarkMagenta, DarkYellow,
  // Gray, then the bright ones in the same order.
  constexpr std::int8_t Entries[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return color == NoColor ? TTerminalColors::TerminalDefault : Entries[color];
}

/// The sequence between two pairs over the terminal's default pen.
std::string SgrTransition(TTerminalColors from, TTerminalColors to) {
  char out[Terminal::MaxColorChange];
  return std::string(out, Terminal::FormatColorChange(Terminal::TPen{}, from, to, out));
}

TEST(AnsiConsole, EveryTransitionIsTheFormattersAlsoAfterThousandsOfOthers) {
  TStringSink sink;
  TOutStream out(sink);
  Testing::TMemoryTerminal terminal(sink);
  StartConsole(terminal, out);
  std::mt19937 random(99);
  std::string expected;
  TTerminalColors inForce, wanted;
  const auto randomColor = [&random] {
    return random() % 4 == 0 ? NoColor : static_cast<TColor>(random() % 16);
  };
  // Random pairs over all sixteen colours and the terminal's default on both sides: far more
  // distinct transitions than the backend keeps, so remembered ones are replaced all the time.
  for (int i = 0; i < 20000; ++i) {
    const TConsoleColors colors{randomColor(), randomColor()};
    wanted = {Shown(colors.FgColor), Shown(colors.BgColor)};
    switch (random() % 3) {
    case 0:
      terminal.SetColors(1, colors);
      continue; // a change with no text after it sends nothing
    case 1:
      terminal.SetColors(1, colors);
      Write("x");
      break;
    default:
      terminal.WriteSegment("x", colors.FgColor, colors.BgColor);
      break;
    }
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
