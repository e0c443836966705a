#include "console/ansi_console.h"

namespace Orx::Console {

TAnsiConsole::TAnsiConsole(TOutStream& out) : Out(out), Terminal(out.ReplaceSink(*this)) {
  Out.SetHook(this);
}

TAnsiConsole::~TAnsiConsole() {
  if (Out.GetHook() == this)
    Out.SetHook(nullptr);
  Out.ReplaceSink(Terminal);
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
  Colored = true;
  // The stream may hand on what it holds before taking the sequence: that ends in the old
  // colours, so they count as in force until the sequence is in.
  out.WriteRaw(Transition(InForce, Wanted));
  InForce = Wanted;
}

void TAnsiConsole::WriteAll(std::string_view bytes) {
  DeliverToTerminal(Terminal, bytes, InForce, Colored);
}

void TAnsiConsole::DeliverToTerminal(Orx::TByteSink& terminal, std::string_view bytes,
                                     TTerminalColors, bool) {
  terminal.WriteAll(bytes);
}

const std::string& TAnsiConsole::Transition(TTerminalColors from, TTerminalColors to) {
  // One byte per colour (-1 to 15), so the key tells every transition apart.
  const auto byte = [](std::int8_t color) { return static_cast<std::uint32_t>(color & 0xFF); };
  const std::uint32_t key = byte(from.Fg) | byte(from.Bg) << 8 | byte(to.Fg) << 16 |
                            byte(to.Bg) << 24;
  TCachedTransition& slot = Transitions[(key * 0x9E3779B1u) >> 26];
  if (slot.Key != key) {
    slot.Key = key;
    slot.Sequence = SgrTransition(from, to);
  }
  return slot.Sequence;
}

} // namespace Orx::Console
