#include "console/ansi_console.h"

namespace Orx::Console {
namespace {

using Terminal::TTerminalColors;

/// A side no call has set since a reset shows the terminal's own colour, not a console one.
std::int8_t TerminalSide(TColor color) {
  return color == NoColor ? TTerminalColors::TerminalDefault
                          : static_cast<std::int8_t>(color & 0x0F);
}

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
