#include "console/ansi_console.h"

namespace Orx::Console {

bool TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr, TSidesSet sides) {
  // A side that was not set since a reset shows the terminal's own colour, not a console one.
  const auto side = [](bool set, int color) {
    return set ? static_cast<std::int8_t>(color & 0x0F) : TTerminalColors::TerminalDefault;
  };
  Writer.SetColors({side(sides.Fg, attr), side(sides.Bg, attr >> 4)});
  return true;
}

} // namespace Orx::Console
