#include "console/ansi_console.h"

namespace Orx::Console {

TAnsiConsole::TAnsiConsole(TOutStream& out) : Out(out) { Out.SetHook(this); }

TAnsiConsole::~TAnsiConsole() {
  if (Out.GetHook() == this)
    Out.SetHook(nullptr);
}

bool TAnsiConsole::SetTextAttribute(THandle, std::uint16_t attr, TSidesSet sides) {
  Wanted.Fg = sides.Fg ? static_cast<std::int8_t>(attr & 0x0F) : TTerminalColors::TerminalDefault;
  Wanted.Bg =
      sides.Bg ? static_cast<std::int8_t>((attr >> 4) & 0x0F) : TTerminalColors::TerminalDefault;
  return true;
}

void TAnsiConsole::BeforeOutput(TOutStream& out) {
  if (Wanted == InForce)
    return;
  out.WriteRaw(SgrTransition(InForce, Wanted));
  InForce = Wanted;
}

} // namespace Orx::Console
