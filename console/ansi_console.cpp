#include "console/ansi_console.h"

#include <array>

namespace Orx::Console {
namespace {

using Terminal::TTerminalColors;

/// What a terminal shows on a side, by the console's colour: the colour of its low four bits,
/// and for NoColor, a side no call has set since a reset, the terminal's own colour.
constexpr std::array<std::int8_t, 256> TerminalSides = [] {
  std::array<std::int8_t, 256> sides{};
  for (int color = 0; color < 256; ++color)
    sides[color] = color == NoColor ? TTerminalColors::TerminalDefault
                                    : static_cast<std::int8_t>(color & 0x0F);
  return sides;
}();

std::int8_t TerminalSide(TColor color) { return TerminalSides[color]; }

} // namespace

void TAnsiConsole::SetColors(THandle, TConsoleColors colors) {
  Writer.SetColors({TerminalSide(colors.FgColor), TerminalSide(colors.BgColor)});
}

void TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr) {
  Writer.SetColors({static_cast<std::int8_t>(attr & 0x0F),
                    static_cast<std::int8_t>((attr >> 4) & 0x0F)});
}

void TAnsiConsole::WriteSegment(THandle, std::string_view text, TColor fgColor, TColor bgColor) {
  Writer.SetColors({TerminalSide(fgColor), TerminalSide(bgColor)});
  if (!text.empty())
    Writer.Text(text);
}

} // namespace Orx::Console
