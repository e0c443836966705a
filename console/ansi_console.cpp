#include "console/ansi_console.h"

#include <array>

namespace Orx::Console {
namespace {

using Terminal::TTerminalColors;

/// The entry of a terminal's palette that shows a console colour: the console's bits are blue 1,
/// green 2, red 4, the palette's red 1, green 2, blue 4, and both take 8 for the bright ones.
constexpr std::int8_t PaletteEntry(int color) {
  return static_cast<std::int8_t>(((color & 1) << 2) | (color & 2) | ((color & 4) >> 2) |
                                  (color & 8));
}

/// What a terminal shows on a side, by the console's colour: the palette entry of its low four
/// bits, and for NoColor, a side no call has set since a reset, the terminal's own colour.
constexpr std::array<std::int8_t, 256> TerminalSides = [] {
  std::array<std::int8_t, 256> sides{};
  for (int color = 0; color < 256; ++color)
    sides[color] = color == NoColor ? TTerminalColors::TerminalDefault : PaletteEntry(color & 0x0F);
  return sides;
}();

std::int8_t TerminalSide(TColor color) { return TerminalSides[color]; }

} // namespace

void TAnsiConsole::SetColors(THandle, TConsoleColors colors) {
  Writer.SetColors({TerminalSide(colors.FgColor), TerminalSide(colors.BgColor)});
}

void TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr) {
  Writer.SetColors({PaletteEntry(attr & 0x0F), PaletteEntry((attr >> 4) & 0x0F)});
}

void TAnsiConsole::WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) {
  Writer.SetColors({TerminalSide(fgColor), TerminalSide(bgColor)});
  Writer.Text(text); // an empty one writes nothing, not even the colours
}

} // namespace Orx::Console
