#include "console/attribute_console.h"

#include "console/console_state.h"

namespace Orx::Console {

void TAttributeConsole::SetColors(THandle handle, TConsoleColors colors) {
  SetTextAttribute(handle, AttributeWordOf(colors));
}

void TAttributeConsole::WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) {
  const THandle handle = ConsoleState().StdOutHandle;
  TConsoleColors colors;
  SetColors(handle, colors);
  if (fgColor != NoColor) {
    colors.FgColor = fgColor & 0x0F;
    SetColors(handle, colors);
  }
  if (bgColor != NoColor) {
    colors.BgColor = bgColor & 0x0F;
    SetColors(handle, colors);
  }
  if (!text.empty())
    Write(text);
}

} // namespace Orx::Console
