#include "console/ansi_console.h"

namespace Orx::Console {

namespace {

using Terminal::TTerminalColors;

// A side that was not set since a reset shows the terminal's own colour, not a console one.
TTerminalColors TerminalColorsOf(std::uint16_t attr, TSidesSet sides) {
  const auto side = [](bool set, int color) {
    return set ? static_cast<std::int8_t>(color & 0x0F) : TTerminalColors::TerminalDefault;
  };
  return {side(sides.Fg, attr), side(sides.Bg, attr >> 4)};
}

} // namespace

bool TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr, TSidesSet sides) {
  Writer.SetColors(TerminalColorsOf(attr, sides));
  return true;
}

void TAnsiConsole::WriteInColors(THandle, std::uint16_t attr, TSidesSet sides,
                                 std::string_view text) {
  Writer.SetColors(TerminalColorsOf(attr, sides));
  Writer.Text(text);
}

} // namespace Orx::Console
